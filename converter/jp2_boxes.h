// The JP2 file wrapper around a code stream. Every box is a 4-byte big-endian
// length (counting its 8-byte header; 0 = to the end of the file; 1 = a 64-bit
// length follows) and a 4-byte type. Written, in this order:
//
//   signature  12  "jP  " then 0x0D0A870A
//   file type  20  "ftyp": brand "jp2 ", minor version 0, compatibility "jp2 "
//   header     45  "jp2h", holding
//     image header   22  "ihdr": height, width (4 each), components (2),
//                         bits per component (1), compression 7, UnkC 0, IPR 0
//     colour         15  "colr": method 1, precedence 0, approximation 0,
//                         enumerated space (4): 17 grey, 16 sRGB, 0 otherwise
//   code stream     0  "jp2c": the code stream runs to the end of the file
//
// 85 bytes in all. Planes of mixed precision or signedness get the bits value 255
// and a "bpcc" box after the image header with one byte per component, as JP2
// readers expect, so the header then grows by 8 + components bytes.
#pragma once

#include <cstdint>

#include "planar_image.h"

// Bytes of the boxes written in front of the code stream of `image`.
int32_t jp2_header_size(const PlanarImage* image);

// The boxes in front of the code stream: their byte count, or 0 when `capacity`
// is too small.
int32_t write_jp2_header(const PlanarImage* image, uint8_t* out, int32_t capacity);

// One box: its type, where its contents start and where it ends.
struct Jp2Box {
    uint32_t type;
    int64_t content;
    int64_t end;
};

// The box whose header starts at data[pos], within data[0, length): true and
// *box; false when the header or the box does not fit, or its length field is 2
// to 7 or a 64-bit length below 16. A length of 0 runs to `length`.
bool read_jp2_box(const uint8_t* data, int64_t length, int64_t pos, Jp2Box* box);

// The four letters of a box type as its number ("jp2h" -> 0x6A703268).
constexpr uint32_t jp2_box_type(const char (&four)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8 | static_cast<uint8_t>(four[3]);
}

// Where the code stream starts: 0 for data that does not begin with a JP2
// signature box, the first byte after the "jp2c" box header for a JP2 file, or -1
// when the box walk ends without a code stream (a box beyond the data, a length
// that cannot move the walk on, an extended-length "jp2c" box).
int64_t find_jp2_codestream(const uint8_t* data, int64_t length);
