// desmarca: detects a watermark; see Desmarca.h.
#include "Desmarca.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    try {
        return EjecutarDesmarca(argc, argv, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("desmarca: sin memoria\n", stderr);
        return kSalidaSinDeteccion;
    }
}
