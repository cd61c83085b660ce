// encode_jpeg2000: one tile, LRCP, 64 x 64 code-blocks, 9/7 with quantisation or
// 5/3 without, the component transform for three planes, guard bits 2, and a hard
// byte budget. OpenJPEG codes; around it we write the JP2 boxes, keep the budget
// by encoding again with a lower layer limit when the library's estimate misses,
// and mend the few header bytes its interface cannot set.
#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"
#include "jpeg2000_codestream.h"
#include "jpeg2000_threads.h"

namespace {

constexpr char kComment[] = "JPEG2000 by Kestrelion";
constexpr int32_t kCommentSegmentLength = 26;  // Lcom: itself, Rcom and the 22 letters
constexpr int32_t kMaxPlanes = 16384;           // Csiz limit
constexpr int32_t kMaxPrecision = 31;           // what OpenJPEG codes
constexpr int kMaxAttempts = 8;

// OpenJPEG's layer limit covers the main header and the packets; the tile-part
// header (SOT segment 12 bytes, SOD marker 2) comes on top of it.
constexpr int64_t kTilePartHeader = 14;

// Collects the library's output in a block behind `front` bytes kept for the JP2
// boxes. A fixed block (the caller's buffer) counts bytes past its capacity without
// storing them, so an attempt that overshoots tells by how much; a growing block
// (coding without a limit) is enlarged instead.
struct Sink {
    uint8_t* block;
    int64_t front;
    int64_t capacity;  // code stream bytes the block holds behind `front`
    int64_t position;
    int64_t end;
    bool grows;
    bool out_of_memory;

    uint8_t* data() const { return block + front; }
};

// Room for `needed` code stream bytes in a growing sink; false when memory runs out.
bool make_room(Sink* sink, int64_t needed)
{
    if (needed <= sink->capacity) {
        return true;
    }
    const int64_t capacity = std::max(needed, sink->capacity + sink->capacity / 2);
    void* block = std::realloc(sink->block, static_cast<size_t>(sink->front + capacity));
    if (block == nullptr) {
        sink->out_of_memory = true;
        return false;
    }
    sink->block = static_cast<uint8_t*>(block);
    sink->capacity = capacity;
    return true;
}

OPJ_SIZE_T sink_write(void* bytes, OPJ_SIZE_T count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const int64_t n = static_cast<int64_t>(count);
    if (sink->grows && !make_room(sink, sink->position + n)) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    if (sink->position < sink->capacity) {
        const int64_t stored = std::min(n, sink->capacity - sink->position);
        std::memcpy(sink->data() + sink->position, bytes, static_cast<size_t>(stored));
    }
    sink->position += n;
    sink->end = std::max(sink->end, sink->position);
    return count;
}

OPJ_OFF_T sink_skip(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    if (sink->position + count < 0 || (sink->grows && !make_room(sink, sink->position + count))) {
        return -1;
    }
    sink->position += count;
    sink->end = std::max(sink->end, sink->position);
    return count;
}

OPJ_BOOL sink_seek(OPJ_OFF_T offset, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    if (offset < 0) {
        return OPJ_FALSE;
    }
    sink->position = offset;
    return OPJ_TRUE;
}

// `with_samples`: every plane must hold its samples (not so for a row source).
bool image_is_encodable(const PlanarImage* image, bool with_samples = true)
{
    if (image->planes == nullptr || image->plane_count < 1 || image->plane_count > kMaxPlanes ||
        image->x_origin < 0 || image->y_origin < 0 || image->x_end <= image->x_origin ||
        image->y_end <= image->y_origin) {
        return false;
    }
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        if ((with_samples && p.samples == nullptr) || p.x_step < 1 || p.x_step > 255 || p.y_step < 1 ||
            p.y_step > 255 || p.precision < 1 || p.precision > kMaxPrecision) {
            return false;
        }
    }
    return true;
}

struct Plan {
    const PlanarImage* image;
    int32_t resolutions;
    int32_t layers;
    bool lossy;
    Jpeg2000RowSource source = nullptr;  // the rows, when the image holds no samples
    void* user = nullptr;
};

// OpenJPEG refuses a tile narrower or lower than 2^(resolutions - 1) and aborts on
// a plane with an empty resolution level, so a small picture (or a strongly
// subsampled plane) gets as many decomposition levels as every plane can hold
// instead of no output.
int32_t usable_resolutions(const PlanarImage* image, int32_t asked)
{
    int64_t side = INT64_MAX;
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        side = std::min<int64_t>(side, ceil_div(image->x_end, p.x_step) - ceil_div(image->x_origin, p.x_step));
        side = std::min<int64_t>(side, ceil_div(image->y_end, p.y_step) - ceil_div(image->y_origin, p.y_step));
    }
    if (side < 1) {
        return 0;  // a plane without samples
    }
    int32_t r = asked;
    while (r > 1 && (int64_t{1} << (r - 1)) > side) {
        --r;
    }
    return r;
}

