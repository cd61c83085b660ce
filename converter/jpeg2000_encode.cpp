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
    bool sop = false;  // a start-of-packet marker before every packet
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

// `ratios`: the compression ratio of each layer, 0 for no limit.
void set_coding_parameters(const Plan& plan, opj_cparameters_t* p, const std::vector<float>& ratios)
{
    const PlanarImage* image = plan.image;
    opj_set_default_encoder_parameters(p);
    p->tcp_numlayers = plan.layers;
    p->cp_disto_alloc = 1;
    for (int32_t k = 0; k < plan.layers; ++k) {
        p->tcp_rates[k] = ratios[static_cast<size_t>(k)];
    }
    p->numresolution = plan.resolutions;
    p->cblockw_init = 64;
    p->cblockh_init = 64;
    p->mode = 0;
    p->csty = plan.sop ? 0x02 : 0;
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

// One run of the library with layer k limited to limits[k] code stream bytes,
// up to and including itself (0: no limit). False when the library gave up; the
// sink then says nothing.
bool encode_layers_once(const Plan& plan, const std::vector<double>& limits, Sink* sink)
{
    opj_image_t* image = make_library_image(plan);
    if (image == nullptr) {
        return false;
    }
    std::vector<float> ratios;
    for (const double limit : limits) {
        ratios.push_back(limit > 0 ? ratio_for_limit(image, limit) : 0.0f);
    }
    opj_cparameters_t parameters;
    set_coding_parameters(plan, &parameters, ratios);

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

// One run of the library with every layer limited to `limit` code stream bytes
// (0: no limit).
bool encode_once(const Plan& plan, double limit, Sink* sink)
{
    return encode_layers_once(plan, std::vector<double>(static_cast<size_t>(plan.layers), limit), sink);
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

namespace {

constexpr uint16_t kSopMarker = 0xFF91;
constexpr uint16_t kSodMarker = 0xFF93;
constexpr int64_t kSopSegment = 6;  // marker, Lsop 4, Nsop
constexpr int32_t kMaxLayersPerCoding = 32;

// The packets of a one-tile code stream coded with a start-of-packet marker in
// front of each: where each packet's bytes start and how many there are. In
// LRCP order the packets of layer k are the k-th run of `per_layer` packets, so
// the first k layers are a prefix of the tile's data.
struct Packets {
    MainHeaderInfo header;
    std::vector<int64_t> start;   // first byte after the packet's SOP segment
    std::vector<int64_t> length;  // bytes of the packet without its SOP segment
    int64_t per_layer = 0;
};

// False when the stream is not one tile part of `layers` layers whose packets
// each follow a SOP segment numbered in order. Packet data never holds a byte
// pair 0xFF 0x90 or above (the coders stuff a bit after every 0xFF), so each
// SOP marker found is one.
bool find_packets(const uint8_t* s, int64_t n, int32_t layers, Packets* p)
{
    if (scan_main_header(s, n, &p->header) != 0 || p->header.cod_offset < 0) {
        return false;
    }
    const int64_t sot = p->header.end;
    if (sot + 14 > n - 2 || read_u16be(s + sot + 2) != 10 || read_u16be(s + sot + 12) != kSodMarker ||
        read_u16be(s + n - 2) != kMarkerEoc) {
        return false;
    }
    const uint32_t part = read_u32be(s + sot + 6);
    if (part != 0 && part != static_cast<uint64_t>(n - 2 - sot)) {
        return false;
    }
    const int64_t end = n - 2;
    int64_t pos = sot + 14;
    while (pos < end) {
        if (pos + kSopSegment > end || read_u16be(s + pos) != kSopMarker || read_u16be(s + pos + 2) != 4 ||
            read_u16be(s + pos + 4) != (p->start.size() & 0xFFFF)) {
            return false;
        }
        int64_t next = pos + kSopSegment;
        for (;;) {
            const void* ff = std::memchr(s + next, 0xFF, static_cast<size_t>(end - next));
            next = ff != nullptr ? static_cast<const uint8_t*>(ff) - s : end;
            if (next + 1 >= end || s[next + 1] == 0x91) {
                next = next + 1 >= end ? end : next;
                break;
            }
            ++next;
        }
        p->start.push_back(pos + kSopSegment);
        p->length.push_back(next - pos - kSopSegment);
        pos = next;
    }
    if (p->start.empty() || p->start.size() % static_cast<size_t>(layers) != 0) {
        return false;
    }
    p->per_layer = static_cast<int64_t>(p->start.size()) / layers;
    return true;
}

// Bytes of the packets of the first `layers` layers, without their SOP segments.
int64_t layer_data(const Packets& p, int32_t layers)
{
    int64_t bytes = 0;
    for (int64_t i = 0; i < layers * p.per_layer; ++i) {
        bytes += p.length[static_cast<size_t>(i)];
    }
    return bytes;
}

// Whether layer k (0-based) adds nothing: every packet of it is the one-byte
// empty packet.
bool layer_is_empty(const Packets& p, int32_t k)
{
    for (int64_t i = k * p.per_layer; i < (k + 1) * p.per_layer; ++i) {
        if (p.length[static_cast<size_t>(i)] != 1) {
            return false;
        }
    }
    return true;
}

// The output of the first `layers` layers: the JP2 boxes (`front` bytes, when
// any), the main header saying `layers` layers and no SOP markers, one tile
// part of their packets without the markers, the end marker. A new block, or
// null when memory runs out.
uint8_t* cut_layers(const Plan& plan, const uint8_t* s, int32_t front, const Packets& p, int32_t layers,
                    int64_t size)
{
    auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (out == nullptr) {
        return nullptr;
    }
    if (front > 0) {
        write_jp2_header(plan.image, out, front);
    }
    uint8_t* o = out + front;
    const int64_t sot = p.header.end;
    std::memcpy(o, s, static_cast<size_t>(sot + 14));
    uint8_t* cod = o + p.header.cod_offset;
    cod[4] = static_cast<uint8_t>(cod[4] & ~0x02);  // Scod: no SOP markers
    cod[6] = static_cast<uint8_t>(layers >> 8);
    cod[7] = static_cast<uint8_t>(layers);
    const int64_t data = layer_data(p, layers);
    const auto part = static_cast<uint32_t>(14 + data);
    o[sot + 6] = static_cast<uint8_t>(part >> 24);
    o[sot + 7] = static_cast<uint8_t>(part >> 16);
    o[sot + 8] = static_cast<uint8_t>(part >> 8);
    o[sot + 9] = static_cast<uint8_t>(part);
    o += sot + 14;
    for (int64_t i = 0; i < layers * p.per_layer; ++i) {
        const size_t k = static_cast<size_t>(i);
        std::memcpy(o, s + p.start[k], static_cast<size_t>(p.length[k]));
        o += p.length[k];
    }
    o[0] = 0xFF;
    o[1] = 0xD9;
    return out;
}

// One coding of up to kMaxLayersPerCoding budgets, ascending and distinct:
// outputs[i] / lengths[i] for each, left null / 0 for a budget too small for
// the headers and empty packets. A last layer without a limit takes the rest
// of the stream: a budget that holds the whole of it gets all of it, the same
// bytes for every such budget. 1, or 0 / -2 as encode_jpeg2000_layered_from_rows.
int encode_layer_group(Plan plan, const std::vector<int32_t>& budgets, int32_t front, uint8_t** outputs,
                       int32_t* lengths, int32_t* whole_stream)
{
    // Layers still in the coding: their index in `budgets` and their limit.
    std::vector<size_t> active;
    std::vector<double> limits;
    for (size_t i = 0; i < budgets.size(); ++i) {
        active.push_back(i);
        limits.push_back(static_cast<double>(budgets[i] - front) - static_cast<double>(kTilePartHeader));
    }
    // The SOP segments count in the library's estimate and are taken out of
    // the outputs, so each layer is allowed those of the packets up to it on
    // top of its limit; the packets of a layer are one per resolution and
    // plane until a coding tells.
    int64_t per_layer = int64_t{plan.resolutions} * plan.image->plane_count;
    Sink sink{nullptr, 0, 0, 0, 0, true, false};
    for (int attempt = 0; attempt < kMaxAttempts && !active.empty(); ++attempt) {
        std::vector<double> allowed;
        for (size_t k = 0; k < limits.size(); ++k) {
            const auto sop = static_cast<double>(kSopSegment * per_layer * static_cast<int64_t>(k + 1));
            allowed.push_back(std::max(limits[k], 1.0) + sop);
        }
        allowed.push_back(0.0);
        plan.layers = static_cast<int32_t>(allowed.size());
        sink.position = 0;
        sink.end = 0;
        // Room for the largest budget; pages never written cost nothing.
        if (!make_room(&sink, budgets[active.back()] + 4096) || !encode_layers_once(plan, allowed, &sink)) {
            std::free(sink.block);
            return sink.out_of_memory ? -2 : 0;
        }
        Packets p;
        MainHeaderInfo header;
        if (scan_main_header(sink.data(), sink.end, &header) != 0 || !mend_comment(sink.data(), header) ||
            !mend_quantisation(sink.data(), header, plan) || !find_packets(sink.data(), sink.end, plan.layers, &p)) {
            std::free(sink.block);
            return 0;
        }
        // Each layer's output against its budget: a budget below the headers
        // and empty packets gives no output and leaves the coding; one the
        // library overshot gets that much less, and the group is coded again
        // (after the last attempt, such a layer gives no output either).
        const int64_t fixed = front + p.header.end + kTilePartHeader + 2;
        const int64_t whole = fixed + layer_data(p, plan.layers);
        std::vector<size_t> next;
        std::vector<double> next_limits;
        std::vector<bool> fits(active.size(), false);
        bool again = false;
        for (size_t k = 0; k < active.size(); ++k) {
            const int32_t layers = static_cast<int32_t>(k + 1);
            const int64_t budget = budgets[active[k]];
            if (fixed + layers * p.per_layer > budget) {
                continue;
            }
            const int64_t size = fixed + layer_data(p, layers);
            fits[k] = size <= budget || whole <= budget;
            again = again || !fits[k];
            next.push_back(active[k]);
            next_limits.push_back(fits[k] ? limits[k] : limits[k] - static_cast<double>(size - budget) - 16.0);
        }
        if (!again || attempt + 1 == kMaxAttempts) {
            for (size_t k = 0; k < active.size(); ++k) {
                if (!fits[k]) {
                    continue;
                }
                // Layers that add nothing (the whole stream already in) are left out.
                int32_t layers = whole <= budgets[active[k]] ? plan.layers : static_cast<int32_t>(k + 1);
                while (layers > 1 && layer_is_empty(p, layers - 1)) {
                    --layers;
                }
                const int64_t size = fixed + layer_data(p, layers);
                outputs[active[k]] = cut_layers(plan, sink.data(), front, p, layers, size);
                if (outputs[active[k]] == nullptr) {
                    std::free(sink.block);
                    return -2;
                }
                lengths[active[k]] = static_cast<int32_t>(size);
                whole_stream[active[k]] = whole <= budgets[active[k]] ? 1 : 0;
            }
            break;
        }
        per_layer = p.per_layer;
        active = next;
        limits = next_limits;
    }
    std::free(sink.block);
    return 1;
}

}  // namespace

int encode_jpeg2000_layered_from_rows(const PlanarImage* layout, Jpeg2000RowSource source, void* user,
                                      const int32_t* budgets, int32_t count, int32_t lossy, int32_t resolutions,
                                      int32_t codestream_only, uint8_t** outputs, int32_t* lengths,
                                      int32_t* whole_stream)
{
    if (layout == nullptr || source == nullptr || budgets == nullptr || count < 1 || outputs == nullptr ||
        lengths == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        outputs[i] = nullptr;
        lengths[i] = 0;
        if (whole_stream != nullptr) {
            whole_stream[i] = 0;
        }
    }
    Plan plan{};
    if (!make_plan(layout, resolutions, 1, lossy == 1, &plan, source, user)) {
        return 0;
    }
    plan.sop = true;
    const int32_t front = codestream_only == 1 ? 0 : jp2_header_size(layout);
    // The distinct budgets, ascending, each coded once.
    std::vector<int32_t> distinct(budgets, budgets + count);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    distinct.erase(distinct.begin(), std::upper_bound(distinct.begin(), distinct.end(), front));
    std::vector<uint8_t*> made(distinct.size(), nullptr);
    std::vector<int32_t> made_lengths(distinct.size(), 0);
    std::vector<int32_t> made_whole(distinct.size(), 0);
    int result = 1;
    for (size_t g = 0; g < distinct.size() && result == 1; g += kMaxLayersPerCoding) {
        const size_t n = std::min(distinct.size() - g, size_t{kMaxLayersPerCoding});
        const std::vector<int32_t> group(distinct.begin() + static_cast<ptrdiff_t>(g),
                                         distinct.begin() + static_cast<ptrdiff_t>(g + n));
        result = encode_layer_group(plan, group, front, made.data() + g, made_lengths.data() + g,
                                    made_whole.data() + g);
    }
    // Each output takes its block; a budget asked for twice gets a copy.
    std::vector<bool> taken(distinct.size(), false);
    for (int32_t i = 0; i < count && result == 1; ++i) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), budgets[i]);
        if (at == distinct.end() || *at != budgets[i]) {
            continue;  // at most the JP2 boxes
        }
        const size_t k = static_cast<size_t>(at - distinct.begin());
        if (made[k] == nullptr) {
            continue;
        }
        if (!taken[k]) {
            outputs[i] = made[k];
            taken[k] = true;
        } else {
            outputs[i] = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(made_lengths[k])));
            if (outputs[i] == nullptr) {
                result = -2;
                break;
            }
            std::memcpy(outputs[i], made[k], static_cast<size_t>(made_lengths[k]));
        }
        lengths[i] = made_lengths[k];
        if (whole_stream != nullptr) {
            whole_stream[i] = made_whole[k];
        }
    }
    for (size_t k = 0; k < made.size(); ++k) {
        if (!taken[k]) {
            std::free(made[k]);
        }
    }
    if (result != 1) {
        for (int32_t i = 0; i < count; ++i) {
            std::free(outputs[i]);
            outputs[i] = nullptr;
            lengths[i] = 0;
        }
    }
    return result;
}
