// The readers with a smaller size limit: entry points for the fuzz harnesses,
// which must keep within the fuzzer's memory. The programs use read_bmp, read_png
// and decode_jpeg2000.
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// read_bmp refusing, with -2, images of more than max_pixels pixels.
int read_bmp_limited(FILE* file, PlanarImage** out, int64_t max_pixels);

// read_png refusing, with -2, images of more than max_pixels pixels.
int read_png_limited(FILE* file, PlanarImage** out, bool* composited, int64_t max_pixels);

// decode_jpeg2000 refusing, with -3, headers of more than max_samples samples.
int decode_jpeg2000_limited(const uint8_t* data, int64_t length, PlanarImage** out, int64_t max_samples);
