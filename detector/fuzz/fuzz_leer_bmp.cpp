// libFuzzer harness: the bitmap reader on arbitrary bytes. Every image it
// returns must hold a whole 24-bit W x H raster; its first and last bytes are
// touched (not every page: a header may ask for a large, still untouched block).
#include "LeerBmp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam)
{
    std::FILE* f = fmemopen(const_cast<uint8_t*>(datos), tam, "rb");
    if (f == nullptr) {
        return 0;  // fmemopen refuses a zero-length buffer
    }
    const LecturaBmp l = LeerBmpDe(f);
    std::fclose(f);
    if (l.imagen) {
        const DibImagen& img = *l.imagen;
        const uint64_t bytes = PasoFila(img.Ancho()) * static_cast<uint64_t>(img.Alto());
        if (img.Cabecera().biBitCount != 24 || img.Ancho() <= 0 || img.Alto() <= 0 ||
            img.BytesBloque() != kBytesCabeceraDib + bytes) {
            std::abort();
        }
        volatile uint8_t primero = img.Pixeles()[0];
        volatile uint8_t ultimo = img.Pixeles()[bytes - 1];
        (void)primero;
        (void)ultimo;
    }
    return 0;
}
