// Windows bitmap files: 8 and 24 bits per pixel without compression are read in
// the layout the file's own header gives; the writer uses one fixed layout.
//
// All fields little-endian:
//
//   offset size  field
//        0    2  signature "BM"
//        2    4  file size                      (written; not read)
//        6    4  reserved                       (0)
//       10    4  pixel data offset              (written 1078 for 8 bits, 54 for 24)
//       14    4  information header size        (written 40; read 40, 52, 56, 108 or 124)
//       18    4  width, signed
//       22    4  height, signed: positive, rows stored bottom-up
//       26    2  planes                         (1; not read)
//       28    2  bits per pixel: 8 or 24
//       30    4  compression                    (0; read: must be 0)
//       34   12  image size 0, 5904 pixels per metre both ways (not read)
//       46    4  colours used: palette entries, 256 when 0 (written 0; read for 8 bits)
//       50    4  important colours              (0; not read)
//       54       the rest of a longer information header (never written)
//   14 + size    palette, 8 bits only: entries blue, green, red, 0 (written: 256)
//   offset       pixel rows, bottom row first; pixels are palette indices (8 bits) or
//                blue, green, red (24 bits); each row is padded with zeros to a
//                multiple of 4 bytes
//
// Reading follows the header: the palette right after the information header with
// its colours-used count of entries (beyond 256 only the first 256 are used; an
// index past the count gives black), then whatever bytes lie up to the pixel data
// offset. An offset of 0 means the pixels follow a full 256-entry palette (8 bits)
// or the header (24 bits) directly, as in old files. An offset inside the headers or
// the palette, or beyond the end of the file, is refused before anything is
// allocated.
//
// An 8-bit file whose palette is grey (red = green = blue in every entry) reads as one
// plane holding the palette levels; any other palette gives three planes red, green,
// blue. The writer always uses the grey ramp palette (entry i = i, i, i).
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// 0 and a new image in *out; -1 null arguments, not "BM", a pixel data offset inside
// the headers or palette, or the file ends before the last byte needed (its rows
// are measured against it before anything is allocated); -2 no memory, a negative
// width or height, more than kMaxImagePixels pixels, or more samples than a file
// of unknown length may claim (read_limits.h); -5 a bitmap of
// another kind (bits per pixel other than 8 and 24, compression, an OS/2 or unknown
// information header) or with no pixels (width or height 0).
int read_bmp(FILE* file, PlanarImage** out);

// 0; -3 null file or image; -4 not one or three 8-bit unsigned planes without
// subsampling (nothing written); -1 a write failed (writing stops there).
int write_bmp(FILE* file, const PlanarImage* image);
