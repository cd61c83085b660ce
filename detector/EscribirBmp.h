// Writing a DibImagen as a bitmap file: the 14-byte file header (bfType "BM",
// bfSize = 54 + pixel bytes, bfOffBits 54) followed by the image's block.
#pragma once

#include "DibImagen.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The status codes of the writer; 3 (the image's memory could not be locked)
// has no counterpart here.
inline constexpr uint16_t kBmpEscrito = 0;
inline constexpr uint16_t kBmpNoSeEscribe = 4;
inline constexpr uint16_t kBmpSinImagen = 20;

// Writes `imagen` to `nombre`, replacing the file only once it is complete, and
// stores stride x H into its biSizeImage. Returns 0, 4 when the file cannot be
// written, 20 when no image is given.
uint16_t EscribirBmp(DibImagen* imagen, const std::string& nombre);

// As EscribirBmp, onto an open stream. Returns 0, 4 when a write fails, 20 with no image.
uint16_t EscribirBmpEn(DibImagen* imagen, std::FILE* flujo);
