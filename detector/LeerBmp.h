// Reading a 24-bit Windows bitmap file into a DibImagen.
//
// File layout: a 14-byte file header (bfType "BM", bfSize, two reserved words,
// bfOffBits: offset of the pixel rows from the start of the file, 0 meaning
// "right after the headers"), then the information header whose first 40 bytes
// are those of DibImagen.h, then optional colour table or gap, then the pixel
// rows. Only 24 bits per pixel, positive width and height are accepted.
#pragma once

#include "DibImagen.h"

#include <cstdio>
#include <optional>
#include <string>

enum class FalloBmp {
    Ninguno,
    NoSeAbre,     // the file cannot be opened or read
    No24Bpp,      // not a bitmap, truncated header, core header, depth not 24, no pixel data
    Dimensiones,  // width or height zero or negative, or pixel data too large
    SinMemoria,
};

// What the detector shows for every failure of kind No24Bpp.
inline constexpr char kAvisoBpp[] = "Este programa solo procesa imagenes de 24 bpp";

struct LecturaBmp {
    std::optional<DibImagen> imagen;
    FalloBmp fallo = FalloBmp::Ninguno;
    std::string causa;  // one Spanish phrase naming the cause, empty on success
};

// Reads the bitmap file `nombre`. Returns the image (header normalised to 40
// bytes, biClrUsed 0, biSizeImage = stride x H; pixel bytes the file lacks read
// as 0), or no image with the failure and its cause.
LecturaBmp LeerBmp(const std::string& nombre);

// As LeerBmp, from an open stream positioned at the start of the file.
LecturaBmp LeerBmpDe(std::FILE* fichero);
