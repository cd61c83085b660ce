// JPEG 2000 coding of a PlanarImage on OpenJPEG: bare code streams (.j2k) and
// JP2 files (.jp2) within a byte budget, and the reading of both.
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

struct Jpeg2000Params {
    int32_t target_bytes;     // budget of the whole output: boxes, headers, data, end marker
    int32_t lossy;            // 1 irreversible 9/7 with quantisation, otherwise reversible 5/3
    int32_t resolutions;      // resolution levels (decomposition levels + 1)
    int32_t layers;           // quality layers, 1 to 32
    int32_t codestream_only;  // 1 bare code stream, 0 wrapped in JP2 boxes
};

// Bytes placed in `buffer` (> 0); 0 on null arguments, a negative length or when the
// output cannot be made within the budget; -10 layers outside 1..32; -11 buffer
// shorter than target_bytes / layers.
int encode_jpeg2000(const PlanarImage* image, uint8_t* buffer, int32_t buffer_length,
                    const Jpeg2000Params* params);

// 0 and a new image in *out; -1 the file cannot be measured or read or does not
// decode; -2 no memory for the file's bytes.
int read_jpeg2000_file(FILE* file, PlanarImage** out);

// Code stream bytes consumed (> 0) and a new image in *out; -1 null arguments or
// length below 1; -3 stream cut short or damaged; -4 a marker expected and not found.
int decode_jpeg2000(const uint8_t* data, int64_t length, PlanarImage** out);
