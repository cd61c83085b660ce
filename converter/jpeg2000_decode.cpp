// decode_jpeg2000 and read_jpeg2000_file: a bare code stream or a JP2 file (found
// by its signature, whatever the file is called) decoded by OpenJPEG at full
// resolution with all layers into a new PlanarImage.
#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "fuzz/limited_readers.h"
#include "jp2_boxes.h"
#include "jp2_colour.h"
#include "jpeg2000.h"
#include "jpeg2000_codestream.h"
#include "jpeg2000_threads.h"
#include "read_limits.h"

namespace {

// What a tile of a component costs OpenJPEG before any sample, in samples' memory.
constexpr int64_t kTileComponentSamples = 1024;

// The code stream as OpenJPEG reads it through the three callbacks below. The bytes are borrowed
// from the caller, and position stays within 0..length.
struct Source {
    const uint8_t* data;
    int64_t length;
    int64_t position;
};

// The library takes (OPJ_SIZE_T)-1, not 0, as the end of the data. A request for more than is left
// gets a short read.
OPJ_SIZE_T source_read(void* bytes, OPJ_SIZE_T count, void* user)
{
    auto* src = static_cast<Source*>(user);
    const int64_t left = src->length - src->position;
    if (left <= 0) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(count));
    std::memcpy(bytes, src->data + src->position, static_cast<size_t>(n));
    src->position += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Stops at either end of the data and returns the distance really moved: from 90 of 100 bytes, a
// skip of 20 returns 10.
OPJ_OFF_T source_skip(OPJ_OFF_T count, void* user)
{
    auto* src = static_cast<Source*>(user);
    const int64_t target = std::clamp<int64_t>(src->position + count, 0, src->length);
    const int64_t moved = target - src->position;
    src->position = target;
    return moved;
}

// Unlike a skip, a seek outside the data fails and leaves the position alone. An offset equal to
// length is allowed; the next read then reports the end.
OPJ_BOOL source_seek(OPJ_OFF_T offset, void* user)
{
    auto* src = static_cast<Source*>(user);
    if (offset < 0 || offset > src->length) {
        return OPJ_FALSE;
    }
    src->position = offset;
    return OPJ_TRUE;
}

// Refuses, before anything is allocated for the samples, a header whose sample
// arrays would overflow or exceed `max_samples` in all.
bool header_is_acceptable(const opj_image_t* image, int64_t max_samples)
{
    // The corners must fit int32_t because make_planar_image narrows them, and a non-empty area
    // gives every plane at least one row and column.
    if (image == nullptr || image->numcomps < 1 || image->comps == nullptr ||
        image->x1 > static_cast<OPJ_UINT32>(INT32_MAX) || image->y1 > static_cast<OPJ_UINT32>(INT32_MAX) ||
        image->x0 >= image->x1 || image->y0 >= image->y1) {
        return false;
    }
    const int64_t width = static_cast<int64_t>(image->x1) - image->x0;
    const int64_t height = static_cast<int64_t>(image->y1) - image->y0;
    int64_t total = 0;
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (c.dx < 1 || c.dy < 1 || c.prec < 1 || c.prec > 31) {
            return false;
        }
        const int64_t samples = ceil_div(width, c.dx) * ceil_div(height, c.dy);
        // Compared with what remains of the limit, so the sum itself never passes max_samples. The
        // sizes are those make_planar_image allocates, which can be a column or row larger than
        // the library's.
        if (samples > max_samples - total) {
            return false;
        }
        total += samples;
    }
    return true;
}