// OpenJPEG derives the quantisation steps from the precision it is set up with, as
// 2^gain / norm; our rule is 2^(gain + 1) / norm. Setting up a lossy plane with one
// bit less doubles the steps it quantises with and signals, while the code stream
// keeps the true precision. The set-up precision also sets the level shift it
// subtracts (2^(P-2) instead of 2^(P-1)), so the samples we hand over carry the
// other 2^(P-2).
bool halves_setup_precision(const Plan& plan, const ImagePlane& plane)
{
    return plan.lossy && plane.precision >= 2;
}

int32_t extra_level_shift(const Plan& plan, const ImagePlane& plane)
{
    if (!halves_setup_precision(plan, plane) || plane.is_signed == 1) {
        return 0;
    }
    return 1 << (plane.precision - 2);
}

// The library's image: every plane copied (the library codes a single tile in
// place), limited to its precision's range. Its sample arrays are ours to fill, so
// they are not first cleared as opj_image_create would, and ask for huge pages.
opj_image_t* make_library_image(const Plan& plan)
{
    const PlanarImage* image = plan.image;
    std::vector<opj_image_cmptparm_t> parms(static_cast<size_t>(image->plane_count));
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        opj_image_cmptparm_t& c = parms[static_cast<size_t>(i)];
        std::memset(&c, 0, sizeof c);
        c.dx = static_cast<OPJ_UINT32>(p.x_step);
        c.dy = static_cast<OPJ_UINT32>(p.y_step);
        c.x0 = static_cast<OPJ_UINT32>(ceil_div(image->x_origin, p.x_step));
        c.y0 = static_cast<OPJ_UINT32>(ceil_div(image->y_origin, p.y_step));
        c.w = static_cast<OPJ_UINT32>(ceil_div(image->x_end, p.x_step)) - c.x0;
        c.h = static_cast<OPJ_UINT32>(ceil_div(image->y_end, p.y_step)) - c.y0;
        c.prec = static_cast<OPJ_UINT32>(p.precision);
        c.sgnd = p.is_signed == 1 ? 1 : 0;
    }
    const OPJ_COLOR_SPACE space = image->plane_count == 3   ? OPJ_CLRSPC_SRGB
                                  : image->plane_count == 1 ? OPJ_CLRSPC_GRAY
                                                            : OPJ_CLRSPC_UNSPECIFIED;
    opj_image_t* out = opj_image_tile_create(static_cast<OPJ_UINT32>(image->plane_count), parms.data(), space);
    if (out == nullptr) {
        return nullptr;
    }
    for (OPJ_UINT32 i = 0; i < out->numcomps; ++i) {
        opj_image_comp_t& c = out->comps[i];
        const size_t bytes = size_t{c.w} * c.h * sizeof(OPJ_INT32);
        c.data = static_cast<OPJ_INT32*>(opj_image_data_alloc(bytes));
        if (c.data == nullptr) {
            opj_image_destroy(out);
            return nullptr;
        }
        prefer_huge_pages(c.data, bytes);
    }
    out->x0 = static_cast<OPJ_UINT32>(image->x_origin);
    out->y0 = static_cast<OPJ_UINT32>(image->y_origin);
    out->x1 = static_cast<OPJ_UINT32>(image->x_end);
    out->y1 = static_cast<OPJ_UINT32>(image->y_end);

    const int32_t width = image->x_end - image->x_origin;
    const int32_t height = image->y_end - image->y_origin;
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        const opj_image_comp_t& c = out->comps[i];
        // Our rows hold ceil(width / step) samples; the library's component may be
        // one narrower when the origin is not a multiple of the step.
        const int64_t stride = ceil_div(width, p.x_step);
        const int64_t rows = std::min<int64_t>(c.h, ceil_div(height, p.y_step));
        const int64_t cols = std::min<int64_t>(c.w, stride);
        // Precisions up to 31 bits: both limits, and a sample less the shift, fit 32 bits.
        const auto lo = static_cast<int32_t>(p.is_signed == 1 ? -(int64_t{1} << (p.precision - 1)) : 0);
        const auto hi = static_cast<int32_t>(p.is_signed == 1 ? (int64_t{1} << (p.precision - 1)) - 1
                                                              : (int64_t{1} << p.precision) - 1);
        const int32_t shift = extra_level_shift(plan, p);
        for_rows_in_parallel(rows, [&](int64_t begin, int64_t end) {
            std::vector<int32_t> row(plan.source != nullptr ? static_cast<size_t>(stride) : 0);
            for (int64_t y = begin; y < end; ++y) {
                const int32_t* src = p.samples + y * stride;
                if (plan.source != nullptr) {
                    plan.source(plan.user, i, y, row.data());
                    src = row.data();
                }
                OPJ_INT32* dst = c.data + y * static_cast<int64_t>(c.w);
                for (int64_t x = 0; x < cols; ++x) {
                    dst[x] = std::clamp(src[x], lo, hi) - shift;
                }
                std::fill(dst + cols, dst + c.w, 0);
            }
        });
        std::fill(c.data + rows * static_cast<int64_t>(c.w), c.data + static_cast<int64_t>(c.h) * c.w, 0);
    }
    return out;
}

