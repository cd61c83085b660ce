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

// Quantisation step of one sub-band as the QCD marker segment carries it.
struct Jpeg2000Step {
    int32_t exponent;  // 5 bits
    int32_t mantissa;  // 11 bits
};

// Largest number of resolution levels a code stream may have (32 decompositions).
constexpr int32_t kJpeg2000MaxResolutions = 33;

// Fills steps[0 .. 3 * resolutions - 3] (bands LL, then HL, LH, HH from the coarsest
// level) and returns the band count; -1 on a null array or resolutions outside
// 1..kJpeg2000MaxResolutions. lossy = 1: 9/7 with quantisation; otherwise 5/3 without.
int compute_step_sizes(int32_t resolutions, int32_t precision, int32_t lossy, Jpeg2000Step* steps);

// Bytes placed in `buffer` (> 0); 0 on null arguments, a negative length or when the
// output cannot be made within the budget; -10 layers outside 1..32; -11 buffer
// shorter than target_bytes / layers.
int encode_jpeg2000(const PlanarImage* image, uint8_t* buffer, int32_t buffer_length,
                    const Jpeg2000Params* params);

// Writes row y (top row 0) of plane `plane` of the image being coded into `row`:
// ceil(width / x_step) samples. Called from several threads at once.
using Jpeg2000RowSource = void (*)(void* user, int32_t plane, int64_t y, int32_t* row);

// encode_jpeg2000 for a caller that keeps its samples in another form (8-bit rows,
// say) and has no room for a plane copy: `layout` gives the area and the planes,
// whose sample pointers are not read, and `source` each row as the library's copy
// is filled, once for each attempt within the budget. The same bytes and results
// as encode_jpeg2000 on the image holding those samples.
int encode_jpeg2000_from_rows(const PlanarImage* layout, Jpeg2000RowSource source, void* user, uint8_t* buffer,
                              int32_t buffer_length, const Jpeg2000Params* params);

// Several copies of one image at several byte budgets from one coding, as
// `opj_compress -r R1,R2,...` codes them: one quality layer per distinct budget,
// ascending, each cut by OpenJPEG's rate allocation (the budgets of a layer and
// of those before it), with the rows from `source` as in
// encode_jpeg2000_from_rows. Output i is the whole output (JP2 boxes, unless
// `codestream_only` is 1, then the code stream) of the layers up to that of
// budgets[i], standing on its own: at most budgets[i] bytes, in a new block
// outputs[i] (release it with std::free) of lengths[i] bytes. The last layer
// takes the rest of the stream: a budget that holds the whole stream gets all
// of it (whole_stream[i] 1, when whole_stream is not null), shorter than the
// budget, the same bytes for every such budget; for reversible coding (lossy
// 0) that is the lossless stream. A budget too small for the headers gives no
// output (null, 0). Otherwise coded as encode_jpeg2000 codes; every 32
// budgets share one coding.
// 1; 0 on null arguments, count < 1 or an image that cannot be coded; -2 when
// memory runs out (no outputs then).
int encode_jpeg2000_layered_from_rows(const PlanarImage* layout, Jpeg2000RowSource source, void* user,
                                      const int32_t* budgets, int32_t count, int32_t lossy, int32_t resolutions,
                                      int32_t codestream_only, uint8_t** outputs, int32_t* lengths,
                                      int32_t* whole_stream);

// true when encode_jpeg2000 can code the image at all: 1 to 16384 planes of 1 to
// 31 bits with steps 1 to 255, every plane holding samples, an area with a
// non-negative origin. Its 0 for such an image means the library could not fit the
// output into the budget.
bool jpeg2000_encodable(const PlanarImage* image);

// The whole image coded reversibly (5/3, no quantisation, one layer) without any
// byte limit, so that it always decodes to exactly its samples, otherwise as
// encode_jpeg2000: the byte count (> 0) and the output in a new block *out (release
// it with std::free); 0 on null arguments or when the image cannot be coded; -2
// when memory runs out.
int64_t encode_jpeg2000_lossless(const PlanarImage* image, int32_t resolutions, int32_t codestream_only,
                                 uint8_t** out);

// 0 and a new image in *out; -1 the file cannot be measured or read or does not
// decode; -2 no memory for the file's bytes.
int read_jpeg2000_file(FILE* file, PlanarImage** out);

// The whole of `file`, from its start, in a new block *bytes (release it with
// std::free) of *length bytes: 0; -1 null arguments, or the file cannot be
// measured or read in full or is longer than 2^31 - 1 bytes; -2 no memory.
int read_whole_file(FILE* file, uint8_t** bytes, int64_t* length);

// Code stream bytes consumed (> 0) and a new image in *out; -1 null arguments or
// length below 1; -3 stream cut short or damaged; -4 a marker expected and not found.
// Code streams longer than 2^31 - 1 bytes are refused with -1; headers whose planes
// would hold more than kJpeg2000MaxSamples samples in all, or with more than
// kJpeg2000MaxTileComponents tiles times components, with -3; -2 when memory for
// the image runs out.
int decode_jpeg2000(const uint8_t* data, int64_t length, PlanarImage** out);

// The threads OpenJPEG codes and decodes with: the count in the environment
// variable QVE_THREADS when it is a whole number from 1 to 64, otherwise the
// processors online. 1 is the calling thread alone. The coded bytes are the same
// whatever the count.
int32_t jpeg2000_threads();

// Most samples, all planes together, of an image the decoder makes (1 GiB of samples).
constexpr int64_t kJpeg2000MaxSamples = int64_t{1} << 28;

// Most tiles times components of a code stream the decoder takes. OpenJPEG sets up
// about 1 KiB for each when it reads the main header, before any sample: a header
// of 1 x 1 tiles over a tall picture with many components would take gigabytes.
constexpr int64_t kJpeg2000MaxTileComponents = int64_t{1} << 18;
