// marca: embeds a watermark; see Marca.h.
#include "Marca.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    try {
        return EjecutarMarca(argc, argv, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("marca: sin memoria\n", stderr);
        return kSalidaFalloMarca;
    }
}