// Our record from the library's decoded image, whose sample arrays are released
// one by one as they are copied, so that the two images never both exist in full.
// Plane rows hold ceil(width / step) samples; where the library's component is one
// narrower or lower (an origin that is not a multiple of the step) its last column
// or row is repeated. Null when memory runs out.
PlanarImage* make_planar_image(opj_image_t* decoded)
{
    auto* image = static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage)));
    if (image == nullptr) {
        return nullptr;
    }
    image->x_end = static_cast<int32_t>(decoded->x1);
    image->y_end = static_cast<int32_t>(decoded->y1);
    image->x_origin = static_cast<int32_t>(decoded->x0);
    image->y_origin = static_cast<int32_t>(decoded->y0);
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * decoded->numcomps));
    if (image->planes == nullptr) {
        free_image(image);
        return nullptr;
    }
    // Set only once the zeroed array exists, so that free_image, after a later failure, meets
    // planes whose samples are either allocated or null.
    image->plane_count = static_cast<int32_t>(decoded->numcomps);
    const int64_t width = image->x_end - image->x_origin;
    const int64_t height = image->y_end - image->y_origin;
    for (OPJ_UINT32 i = 0; i < decoded->numcomps; ++i) {
        opj_image_comp_t& c = decoded->comps[i];
        ImagePlane& p = image->planes[i];
        p.x_step = static_cast<int32_t>(c.dx);
        p.y_step = static_cast<int32_t>(c.dy);
        p.precision = static_cast<int32_t>(c.prec);
        p.is_signed = c.sgnd != 0 ? 1 : 0;
        const int64_t stride = ceil_div(width, c.dx);
        const int64_t rows = ceil_div(height, c.dy);
        p.samples = alloc_samples(static_cast<size_t>(stride * rows));
        if (p.samples == nullptr) {
            free_image(image);
            return nullptr;
        }
        // Precisions up to 31 bits: both limits fit 32 bits.
        const auto lo = static_cast<int32_t>(p.is_signed == 1 ? -(int64_t{1} << (c.prec - 1)) : 0);
        // 8 bits give -128..127 signed and 0..255 unsigned. The shift is done in 64 bits because 1
        // << 31, needed for 31 unsigned bits, does not fit int32_t.
        const auto hi = static_cast<int32_t>(p.is_signed == 1 ? (int64_t{1} << (c.prec - 1)) - 1
                                                              : (int64_t{1} << c.prec) - 1);
        // With x from 1 to 102 and a step of 2, the library holds 51 - 1 = 50 columns while the
        // stride is ceil(101 / 2) = 51; the fill below supplies the last one.
        const int64_t copied = std::min<int64_t>(stride, c.w);
        for_rows_in_parallel(rows, [&](int64_t begin, int64_t end) {
            for (int64_t y = begin; y < end; ++y) {
                const int64_t sy = std::min<int64_t>(y, static_cast<int64_t>(c.h) - 1);
                const OPJ_INT32* src = c.data + sy * static_cast<int64_t>(c.w);
                int32_t* dst = p.samples + y * stride;
                for (int64_t x = 0; x < copied; ++x) {
                    dst[x] = std::clamp(src[x], lo, hi);
                }
                std::fill(dst + copied, dst + stride, dst[copied - 1]);
            }
        });
        opj_image_data_free(c.data);
        // opj_image_destroy still runs on this image later; the null keeps it from freeing the
        // array a second time.
        c.data = nullptr;
    }
    return image;
}

