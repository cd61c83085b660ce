// The simple case of PlanarImage that bitmaps and JPEG files hold: origin (0,0), one
// grey plane or three planes red, green, blue, 8-bit unsigned samples, no subsampling.
#pragma once

#include <cstdint>

#include "planar_image.h"

// The most pixels a reader accepts or a writer takes, whatever the file (4.8 GB of
// samples for colour; read_limits.h bounds what a file's header may ask for by the
// file's length), and keeps every byte count of such an image, and width x height
// x 3 itself, within 32 bits.
constexpr int64_t kMaxImagePixels = 400'000'000;

// A new image of width x height samples per plane (zeroed), or null when the memory
// cannot be had. Requires 1 <= width, 1 <= height, width x height <= kMaxImagePixels
// and plane_count 1 or 3.
PlanarImage* make_simple_image(int32_t width, int32_t height, int32_t plane_count);

// true when a bitmap or JPEG writer can take the image: one or three planes, each
// of precision 8, unsigned, with both steps 1 and samples, and a width and height
// of at least 1 and at most kMaxImagePixels pixels.
bool is_simple_image(const PlanarImage* image);