// OpenJPEG turns a layer's compression ratio into bytes in single precision as
// below; the smallest ratio whose byte count stays within `limit`, or 0 (no
// limit) when the limit reaches the raw size, which OpenJPEG codes losslessly.
float ratio_for_limit(const opj_image_t* image, double limit)
{
    const OPJ_UINT32 size_pixel = image->numcomps * image->comps[0].prec;
    const OPJ_UINT32 bits_empty = 8 * image->comps[0].dx * image->comps[0].dy;
    const double bits = static_cast<double>(size_pixel) * static_cast<OPJ_UINT32>(image->x1 - image->x0) *
                        static_cast<OPJ_UINT32>(image->y1 - image->y0);
    const auto bytes_for = [&](float ratio) {
        return static_cast<float>(bits / (ratio * static_cast<float>(bits_empty)));
    };
    float ratio = static_cast<float>(bits / (limit * bits_empty));
    while (ratio > 1.0f && bytes_for(ratio) > limit) {
        ratio = std::nextafter(ratio, 2.0f * ratio);
    }
    return ratio > 1.0f ? ratio : 0.0f;
}

// The component transform needs three planes of one depth, signedness and grid.
bool takes_component_transform(const PlanarImage* image)
{
    if (image->plane_count != 3) {
        return false;
    }
    const ImagePlane& a = image->planes[0];
    for (int32_t i = 1; i < 3; ++i) {
        const ImagePlane& b = image->planes[i];
        if (b.precision != a.precision || b.is_signed != a.is_signed || b.x_step != a.x_step ||
            b.y_step != a.y_step) {
            return false;
        }
    }
    return true;
}

void set_coding_parameters(const Plan& plan, opj_cparameters_t* p, float ratio)
{
    const PlanarImage* image = plan.image;
    opj_set_default_encoder_parameters(p);
    p->tcp_numlayers = plan.layers;
    p->cp_disto_alloc = 1;
    for (int32_t k = 0; k < plan.layers; ++k) {
        p->tcp_rates[k] = ratio;
    }
    p->numresolution = plan.resolutions;
    p->cblockw_init = 64;
    p->cblockh_init = 64;
    p->mode = 0;
    p->csty = 0;
    p->prog_order = OPJ_LRCP;
    p->irreversible = plan.lossy ? 1 : 0;
    p->tcp_mct = static_cast<char>(takes_component_transform(image) ? 1 : 0);
    p->roi_compno = -1;
    p->rsiz = OPJ_PROFILE_NONE;
    // One tile exactly over the image area.
    p->tile_size_on = OPJ_TRUE;
    p->cp_tx0 = image->x_origin;
    p->cp_ty0 = image->y_origin;
    p->cp_tdx = image->x_end - image->x_origin;
    p->cp_tdy = image->y_end - image->y_origin;
    p->cp_comment = const_cast<char*>(kComment);
}

// One run of the library with every layer limited to `limit` code stream bytes
// (0: no limit). False when the library gave up; the sink then says nothing.
bool encode_once(const Plan& plan, double limit, Sink* sink)
{
    opj_image_t* image = make_library_image(plan);
    if (image == nullptr) {
        return false;
    }
    opj_cparameters_t parameters;
    set_coding_parameters(plan, &parameters, limit > 0 ? ratio_for_limit(image, limit) : 0.0f);

    std::vector<opj_image_comp_t> setup_comps(image->comps, image->comps + image->numcomps);
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        if (halves_setup_precision(plan, plan.image->planes[i])) {
            setup_comps[i].prec -= 1;
        }
    }
    opj_image_t setup_image = *image;
    setup_image.comps = setup_comps.data();

    bool ok = false;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (codec != nullptr && stream != nullptr) {
        opj_stream_set_write_function(stream, sink_write);
        opj_stream_set_skip_function(stream, sink_skip);
        opj_stream_set_seek_function(stream, sink_seek);
        opj_stream_set_user_data(stream, sink, nullptr);
        ok = opj_setup_encoder(codec, &parameters, &setup_image) && opj_codec_set_threads(codec, library_threads()) &&
             opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
             opj_end_compress(codec, stream);
    }
    if (stream != nullptr) {
        opj_stream_destroy(stream);
    }
    if (codec != nullptr) {
        opj_destroy_codec(codec);
    }
    opj_image_destroy(image);
    return ok;
}

