// Windows bitmap files, in the one fixed layout convertir reads and writes.
//
// All fields little-endian:
//
//   offset size  field
//        0    2  signature "BM"
//        2    4  file size                      (written; not read)
//        6    4  reserved                       (0)
//       10    4  pixel data offset              (1078 for 8 bits, 54 for 24; read: that or 0)
//       14    4  information header size        (40; not read)
//       18    4  width, signed
//       22    4  height, signed: positive, rows stored bottom-up
//       26    2  planes                         (1; not read)
//       28    2  bits per pixel: 8 or 24
//       30    4  compression                    (0; read: must be 0)
//       34   20  image size 0, 5904 pixels per metre both ways, colour counts 0 (not read)
//       54 1024  palette, 8 bits only: always 256 entries blue, green, red, 0
//  54/1078       pixel rows, bottom row first; pixels are palette indices (8 bits) or
//                blue, green, red (24 bits); each row is padded with zeros to a
//                multiple of 4 bytes
//
// An 8-bit file whose palette is grey (red = green = blue in every entry) reads as one
// plane holding the palette levels; any other palette gives three planes red, green,
// blue. Every file is read and written in this layout whatever its colour-count field
// says, and the writer always uses the grey ramp palette (entry i = i, i, i).
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// 0 and a new image in *out; -1 null arguments, not "BM", or the file ends before the
// last byte needed; -2 no memory, a negative width or height, or more than
// kMaxImagePixels pixels; -5 a bitmap of another layout (bits per pixel other than 8
// and 24, compression, pixels at another offset) or with no pixels (width or height 0).
int read_bmp(FILE* file, PlanarImage** out);

// 0; -3 null file or image; -4 not one or three 8-bit unsigned planes without
// subsampling (nothing written); -1 a write failed (writing stops there).
int write_bmp(FILE* file, const PlanarImage* image);
