// PNG files through libpng.
//
// Reading takes every kind of PNG: grey, grey with alpha, RGB, RGBA and palette, of
// 1 to 16 bits, interlaced or not. Palettes become red, green, blue planes and low
// bit depths are scaled to 8 bits (a 1-bit 1 is 255); 16-bit samples are reduced to 8
// by rounding (v / 257). Transparency (an alpha channel or a tRNS chunk) is
// composited over white, since bitmaps and JPEG files have none. Grey files give one
// plane, all others three; gamma, colour profiles and the other ancillary chunks
// are not applied.
//
// Writing makes an 8-bit grey PNG of one plane or an 8-bit RGB PNG of three, not
// interlaced, with the library's default compression.
//
// libpng reports errors by longjmp; the jumps stay inside png_codec.cpp, whose
// functions that set them hold no object with a destructor.
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// 0 and a new image in *out, with *composited set when some pixel was not opaque
// and has been laid over white (composited may be null); -1 null file or out, not
// a PNG, damaged or cut short; -2 no memory, more than kMaxImagePixels pixels or
// more samples than the file's length allows (read_limits.h).
int read_png(FILE* file, PlanarImage** out, bool* composited);

// 0; -3 null file or image; -4 not one or three 8-bit unsigned planes without
// subsampling (nothing written); -2 no memory; -1 a write failed.
int write_png(FILE* file, const PlanarImage* image);