// The library writes the comment with registration value 1 (Latin text); ours is 0.
bool mend_comment(uint8_t* stream, const MainHeaderInfo& header)
{
    if (header.com_offset < 0) {
        return false;
    }
    uint8_t* com = stream + header.com_offset;
    if (read_u16be(com + 2) != kCommentSegmentLength ||
        std::memcmp(com + 6, kComment, sizeof kComment - 1) != 0) {
        return false;
    }
    com[4] = 0;
    com[5] = 0;
    return true;
}

// Checks one QCD or QCC segment (Sqcd/Sqcc at `style`, then the band values)
// against our step sizes for `plane`, and writes our mantissas over the library's.
// OpenJPEG quantises with s = 2 * floor(8192 / norm) where our rule has
// floor(16384 / norm): the exponents agree, and in a few bands the lowest mantissa
// bits differ, by at most 0.4 % of the step (no measurable change in quality).
bool mend_steps(uint8_t* style, const uint8_t* segment_end, const Plan& plan, const ImagePlane& plane)
{
    if (plan.lossy && !halves_setup_precision(plan, plane)) {
        return true;  // one-bit planes keep the library's steps
    }
    Jpeg2000Step steps[3 * kJpeg2000MaxResolutions - 2];
    const int bands = compute_step_sizes(plan.resolutions, plane.precision, plan.lossy ? 1 : 0, steps);
    const int value_bytes = plan.lossy ? 2 : 1;
    if (*style != (plan.lossy ? 0x42 : 0x40) || segment_end - (style + 1) != int64_t{bands} * value_bytes) {
        return false;
    }
    uint8_t* values = style + 1;
    for (int b = 0; b < bands; ++b) {
        if (!plan.lossy) {
            if ((values[b] >> 3) != steps[b].exponent) {
                return false;
            }
            continue;
        }
        uint8_t* v = values + 2 * b;
        if ((read_u16be(v) >> 11) != steps[b].exponent) {
            return false;
        }
        const uint32_t ours = static_cast<uint32_t>(steps[b].exponent << 11 | steps[b].mantissa);
        v[0] = static_cast<uint8_t>(ours >> 8);
        v[1] = static_cast<uint8_t>(ours);
    }
    return true;
}

// Every quantisation segment of the main header must carry our step sizes.
bool mend_quantisation(uint8_t* stream, const MainHeaderInfo& header, const Plan& plan)
{
    const PlanarImage* image = plan.image;
    bool default_seen = false;
    int64_t pos = header.siz_offset;
    while (pos < header.end) {
        const uint16_t code = read_u16be(stream + pos);
        const int64_t next = pos + 2 + read_u16be(stream + pos + 2);
        if (code == kMarkerQcd) {
            // OpenJPEG writes the default from the first plane and a QCC for every
            // plane that differs.
            default_seen = true;
            if (!mend_steps(stream + pos + 4, stream + next, plan, image->planes[0])) {
                return false;
            }
        } else if (code == kMarkerQcc) {
            const bool wide = image->plane_count > 256;
            const int32_t index = wide ? read_u16be(stream + pos + 4) : stream[pos + 4];
            if (index >= image->plane_count ||
                !mend_steps(stream + pos + (wide ? 6 : 5), stream + next, plan, image->planes[index])) {
                return false;
            }
        }
        pos = next;
    }
    return default_seen;
}

// The comment and the step sizes mended in the code stream of `sink`, and the JP2
// boxes written in front of it when there are any: the bytes of the whole output,
// or 0 when the library's stream is not what we set up.
int64_t finish_output(const Plan& plan, const Sink& sink)
{
    MainHeaderInfo header;
    if (sink.end == 0 || scan_main_header(sink.data(), sink.end, &header) != 0 ||
        !mend_comment(sink.data(), header) || !mend_quantisation(sink.data(), header, plan)) {
        return 0;
    }
    if (sink.front > 0 && write_jp2_header(plan.image, sink.block, static_cast<int32_t>(sink.front)) != sink.front) {
        return 0;
    }
    return sink.front + sink.end;
}

