// The detector's image: one memory block holding a 40-byte bitmap information
// header followed directly by the pixel rows, so the whole image is one handle.
//
//   offset  field            width   meaning
//    0      biSize           u32     40
//    4      biWidth          i32     width W in pixels (> 0)
//    8      biHeight         i32     height H in pixels (> 0): rows stored bottom-up
//   12      biPlanes         u16     1
//   14      biBitCount       u16     24
//   16      biCompression    u32     0 in a new image, as read otherwise
//   20      biSizeImage      u32     bytes of pixel data held (stride x H)
//   24      biXPelsPerMeter  i32     as read, 0 in a new image
//   28      biYPelsPerMeter  i32     as read, 0 in a new image
//   32      biClrUsed        u32     always 0 (no colour table in memory)
//   36      biClrImportant   u32     as read, 0 in a new image
//   40      pixel rows: bottom row first, 3 bytes per pixel (blue, green, red),
//           each row padded to a multiple of 4 bytes.
//
// All fields are little-endian in the block, whatever the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

// Largest pixel data an image may hold; hostile headers are refused before
// anything is allocated.
inline constexpr uint64_t kMaxBytesPixeles = uint64_t{1} << 30;
inline constexpr size_t kBytesCabeceraDib = 40;

struct CabeceraDib {
    uint32_t biSize = kBytesCabeceraDib;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// Little-endian fields of bitmap headers.
inline uint32_t Leer32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
inline uint16_t Leer16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The header fields of 40 little-endian bytes (a block's, or a file's information header).
CabeceraDib LeerCabeceraDib(const uint8_t* bytes);

// Bytes of one 24-bit pixel row of width `ancho`, padding included: 3W + (W mod 4).
inline uint64_t PasoFila(int64_t ancho) { return ((static_cast<uint64_t>(ancho) * 24 + 31) / 32) * 4; }

// Pixel data bytes of a 24-bit W x H image, or 0 when W or H is not positive
// or the data would exceed kMaxBytesPixeles.
uint64_t BytesPixeles24(int64_t ancho, int64_t alto);

struct LiberaBloque {
    size_t mapeados = 0;  // bytes of an anonymous mapping, 0 for a calloc block
    void operator()(uint8_t* p) const;
};

class DibImagen {
public:
    // The image's header as stored in its block.
    CabeceraDib Cabecera() const;
    void PonerCabecera(const CabeceraDib& cabecera);

    int32_t Ancho() const;
    int32_t Alto() const;
    uint8_t* Pixeles() { return bloque_.get() + kBytesCabeceraDib; }
    const uint8_t* Pixeles() const { return bloque_.get() + kBytesCabeceraDib; }
    // Header and pixels, contiguous.
    const uint8_t* Bloque() const { return bloque_.get(); }
    size_t BytesBloque() const { return bytes_; }

    // A zero-filled block of 40 + `bytes_pixeles` bytes, or none without memory.
    static std::optional<DibImagen> Reservar(uint64_t bytes_pixeles);

private:
    std::unique_ptr<uint8_t, LiberaBloque> bloque_;
    size_t bytes_ = 0;
};

// A zero-filled 24-bit W x H image (biSize 40, biPlanes 1, biBitCount 24, every
// other field 0), or none when the size is not positive, too large or no memory.
std::optional<DibImagen> CrearDib24(int32_t ancho, int32_t alto);
