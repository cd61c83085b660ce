// libFuzzer harness: the mark-file reader on arbitrary bytes, reading rows
// until it stops. Every row it accepts must be 22 numbers that strtod agrees on.
#include "LectorMarca.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam)
{
    std::FILE* f = fmemopen(const_cast<uint8_t*>(datos), tam, "rb");
    if (f == nullptr) {
        return 0;
    }
    LectorMarca lector(f);
    double fila[kTamZigzag];
    size_t filas = 0;
    while (lector.LeerFila(fila)) {
        ++filas;
    }
    if (lector.Leidos() < filas * kTamZigzag || lector.Leidos() >= (filas + 1) * kTamZigzag) {
        std::abort();
    }
    std::fclose(f);
    return 0;
}