// The plan of an image the library can code, or false.
bool make_plan(const PlanarImage* image, int32_t resolutions, int32_t layers, bool lossy, Plan* plan,
               Jpeg2000RowSource source = nullptr, void* user = nullptr)
{
    if (!image_is_encodable(image, source == nullptr) || resolutions < 1 ||
        resolutions > kJpeg2000MaxResolutions) {
        return false;
    }
    *plan = Plan{image, usable_resolutions(image, resolutions), layers, lossy, source, user};
    return plan->resolutions >= 1;
}

}  // namespace

bool jpeg2000_encodable(const PlanarImage* image)
{
    Plan plan{};
    return image != nullptr && make_plan(image, 1, 1, false, &plan);
}

namespace {

// encode_jpeg2000, with the rows from `source` when there is one.
int encode_within_budget(const PlanarImage* image, Jpeg2000RowSource source, void* user, uint8_t* buffer,
                         int32_t buffer_length, const Jpeg2000Params* params)
{
    if (image == nullptr || buffer == nullptr || params == nullptr || buffer_length < 0) {
        return 0;
    }
    if (params->layers < 1 || params->layers > 32) {
        return -10;
    }
    const int32_t allowed = params->target_bytes / params->layers;
    if (buffer_length < allowed) {
        return -11;
    }
    Plan plan{};
    if (!make_plan(image, params->resolutions, params->layers, params->lossy == 1, &plan, source, user)) {
        return 0;
    }
    const int32_t boxes = params->codestream_only == 1 ? 0 : jp2_header_size(image);
    if (allowed <= boxes) {
        return 0;
    }
    Sink sink{buffer, boxes, allowed - boxes, 0, 0, false, false};

    // Reversible coding first tries without a limit: the result is lossless
    // whenever that fits. Then the layers get the space left less the tile-part
    // header, and whenever the library's own estimate still overshoots, that much
    // less again.
    const double first_limit = static_cast<double>(sink.capacity - kTilePartHeader);
    bool unlimited = !plan.lossy;
    double limit = first_limit;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (!unlimited && limit <= 0.0) {
            return 0;
        }
        sink.position = 0;
        sink.end = 0;
        const bool coded = encode_once(plan, unlimited ? 0.0 : limit, &sink);
        if (coded && sink.end <= sink.capacity) {
            break;
        }
        if (!coded && !unlimited) {
            return 0;
        }
        if (!unlimited) {
            limit -= static_cast<double>(sink.end - sink.capacity) + 16.0;
        }
        unlimited = false;
    }
    if (sink.end > sink.capacity) {
        return 0;
    }
    return static_cast<int>(finish_output(plan, sink));
}

}  // namespace

int encode_jpeg2000(const PlanarImage* image, uint8_t* buffer, int32_t buffer_length,
                    const Jpeg2000Params* params)
{
    return encode_within_budget(image, nullptr, nullptr, buffer, buffer_length, params);
}

int encode_jpeg2000_from_rows(const PlanarImage* layout, Jpeg2000RowSource source, void* user, uint8_t* buffer,
                              int32_t buffer_length, const Jpeg2000Params* params)
{
    if (source == nullptr) {
        return 0;
    }
    return encode_within_budget(layout, source, user, buffer, buffer_length, params);
}

int64_t encode_jpeg2000_lossless(const PlanarImage* image, int32_t resolutions, int32_t codestream_only,
                                 uint8_t** out)
{
    if (image == nullptr || out == nullptr) {
        return 0;
    }
    *out = nullptr;
    Plan plan{};
    if (!make_plan(image, resolutions, 1, false, &plan)) {
        return 0;
    }
    // A first guess of one byte per sample; pages never written cost nothing.
    int64_t samples = 0;
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        samples += ceil_div(image->x_end - image->x_origin, p.x_step) * ceil_div(image->y_end - image->y_origin, p.y_step);
    }
    const int64_t boxes = codestream_only == 1 ? 0 : jp2_header_size(image);
    Sink sink{nullptr, boxes, 0, 0, 0, true, false};
    int64_t produced = 0;
    if (make_room(&sink, samples + 4096) && encode_once(plan, 0.0, &sink) && sink.end <= sink.capacity) {
        produced = finish_output(plan, sink);
    }
    if (produced <= 0) {
        std::free(sink.block);
        return sink.out_of_memory ? -2 : 0;
    }
    *out = sink.block;
    return produced;
}
