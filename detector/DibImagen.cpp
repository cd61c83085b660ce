/*
 * Builds and reads images kept as one memory block: a 40-byte header stored field by field as
 * little-endian bytes, then the pixel rows. Reservar obtains a zeroed block either from the kernel
 * or from the C heap, and LiberaBloque gives it back by the same route. CrearDib24 sizes the image
 * with BytesPixeles24, reserves the block and only then stores the header in it. Width and height
 * have no copy outside the block, so Ancho and Alto return what PonerCabecera last wrote.
 */
#include "DibImagen.h"

#include <cstring>
#include <sys/mman.h>

namespace {

// Shifting byte by byte fixes the order on any machine and lets p be unaligned.
void Poner32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void Poner16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint64_t BytesPixeles24(int64_t ancho, int64_t alto)
{
    if (ancho <= 0 || alto <= 0 || ancho > INT32_MAX || alto > INT32_MAX) {
        return 0;
    }
    const uint64_t paso = PasoFila(ancho);
    // Dividing the limit by the row size tests the product without forming it. A width of 5 gives
    // paso 16, so heights up to 2^30 / 16 = 67108864 pass. The check above keeps paso at 4 or
    // more, so the division is defined.
    if (paso > kMaxBytesPixeles || static_cast<uint64_t>(alto) > kMaxBytesPixeles / paso) {
        return 0;
    }
    return paso * static_cast<uint64_t>(alto);
}

CabeceraDib LeerCabeceraDib(const uint8_t* b)
{
    CabeceraDib c;
    c.biSize = Leer32(b);
    c.biWidth = static_cast<int32_t>(Leer32(b + 4));
    c.biHeight = static_cast<int32_t>(Leer32(b + 8));
    c.biPlanes = Leer16(b + 12);
    c.biBitCount = Leer16(b + 14);
    c.biCompression = Leer32(b + 16);
    c.biSizeImage = Leer32(b + 20);
    c.biXPelsPerMeter = static_cast<int32_t>(Leer32(b + 24));
    c.biYPelsPerMeter = static_cast<int32_t>(Leer32(b + 28));
    c.biClrUsed = Leer32(b + 32);
    c.biClrImportant = Leer32(b + 36);
    return c;
}

CabeceraDib DibImagen::Cabecera() const
{
    return LeerCabeceraDib(bloque_.get());
}

// Needs a block from Reservar, since it writes through bloque_ without testing it.
void DibImagen::PonerCabecera(const CabeceraDib& c)
{
    uint8_t* b = bloque_.get();
    Poner32(b, c.biSize);
    Poner32(b + 4, static_cast<uint32_t>(c.biWidth));
    Poner32(b + 8, static_cast<uint32_t>(c.biHeight));
    Poner16(b + 12, c.biPlanes);
    Poner16(b + 14, c.biBitCount);
    Poner32(b + 16, c.biCompression);
    Poner32(b + 20, c.biSizeImage);
    Poner32(b + 24, static_cast<uint32_t>(c.biXPelsPerMeter));
    Poner32(b + 28, static_cast<uint32_t>(c.biYPelsPerMeter));
    Poner32(b + 32, c.biClrUsed);
    Poner32(b + 36, c.biClrImportant);
}

int32_t DibImagen::Ancho() const { return static_cast<int32_t>(Leer32(bloque_.get() + 4)); }
int32_t DibImagen::Alto() const { return static_cast<int32_t>(Leer32(bloque_.get() + 8)); }

#if defined(__SANITIZE_ADDRESS__)
#define QVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVE_ASAN 1
#endif
#endif

void LiberaBloque::operator()(uint8_t* p) const
{
    if (mapeados != 0) {
        munmap(p, mapeados);
    } else {
        std::free(p);
    }
}

std::optional<DibImagen> DibImagen::Reservar(uint64_t bytes_pixeles)
{
    if (bytes_pixeles > kMaxBytesPixeles) {
        return std::nullopt;
    }
    const size_t bytes = kBytesCabeceraDib + static_cast<size_t>(bytes_pixeles);
    DibImagen imagen;
    imagen.bytes_ = bytes;
#ifndef QVE_ASAN  // the sanitizer watches heap blocks only
    // The threshold is 8388608 bytes, header included: a 2000x1400 image takes 6000 x 1400 + 40 =
    // 8400040 and is mapped.
    if (bytes >= (size_t{8} << 20)) {
        // A large image is filled once by a read: zero pages from the kernel,
        // in huge pages where the system allows, fault in far fewer times.
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return std::nullopt;
        }
        // Only a hint: if it is refused the mapping still works with ordinary pages, so the result
        // is not checked.
        madvise(p, bytes, MADV_HUGEPAGE);
        imagen.bloque_ = std::unique_ptr<uint8_t, LiberaBloque>(static_cast<uint8_t*>(p), LiberaBloque{bytes});
        return imagen;
    }
#endif
    auto* p = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (p == nullptr) {
        return std::nullopt;
    }
    // reset keeps the default deleter, whose mapeados is 0, so this block goes to std::free and
    // not to munmap.
    imagen.bloque_.reset(p);
    return imagen;
}

std::optional<DibImagen> CrearDib24(int32_t ancho, int32_t alto)
{
    const uint64_t bytes = BytesPixeles24(ancho, alto);
    if (bytes == 0) {
        return std::nullopt;
    }
    std::optional<DibImagen> imagen = DibImagen::Reservar(bytes);
    if (imagen) {
        CabeceraDib c;
        c.biWidth = ancho;
        c.biHeight = alto;
        imagen->PonerCabecera(c);
    }
    return imagen;
}