// make_planar_image repeats the last column and row, so each component needs at least one of both.
// An area from 1 to 2 with a step of 2 has 1 - 1 = 0 columns and is refused here.
bool components_complete(const opj_image_t* decoded)
{
    for (OPJ_UINT32 i = 0; i < decoded->numcomps; ++i) {
        const opj_image_comp_t& c = decoded->comps[i];
        if (c.data == nullptr || c.w < 1 || c.h < 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

int decode_jpeg2000_limited(const uint8_t* data, int64_t length, PlanarImage** out, int64_t max_samples)
{
    // The upper bound on length also lets the consumed byte count be returned as an int.
    if (data == nullptr || out == nullptr || length < 1 || length > INT32_MAX) {
        return -1;
    }
    *out = nullptr;
    const int64_t start = find_jp2_codestream(data, length);
    if (start < 0) {
        return -4;
    }
    const uint8_t* stream_bytes = data + start;
    const int64_t stream_length = length - start;
    MainHeaderInfo header;
    const int scanned = scan_main_header(stream_bytes, stream_length, &header);
    if (scanned != 0) {
        return scanned;
    }
    // Refused before OpenJPEG reads the header, which sets up some 3 KiB for every
    // tile of every component: that counts as kTileComponentSamples samples.
    const int64_t tiles = tile_components(stream_bytes, header);
    // 1000 tile components take 1,024,000 samples off the allowance; a count of -1 takes off
    // nothing.
    if (tiles > kJpeg2000MaxTileComponents ||
        claimed_samples(stream_bytes, header) > max_samples - std::max<int64_t>(tiles, 0) * kTileComponentSamples) {
        return -3;
    }

    Source source{stream_bytes, stream_length, 0};
    // The bare code stream codec serves JP2 files too, since the source begins at the code stream
    // and the library never sees the boxes.
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_image_t* decoded = nullptr;
    int result = -3;
    if (codec != nullptr && stream != nullptr) {
        opj_stream_set_read_function(stream, source_read);
        opj_stream_set_skip_function(stream, source_skip);
        opj_stream_set_seek_function(stream, source_seek);
        opj_stream_set_user_data(stream, &source, nullptr);
        opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(stream_length));
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // The order matters: threads are set after the decoder's setup and before the header is
        // read, and the limits are checked before opj_decode allocates samples. Strict mode makes
        // a truncated stream fail instead of yielding a partial picture. The first step that fails
        // ends the chain with result still -3.
        if (opj_setup_decoder(codec, &parameters) && opj_decoder_set_strict_mode(codec, OPJ_TRUE) &&
            opj_codec_set_threads(codec, library_threads()) && opj_read_header(stream, codec, &decoded) &&
            header_is_acceptable(decoded, max_samples) && opj_decode(codec, stream, decoded) &&
            opj_end_decompress(codec, stream) && components_complete(decoded)) {
            *out = make_planar_image(decoded);
            result = *out != nullptr ? 0 : -2;
        }
    }
    // Reached on success and failure alike; any of the three may be null if its creation or the
    // header reading failed.
    if (decoded != nullptr) {
        opj_image_destroy(decoded);
    }
    if (stream != nullptr) {
        opj_stream_destroy(stream);
    }
    if (codec != nullptr) {
        opj_destroy_codec(codec);
    }
    if (result != 0) {
        return result;
    }
    // Both values count from the start of the code stream, so boxes in front of it are not
    // included. If the tile-part chain cannot be followed although the decoding succeeded, the
    // whole remainder counts as consumed.
    const int64_t end = find_codestream_end(stream_bytes, stream_length, header.end);
    return static_cast<int>(end > 0 ? end : stream_length);
}

int decode_jpeg2000(const uint8_t* data, int64_t length, PlanarImage** out)
{
    return decode_jpeg2000_limited(data, length, out, kJpeg2000MaxSamples);
}

// For whole files the limit also depends on the file's length: the smaller of that allowance and
// the fixed maximum applies.
int decode_jpeg2000_file_data(const uint8_t* data, int64_t length, PlanarImage** out)
{
    return decode_jpeg2000_limited(data, length, out, std::min(kJpeg2000MaxSamples, samples_allowed(length)));
}

int read_whole_file(FILE* file, uint8_t** bytes, int64_t* length)
{
    if (file == nullptr || bytes == nullptr || length == nullptr) {
        return -1;
    }
    *bytes = nullptr;
    *length = 0;
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0 || size > INT32_MAX) {
        return -1;
    }
    // malloc(0) may return null, which would look like a lack of memory; an empty file thus gives
    // a one-byte block and length 0.
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (block == nullptr) {
        return -2;
    }
    if (std::fread(block, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        std::free(block);
        return -1;
    }
    *bytes = block;
    *length = size;
    return 0;
}

int read_jpeg2000_file(FILE* file, PlanarImage** out)
{
    if (out == nullptr) {
        return -1;
    }
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    const int read = read_whole_file(file, &bytes, &length);
    if (read != 0) {
        return read;
    }
    // Every decoding failure becomes -1 here, even a lack of memory for the image; -2 comes only
    // from read_whole_file.
    int result = decode_jpeg2000_file_data(bytes, length, out) > 0 ? 0 : -1;
    // The boxes can only be checked against a decoded picture, hence after decoding. A header that
    // does not fit costs the caller the image, and its -6 for colour boxes is also reported as -1.
    if (result == 0 && check_jp2_header(bytes, length, **out) != 0) {
        free_image(*out);
        *out = nullptr;
        result = -1;
    }
    std::free(bytes);
    return result;
}
