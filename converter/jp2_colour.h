// The colours of a JP2 file: the boxes of its header that say what the decoded
// planes mean, applied so that the picture comes out as grey or as red, green,
// blue in sRGB. In the order a JP2 reader applies them:
//
//   pclr  palette: NE entries (2 bytes), NPC columns (1), the depth of each column
//         (1: bits - 1, +128 when signed), then the entries, column values of
//         ceil(bits / 8) big-endian bytes each
//   cmap  component mapping, one 4-byte entry per channel: code stream component
//         (2), 0 = the component itself or 1 = through the palette (1), palette
//         column (1); present exactly when pclr is
//   cdef  channel definitions: N (2), then per channel its index (2), its type (2:
//         0 colour, 1 opacity, 2 premultiplied opacity, 65535 unspecified) and the
//         colour it belongs to (2: 1 = red, grey or Y; 2 = green or Cb; 3 = blue or Cr)
//   colr  colour specification; the first one with method 1 (enumerated space:
//         16 sRGB, 17 grey, 18 sYCC) or 2, 3 (an ICC profile) is used
//
// sYCC becomes RGB (subsampled chroma repeated over its pixels); an ICC profile of
// an RGB or grey input is converted to sRGB through LittleCMS 2 with the profile's
// rendering intent, which gives a grey picture three planes. Channels that cdef
// marks as anything but colour (opacity) are dropped: no output format of ours
// carries them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// What became of the colour specification.
enum class Jp2Colour {
    as_coded,      // nothing to convert: grey, sRGB, a bare code stream, or no colr box
    converted,     // the palette, channels, sYCC or profile were applied
    left_as_coded  // a colour space or profile we do not convert: planes as coded
};

// Checks the JP2 header of the file in data[0, length) against `image`, the
// picture decoded from its code stream, as a JP2 reader must before it trusts the
// boxes: 0 for a bare code stream or a header that fits; -1 a JP2 file laid out
// otherwise than JP2 readers require (the file type box second, a header box
// before the code stream box with an image header in it, every box within its
// box) or whose image header gives another width or height than the code stream;
// -6 colour boxes that are damaged or do not fit the code stream (a
// palette without its mapping or the other way round, a mapping to a component or
// palette column that does not exist, a channel definition beyond the channels, a
// colour channel defined twice, colours that are not 1 to their count). What the
// format allows passes, however unusual: an opacity channel listed for several
// colours, a palette deeper than a sample holds (its indices are then kept).
int check_jp2_header(const uint8_t* data, int64_t length, const PlanarImage& image);

// Applies the colour boxes of the JP2 file in data[0, length) to `*image`, the
// picture decoded from its code stream, replacing the image when the planes
// change. 0 and *colour set; -1 null arguments; -1, -6 as check_jp2_header; -2 no
// memory. On a failure the image is released and *image is null.
int apply_jp2_colour(const uint8_t* data, int64_t length, PlanarImage** image, Jp2Colour* colour);

// read_jpeg2000_file, then apply_jp2_colour: 0 and a new image with *colour set;
// -1, -2 as read_jpeg2000_file; -1, -2, -6 as apply_jp2_colour.
int read_jpeg2000_file_in_colour(FILE* file, PlanarImage** out, Jp2Colour* colour);
