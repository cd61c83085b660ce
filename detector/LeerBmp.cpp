/*
 * Turns a bitmap stream into a DibImagen, or into a failure with its kind and cause. The
 * signature, header fields and dimensions are checked before memory is reserved, and pixels are
 * read last, straight into the block.
 */
#include "LeerBmp.h"

#include "Ficheros.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Leaves imagen unset, which is what HazTansforma tests to recognise a failure.
LecturaBmp Fallo(FalloBmp fallo, std::string causa)
{
    LecturaBmp l;
    l.fallo = fallo;
    l.causa = std::move(causa);
    return l;
}

std::string Medidas(int32_t ancho, int32_t alto) { return std::to_string(ancho) + "x" + std::to_string(alto); }

}  // namespace

LecturaBmp LeerBmpDe(std::FILE* f)
{
    uint8_t fh[14];
    if (std::fread(fh, 1, sizeof fh, f) != sizeof fh) {
        if (std::ferror(f)) {  // a folder, for one, opens but cannot be read
            return Fallo(FalloBmp::NoSeAbre, std::string("no se puede leer: ") + std::strerror(errno));
        }
        return Fallo(FalloBmp::No24Bpp, "cabecera incompleta");
    }
    // Leer16 takes the first byte as the low one, so 'B' (0x42) and 'M' (0x4D) read as 0x4D42.
    if (Leer16(fh) != 0x4D42) {
        return Fallo(FalloBmp::No24Bpp, "no es un mapa de bits (falta la firma BM)");
    }
    const uint32_t bfOffBits = Leer32(fh + 10);

    uint8_t ih[kBytesCabeceraDib];
    if (std::fread(ih, 1, sizeof ih, f) != sizeof ih) {
        return Fallo(FalloBmp::No24Bpp, "cabecera incompleta");
    }
    CabeceraDib c = LeerCabeceraDib(ih);
    c.biClrUsed = 0;  // no colour table is kept in memory
    // The 12-byte header lays out its fields differently, so this test must come before the other
    // decoded fields are judged.
    if (c.biSize == 12) {
        return Fallo(FalloBmp::No24Bpp, "cabecera de OS/2 de 12 bytes");
    }
    if (c.biBitCount != 24) {
        return Fallo(FalloBmp::No24Bpp, "tiene " + std::to_string(c.biBitCount) + " bits por pixel, no 24");
    }
    if (c.biWidth <= 0 || c.biHeight <= 0) {
        return Fallo(FalloBmp::Dimensiones, "dimensiones no validas: " + Medidas(c.biWidth, c.biHeight));
    }
    const uint64_t necesarios = BytesPixeles24(c.biWidth, c.biHeight);
    // Non-positive sizes were refused above, so 0 can only mean too large here.
    if (necesarios == 0) {
        return Fallo(FalloBmp::Dimensiones, "demasiado grande: " + Medidas(c.biWidth, c.biHeight));
    }

    std::optional<DibImagen> imagen = DibImagen::Reservar(necesarios);
    if (!imagen) {
        return Fallo(FalloBmp::SinMemoria, "sin memoria para " + Medidas(c.biWidth, c.biHeight));
    }
    // A header that promises less than the rows need is read as far as it goes;
    // the rest of the block stays zero, so no row is ever read outside it.
    const uint64_t prometidos = c.biSizeImage == 0 ? necesarios : c.biSizeImage;
    // For a 5x2 image, which needs 32 bytes, a biSizeImage of 20 reads 20, while 40 or 0 reads 32.
    const size_t pedidos = static_cast<size_t>(std::min(prometidos, necesarios));
    c.biSize = kBytesCabeceraDib;
    c.biClrUsed = 0;
    c.biSizeImage = static_cast<uint32_t>(necesarios);
    imagen->PonerCabecera(c);

    size_t leidos = 0;
    // With offset 0 the pixels are read from where the stream stands, just after the 54 header
    // bytes. Otherwise the seek skips a longer header or a colour table.
    if (bfOffBits == 0 || std::fseek(f, static_cast<long>(bfOffBits), SEEK_SET) == 0) {
        leidos = std::fread(imagen->Pixeles(), 1, pedidos, f);
    }
    // A file cut short still yields an image; only one with no pixel byte at all is refused.
    if (leidos == 0) {
        return Fallo(FalloBmp::No24Bpp, "sin datos de pixeles");
    }
    LecturaBmp l;
    l.imagen = std::move(imagen);
    return l;
}

LecturaBmp LeerBmp(const std::string& nombre)
{
    const FicheroAbierto f(std::fopen(nombre.c_str(), "rb"));
    if (!f) {
        return Fallo(FalloBmp::NoSeAbre, std::string("no se puede abrir: ") + std::strerror(errno));
    }
    // The stream is only lent to LeerBmpDe; f closes it on return, whatever the outcome.
    return LeerBmpDe(f.get());
}
