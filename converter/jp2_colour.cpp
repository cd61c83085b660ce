/*
 * Turns the planes decoded from a JPEG 2000 file into the picture its JP2 header boxes describe.
 * The boxes are parsed into one record and checked against the decoded image before any plane is
 * touched; the later steps index by component, column and channel without checking again. Then the
 * palette is applied, the channels are put in colour order, and sYCC or an ICC profile is
 * converted to sRGB, in that order because each step works on the planes the one before it leaves.
 * Steps that change the set of planes build a new image and move or copy samples into it. Failures
 * travel as negative codes, separately from the outcome that says what became of the colours.
 */
#include "jp2_colour.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"
#include "jpeg2000_codestream.h"

namespace {

constexpr uint32_t kFileType = jp2_box_type("ftyp");
constexpr uint32_t kJp2Header = jp2_box_type("jp2h");
constexpr uint32_t kImageHeader = jp2_box_type("ihdr");
constexpr uint32_t kCodestream = jp2_box_type("jp2c");
constexpr uint32_t kPalette = jp2_box_type("pclr");
constexpr uint32_t kComponentMapping = jp2_box_type("cmap");
constexpr uint32_t kChannelDefinition = jp2_box_type("cdef");
constexpr uint32_t kColour = jp2_box_type("colr");

constexpr uint32_t kSpaceSrgb = 16;
constexpr uint32_t kSpaceGrey = 17;
constexpr uint32_t kSpaceSycc = 18;

constexpr int32_t kMaxPaletteDepth = 38;   // what the format allows
constexpr int32_t kSamplePaletteDepth = 31;  // what a sample holds

// The value of column c in entry e is at e * columns + c. With too_deep set, `values` stays empty
// and must not be looked up.
struct Palette {
    int32_t entries = 0;
    std::vector<int32_t> depth;   // bits of each column
    std::vector<int32_t> is_signed;
    std::vector<int32_t> values;  // entries x columns, entry by entry; empty when too deep
    bool too_deep = false;        // a column deeper than a sample holds
};

// One channel of the picture, numbered by its place in the list. The column counts only when
// through_palette is 1.
struct Mapping {
    int32_t component;
    int32_t through_palette;  // 0 or 1
    int32_t column;
};

// One channel definition. It names a colour when the type is 0 and `colour` is from 1 to 65534,
// counted from 1; other definitions do not take part in the ordering.
struct Channel {
    int32_t index;
    int32_t type;
    int32_t colour;
};

struct ColourSpec {
    int32_t method = 0;  // 0: no colr box; 1 enumerated; 2, 3 ICC; other: unknown
    uint32_t space = 0;
    // Points into the file's bytes rather than to a copy, so those bytes must outlive the colour
    // conversion.
    const uint8_t* profile = nullptr;
    int64_t profile_length = 0;
};

// A bare code stream leaves all of this at its defaults, which makes every later step a no-op. The
// has_ flags are set before a box is parsed and make the first box of each kind the one that
// counts.
struct HeaderBoxes {
    bool jp2 = false;  // a JP2 file, not a bare code stream
    bool has_image_header = false;
    int64_t height = 0;
    int64_t width = 0;
    bool has_palette = false;
    Palette palette;
    bool has_mapping = false;
    std::vector<Mapping> mapping;
    bool has_channels = false;
    std::vector<Channel> channels;
    ColourSpec colour;
};

int64_t plane_width(const PlanarImage& image, const ImagePlane& plane)
{
    // Rounded up, so a partly covered last sample counts: 5 pixels at step 2 take 3 samples.
    return ceil_div(int64_t{image.x_end} - image.x_origin, plane.x_step);
}

int64_t plane_height(const PlanarImage& image, const ImagePlane& plane)
{
    return ceil_div(int64_t{image.y_end} - image.y_origin, plane.y_step);
}

// A signed value of `bits` bits stored in `bytes` big-endian bytes.
int32_t palette_value(const uint8_t* p, int32_t bytes, int32_t bits, bool is_signed)
{
    uint64_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) {
        v = v << 8 | p[i];
    }
    // Drops padding above the value's own bits. The depth must be 1 to 31 for the result to fit:
    // 0x1F as a signed 5-bit value is 31, its top bit is set, and 31 - 32 gives -1.
    v &= (uint64_t{1} << bits) - 1;
    if (is_signed && (v >> (bits - 1)) != 0) {
        return static_cast<int32_t>(static_cast<int64_t>(v) - (int64_t{1} << bits));
    }
    return static_cast<int32_t>(v);
}

bool read_palette(const uint8_t* p, int64_t size, Palette* palette)
{
    if (size < 3) {
        return false;
    }
    palette->entries = read_u16be(p);
    const int32_t columns = p[2];
    // The depth bytes, one for each column, must be present before the loop below reads them.
    if (palette->entries < 1 || palette->entries > 1024 || columns < 1 || size < 3 + columns) {
        return false;
    }
    int64_t entry_bytes = 0;
    for (int32_t c = 0; c < columns; ++c) {
        // The low seven bits hold the depth less one and the top bit the sign, so 0x87 is a signed
        // column of 8 bits.
        const int32_t bits = (p[3 + c] & 0x7F) + 1;
        if (bits > kMaxPaletteDepth) {
            return false;
        }
        palette->too_deep = palette->too_deep || bits > kSamplePaletteDepth;
        palette->depth.push_back(bits);
        palette->is_signed.push_back((p[3 + c] & 0x80) != 0 ? 1 : 0);
        entry_bytes += (bits + 7) / 8;
    }
    // Covers the whole table at once, so the loops below need no checks of their own. With 256
    // entries of three 8-bit columns the box needs 3 + 3 + 768 = 774 bytes.
    if (size < 3 + columns + entry_bytes * palette->entries) {
        return false;
    }
    // Well formed, but not storable in samples. It counts as read, and apply_jp2_colour returns
    // before any lookup.
    if (palette->too_deep) {
        return true;
    }
    const uint8_t* v = p + 3 + columns;
    palette->values.reserve(static_cast<size_t>(palette->entries) * columns);
    for (int32_t e = 0; e < palette->entries; ++e) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t bytes = (palette->depth[c] + 7) / 8;
            palette->values.push_back(palette_value(v, bytes, palette->depth[c], palette->is_signed[c] == 1));
            v += bytes;
        }
    }
    return true;
}

bool read_mapping(const uint8_t* p, int64_t size, std::vector<Mapping>* mapping)
{
    // Each record takes four bytes: a two-byte component, the palette flag and the column. An
    // empty box is refused, so a mapping that was read has at least one channel.
    if (size < 4 || size % 4 != 0) {
        return false;
    }
    for (int64_t i = 0; i < size; i += 4) {
        mapping->push_back(Mapping{read_u16be(p + i), p[i + 2], p[i + 3]});
    }
    return true;
}

bool read_channels(const uint8_t* p, int64_t size, std::vector<Channel>* channels)
{
    if (size < 2) {
        return false;
    }
    const int32_t count = read_u16be(p);
    // Three definitions need 2 + 18 = 20 bytes; bytes beyond the announced count are ignored.
    if (count < 1 || size < 2 + int64_t{6} * count) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* c = p + 2 + 6 * i;
        channels->push_back(Channel{read_u16be(c), read_u16be(c + 2), read_u16be(c + 4)});
    }
    return true;
}

// The first colour specification we understand.
void read_colour(const uint8_t* p, int64_t size, ColourSpec* colour)
{
    // Once a specification with method 1 to 3 is held, later boxes change nothing. One that was
    // seen but not usable can still be replaced.
    if (size < 3 || (colour->method >= 1 && colour->method <= 3)) {
        return;
    }
    const int32_t method = p[0];
    // Method, precedence and approximation take three bytes, so the space number starts at offset
    // 3 and ends at 7; a profile is whatever follows the three bytes.
    if (method == 1 && size >= 7) {
        *colour = ColourSpec{1, read_u32be(p + 3), nullptr, 0};
    } else if ((method == 2 || method == 3) && size > 3) {
        *colour = ColourSpec{method, 0, p + 3, size - 3};
    } else if (colour->method == 0) {
        // A method 1 box too short for its space number becomes -1. That differs from 0, so the
        // caller is told that the colours were left as coded.
        colour->method = method == 1 ? -1 : method;  // seen, but not usable
    }
}

// The boxes of the JP2 header of data[0, length): 0 and *boxes (nothing for a bare
// code stream); -1 a JP2 file laid out otherwise than JP2 readers require (the
// file type box second, a header box before the code stream box, an image header
// in it, every box within its box); -6 a colour box that cannot be read.
int read_header_boxes(const uint8_t* data, int64_t length, HeaderBoxes* boxes)
{
    const int64_t stream = find_jp2_codestream(data, length);
    if (stream == 0) {
        return 0;
    }
    boxes->jp2 = true;
    Jp2Box header{};
    // A non-zero result from find_jp2_codestream means that the 12-byte signature box was
    // recognised at the start, so the second box begins at 12.
    if (stream < 0 || !read_jp2_box(data, length, 12, &header) || header.type != kFileType) {
        return -1;
    }
    // `header` doubles as the cursor: each pass reads the box that starts where the previous one
    // ended. A failed read or the code stream box ends the search.
    do {
        if (!read_jp2_box(data, length, header.end, &header) || header.type == kCodestream) {
            return -1;
        }
    } while (header.type != kJp2Header);
    Jp2Box box{};
    for (int64_t pos = header.content; pos < header.end; pos = box.end) {
        // The end of the header box stands in for the data length, so no inner box can reach past
        // it, and an inner length of 0 runs only to that end.
        if (!read_jp2_box(data, header.end, pos, &box)) {
            return -1;
        }
        const uint8_t* p = data + box.content;
        const int64_t size = box.end - box.content;
        if (box.type == kImageHeader && !boxes->has_image_header) {
            // Height and width take 8 bytes, the component count 2 and four single bytes the rest.
            if (size < 14) {
                return -1;
            }
            boxes->has_image_header = true;
            boxes->height = read_u32be(p);
            boxes->width = read_u32be(p + 4);
        } else if (box.type == kPalette && !boxes->has_palette) {
            boxes->has_palette = true;
            if (!read_palette(p, size, &boxes->palette)) {
                return -6;
            }
        } else if (box.type == kComponentMapping && !boxes->has_mapping) {
            boxes->has_mapping = true;
            if (!read_mapping(p, size, &boxes->mapping)) {
                return -6;
            }
        } else if (box.type == kChannelDefinition && !boxes->has_channels) {
            boxes->has_channels = true;
            if (!read_channels(p, size, &boxes->channels)) {
                return -6;
            }
        } else if (box.type == kColour) {
            read_colour(p, size, &boxes->colour);
        }
    }
    return boxes->has_image_header ? 0 : -1;
}

// The colour channels as cdef orders them: true and their indices, red (or grey
// or Y) first; false when the definitions contradict each other: a colour channel
// defined more than once, or colours that are not 1 to their count, each once. An
// opacity channel may be listed once for each colour it covers.
bool colour_order(const std::vector<Channel>& channels, int32_t channel_count, std::vector<int32_t>* order)
{
    // Both tables are indexed by channel number without a check, so the caller must have compared
    // every index with channel_count first.
    std::vector<int32_t> definitions(static_cast<size_t>(channel_count), 0);
    std::vector<bool> colour_channel(static_cast<size_t>(channel_count), false);
    std::vector<const Channel*> colour;
    for (const Channel& c : channels) {
        const auto i = static_cast<size_t>(c.index);
        const bool is_colour = c.type == 0 && c.colour >= 1 && c.colour != 65535;
        // The order of the definitions does not matter: a second one is refused if it names a
        // colour or if an earlier one did. Three opacity entries for one channel pass; opacity and
        // colour for the same channel do not.
        if (definitions[i]++ != 0 && (is_colour || colour_channel[i])) {
            return false;
        }
        if (is_colour) {
            colour_channel[i] = true;
            colour.push_back(&c);
        }
    }
    std::sort(colour.begin(), colour.end(), [](const Channel* a, const Channel* b) { return a->colour < b->colour; });
    order->clear();
    for (size_t i = 0; i < colour.size(); ++i) {
        // After sorting, position i must hold colour i + 1. Colours 1, 2, 2 fail at the third
        // place and 1, 3 at the second. Channels 0, 1, 2 defined as colours 3, 2, 1 give the order
        // 2, 1, 0.
        if (colour[i]->colour != static_cast<int32_t>(i) + 1) {
            return false;
        }
        order->push_back(colour[i]->index);
    }
    return true;
}

// 0 when the header boxes fit the picture decoded from the code stream; -1 an
// image header of another size; -6 a palette without its mapping or the other way
// round, a mapping to a component or palette column that does not exist, a channel
// definition beyond the channels or contradicting another.
int check_fit(const HeaderBoxes& boxes, const PlanarImage& image)
{
    if (!boxes.jp2) {
        return 0;
    }
    if (boxes.width != int64_t{image.x_end} - image.x_origin || boxes.height != int64_t{image.y_end} - image.y_origin) {
        return -1;
    }
    if (boxes.has_palette != boxes.has_mapping) {
        return -6;
    }
    // Definitions number the channels that come out of the mapping, if there is one, and the
    // decoded components otherwise.
    int32_t channel_count = image.plane_count;
    if (boxes.has_mapping) {
        const auto columns = static_cast<int32_t>(boxes.palette.depth.size());
        for (const Mapping& m : boxes.mapping) {
            if (m.component >= image.plane_count || m.through_palette > 1 ||
                (m.through_palette == 1 && m.column >= columns)) {
                return -6;
            }
        }
        channel_count = static_cast<int32_t>(boxes.mapping.size());
    }
    for (const Channel& c : boxes.channels) {
        if (c.index >= channel_count) {
            return -6;
        }
    }
    // The order itself is thrown away; this call only looks for contradictions, so that
    // apply_channels can rely on the same call succeeding.
    std::vector<int32_t> order;
    return colour_order(boxes.channels, channel_count, &order) ? 0 : -6;
}

// read_header_boxes, then check_fit against `image`.
int read_fitting_boxes(const uint8_t* data, int64_t length, const PlanarImage& image, HeaderBoxes* boxes)
{
    const int result = read_header_boxes(data, length, boxes);
    return result != 0 ? result : check_fit(*boxes, image);
}

// A new image with the area of `like` and `count` plane records, all without
// samples; null when memory runs out.
ImageOwner new_image_like(const PlanarImage& like, int32_t count)
{
    ImageOwner image(static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage))));
    if (!image) {
        return nullptr;
    }
    image->x_end = like.x_end;
    image->y_end = like.y_end;
    image->x_origin = like.x_origin;
    image->y_origin = like.y_origin;
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * static_cast<size_t>(count)));
    if (image->planes == nullptr) {
        return nullptr;
    }
    // Set only once the records exist, so an image abandoned halfway never claims planes it does
    // not have.
    image->plane_count = count;
    return image;
}

// Moves the samples of plane `from` of `source` into plane `to` of `target`.
void move_plane(PlanarImage* source, int32_t from, PlanarImage* target, int32_t to)
{
    target->planes[to] = source->planes[from];
    // Cleared so that the samples have one owner. The target plane must hold no samples yet, as
    // its pointer is overwritten.
    source->planes[from].samples = nullptr;
}

// Palette and component mapping, once check_fit has passed them: each channel is
// a component as it is, or the palette column its indices (limited to the
// entries) pick.
int apply_palette(const HeaderBoxes& boxes, ImageOwner* image)
{
    PlanarImage& in = **image;
    const Palette& palette = boxes.palette;
    const auto columns = static_cast<int32_t>(palette.depth.size());
    // How many channels draw on each component. It decides below whether samples can be moved or
    // must be copied.
    std::vector<int32_t> uses(static_cast<size_t>(in.plane_count), 0);
    for (const Mapping& m : boxes.mapping) {
        ++uses[static_cast<size_t>(m.component)];
    }
    ImageOwner out = new_image_like(in, static_cast<int32_t>(boxes.mapping.size()));
    if (!out) {
        return -2;
    }
    for (size_t i = 0; i < boxes.mapping.size(); ++i) {
        const Mapping& m = boxes.mapping[i];
        ImagePlane& source = in.planes[m.component];
        ImagePlane& target = out->planes[i];
        const size_t count = static_cast<size_t>(plane_width(in, source) * plane_height(in, source));
        // Only direct uses count down. A component used directly by two channels is copied for the
        // first and moved for the second; one that is also looked up through the palette never
        // reaches 0 and stays in place for those lookups.
        if (m.through_palette == 0 && --uses[static_cast<size_t>(m.component)] == 0) {
            move_plane(&in, m.component, out.get(), static_cast<int32_t>(i));
            continue;
        }
        // Takes over the steps, depth and sign. The samples pointer is shared only until the next
        // line replaces it, with null on failure, so the two images never own the same samples.
        target = source;
        target.samples = alloc_samples(count);
        if (target.samples == nullptr) {
            return -2;
        }
        if (m.through_palette == 0) {
            std::copy(source.samples, source.samples + count, target.samples);
            continue;
        }
        target.precision = palette.depth[static_cast<size_t>(m.column)];
        target.is_signed = palette.is_signed[static_cast<size_t>(m.column)];
        for (size_t k = 0; k < count; ++k) {
            // With 256 entries, index 300 picks entry 255 and a negative index entry 0. In a table
            // of three columns, entry 2 and column 1 then read values[7].
            const int32_t entry = std::clamp(source.samples[k], 0, palette.entries - 1);
            target.samples[k] = palette.values[static_cast<size_t>(entry) * columns + m.column];
        }
    }
    *image = std::move(out);
    return 0;
}

// Channel definitions, once check_fit has passed them: the colour channels in
// the order of their colours; the others (opacity, unspecified) are dropped.
int apply_channels(const HeaderBoxes& boxes, ImageOwner* image)
{
    PlanarImage& in = **image;
    std::vector<int32_t> order;
    // The result needs no test because check_fit has run the same ordering. That holds only after
    // apply_palette, when the plane count equals the channel count used there.
    colour_order(boxes.channels, in.plane_count, &order);
    if (order.empty()) {
        return 0;  // nothing says which channel is which colour
    }
    ImageOwner out = new_image_like(in, static_cast<int32_t>(order.size()));
    if (!out) {
        return -2;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // colour_order lets no channel appear twice, so no plane is moved twice. Planes that are
        // not named stay behind in the old image, which is replaced below.
        move_plane(&in, order[i], out.get(), static_cast<int32_t>(i));
    }
    *image = std::move(out);
    return 0;
}

// Plane `index` of `image` on the full grid (steps 1), each sample repeated over
// the pixels it covers; false when memory runs out.
bool to_full_grid(PlanarImage* image, int32_t index)
{
    ImagePlane& plane = image->planes[index];
    if (plane.x_step == 1 && plane.y_step == 1) {
        return true;
    }
    const int64_t width = int64_t{image->x_end} - image->x_origin;
    const int64_t height = int64_t{image->y_end} - image->y_origin;
    int32_t* samples = alloc_samples(static_cast<size_t>(width * height));
    // Nothing has been changed yet, so the plane keeps its old samples and steps.
    if (samples == nullptr) {
        return false;
    }
    const int64_t stride = plane_width(*image, plane);
    const int64_t first_x = ceil_div(image->x_origin, plane.x_step);
    const int64_t first_y = ceil_div(image->y_origin, plane.y_step);
    for (int64_t y = 0; y < height; ++y) {
        const int64_t sy = std::min((image->y_origin + y) / plane.y_step - first_y, plane_height(*image, plane) - 1);
        const int32_t* row = plane.samples + sy * stride;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t sx = std::min((image->x_origin + x) / plane.x_step - first_x, stride - 1);
            samples[y * width + x] = row[sx];
        }
    }
    // Every read from the old samples is done by now; the steps change together with the samples
    // because plane_width and plane_height derive the array's size from them.
    std::free(plane.samples);
    plane.samples = samples;
    plane.x_step = 1;
    plane.y_step = 1;
    return true;
}

bool planes_alike(const PlanarImage& image, int32_t count)
{
    if (image.plane_count < count) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ImagePlane& p = image.planes[i];
        // The limit of 16 bits lets samples fit the words given to the profile transform and keeps
        // the shifts by the precision within an int. Planes beyond `count` are not looked at.
        if (p.precision != image.planes[0].precision || p.is_signed != 0 || p.precision > 16) {
            return false;
        }
    }
    return true;
}

// sYCC (Y, Cb, Cr, the chroma centred on half the range) to sRGB's R, G, B.
Jp2Colour sycc_to_rgb(PlanarImage* image, int* result)
{
    // Tested before any plane is changed, so a refusal leaves the picture exactly as decoded.
    if (!planes_alike(*image, 3)) {
        return Jp2Colour::left_as_coded;
    }
    // The loop below uses one index for all three planes, so chroma with fewer samples must be
    // spread out first.
    for (int32_t i = 0; i < 3; ++i) {
        if (!to_full_grid(image, i)) {
            *result = -2;
            // The code in *result is what counts here; the caller tests it before using the
            // returned outcome.
            return Jp2Colour::as_coded;
        }
    }
    const int32_t precision = image->planes[0].precision;
    // For 8 bits, half is 128 and top 255. Y 100, Cb 128 and Cr 228 give red 100 + 140.2, rounded
    // to 240, green 100 - 71.4, rounded to 29, and blue 100.
    const double half = static_cast<double>(1 << (precision - 1));
    const int32_t top = (1 << precision) - 1;
    const auto limit = [top](double v) { return std::clamp(static_cast<int32_t>(std::lround(v)), 0, top); };
    const size_t count = static_cast<size_t>(int64_t{image->x_end - image->x_origin} * (image->y_end - image->y_origin));
    int32_t* y_or_r = image->planes[0].samples;
    int32_t* cb_or_g = image->planes[1].samples;
    int32_t* cr_or_b = image->planes[2].samples;
    for (size_t k = 0; k < count; ++k) {
        // All three samples are read before any is written, since the results replace them in the
        // same arrays.
        const double y = y_or_r[k];
        const double cb = cb_or_g[k] - half;
        const double cr = cr_or_b[k] - half;
        y_or_r[k] = limit(y + 1.402 * cr);
        cb_or_g[k] = limit(y - 0.344136 * cb - 0.714136 * cr);
        cr_or_b[k] = limit(y + 1.772 * cb);
    }
    return Jp2Colour::converted;
}

// Profile handles are void pointers that must go back to lcms2, so the owner closes them instead
// of freeing memory.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// An RGB or grey ICC input profile applied, converting to sRGB: three planes.
Jp2Colour icc_to_srgb(const ColourSpec& spec, ImageOwner* image, int* result)
{
    const Profile input(cmsOpenProfileFromMem(spec.profile, static_cast<cmsUInt32Number>(spec.profile_length)));
    if (!input) {
        return Jp2Colour::left_as_coded;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(input.get());
    // Profiles for other spaces, such as CMYK or Lab, give 0 and leave the picture as coded.
    const int32_t channels = space == cmsSigRgbData ? 3 : space == cmsSigGrayData ? 1 : 0;
    PlanarImage& in = **image;
    if (channels == 0 || !planes_alike(in, channels)) {
        return Jp2Colour::left_as_coded;
    }
    const int32_t precision = in.planes[0].precision;
    const bool bytes = precision == 8;
    const cmsUInt32Number in_type = channels == 3 ? (bytes ? TYPE_RGB_8 : TYPE_RGB_16)
                                                  : (bytes ? TYPE_GRAY_8 : TYPE_GRAY_16);
    const Profile srgb(cmsCreate_sRGBProfile());
    // The output is RGB even for a grey input, at the same word size, with the rendering intent
    // the profile's header asks for.
    cmsHTRANSFORM transform =
        srgb ? cmsCreateTransform(input.get(), in_type, srgb.get(), bytes ? TYPE_RGB_8 : TYPE_RGB_16,
                                  cmsGetHeaderRenderingIntent(input.get()), 0)
             : nullptr;
    if (transform == nullptr) {
        return Jp2Colour::left_as_coded;
    }
    // The converted channels become three and the other planes are kept: grey with one further
    // plane gives 3 + 2 - 1 = 4.
    ImageOwner out = new_image_like(in, 3 + in.plane_count - channels);
    // From here failures clear this flag instead of returning, so that every path reaches the
    // deletion of the transform.
    bool ok = out != nullptr;
    // Rows are addressed below as y * width, which needs full-grid planes. Further planes keep
    // their own steps.
    for (int32_t i = 0; ok && i < channels; ++i) {
        ok = to_full_grid(&in, i);
    }
    const int64_t width = int64_t{in.x_end} - in.x_origin;
    const int64_t height = int64_t{in.y_end} - in.y_origin;
    for (int32_t i = 0; ok && i < 3; ++i) {
        out->planes[i] = ImagePlane{1, 1, precision, 0, alloc_samples(static_cast<size_t>(width * height))};
        ok = out->planes[i].samples != nullptr;
    }
    // A row at a time through 16-bit words (bytes for 8-bit planes); deeper or
    // shallower samples are scaled to the full 16 bits and back.
    const int32_t top = (1 << precision) - 1;
    // On failure the buffers have no elements and the row loop is skipped.
    std::vector<uint16_t> row_in(ok ? static_cast<size_t>(width * channels) : 0);
    std::vector<uint16_t> row_out(ok ? static_cast<size_t>(width * 3) : 0);
    std::vector<uint8_t> bytes_in(ok && bytes ? row_in.size() : 0);
    std::vector<uint8_t> bytes_out(ok && bytes ? row_out.size() : 0);
    for (int64_t y = 0; ok && y < height; ++y) {
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t* src = in.planes[c].samples + y * width;
            for (int64_t x = 0; x < width; ++x) {
                const int64_t v = std::clamp(src[x], 0, top);
                if (bytes) {
                    bytes_in[static_cast<size_t>(x * channels + c)] = static_cast<uint8_t>(v);
                } else {
                    // Adding half the divisor rounds to nearest. For 12 bits, 2048 becomes 32776,
                    // and the inverse below turns 32776 back into 2048. The product can pass the
                    // range of int32_t, hence the 64-bit value.
                    row_in[static_cast<size_t>(x * channels + c)] = static_cast<uint16_t>((v * 65535 + top / 2) / top);
                }
            }
        }
        // The casts give both arms of each choice one pointer type. The last argument counts
        // pixels, not bytes or words.
        cmsDoTransform(transform, bytes ? static_cast<void*>(bytes_in.data()) : row_in.data(),
                       bytes ? static_cast<void*>(bytes_out.data()) : row_out.data(),
                       static_cast<cmsUInt32Number>(width));
        for (int32_t c = 0; c < 3; ++c) {
            int32_t* dst = out->planes[c].samples + y * width;
            for (int64_t x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(x * 3 + c);
                dst[x] = bytes ? bytes_out[k] : static_cast<int32_t>((int64_t{row_out[k]} * top + 32767) / 65535);
            }
        }
    }
    cmsDeleteTransform(transform);
    if (!ok) {
        *result = -2;
        return Jp2Colour::as_coded;
    }
    // The planes that were not converted follow the three new ones in their old order; after a
    // grey input, plane 1 becomes plane 3.
    for (int32_t i = channels; i < in.plane_count; ++i) {
        move_plane(&in, i, out.get(), 3 + i - channels);
    }
    *image = std::move(out);
    return Jp2Colour::converted;
}

}  // namespace

int apply_jp2_colour(const uint8_t* data, int64_t length, PlanarImage** image, Jp2Colour* colour)
{
    if (data == nullptr || image == nullptr || *image == nullptr || colour == nullptr) {
        return -1;
    }
    *colour = Jp2Colour::as_coded;
    // `work` owns the image from here on. The caller gets an image back only on the two paths that
    // return 0; after an error *image stays null.
    ImageOwner work(*image);
    *image = nullptr;
    HeaderBoxes boxes;
    int result = read_fitting_boxes(data, length, *work, &boxes);
    if (result != 0) {
        return result;
    }
    if (boxes.palette.too_deep) {
        // Entries deeper than a sample holds: the indices are written as they are.
        *colour = Jp2Colour::left_as_coded;
        *image = work.release();
        return 0;
    }
    bool changed = false;
    // The palette comes before the channel definitions because these number the channels it
    // produces.
    if (boxes.has_palette) {
        result = apply_palette(boxes, &work);
        changed = result == 0;
    }
    if (result == 0 && boxes.has_channels) {
        // apply_channels keeps the image when no colour is defined. Otherwise it builds the new
        // one while the old one still exists, so the addresses differ and show that something
        // changed.
        const PlanarImage* before = work.get();
        result = apply_channels(boxes, &work);
        changed = changed || work.get() != before;
    }
    if (result != 0) {
        return result;
    }
    // Stays as_coded for sRGB, for grey and without a colour box. At the end it is reported as
    // converted if the palette or the channel order changed the planes, while left_as_coded is
    // passed on even then.
    Jp2Colour outcome = Jp2Colour::as_coded;
    const ColourSpec& spec = boxes.colour;
    if (spec.method == 1) {
        if (spec.space == kSpaceSycc) {
            outcome = sycc_to_rgb(work.get(), &result);
        } else if (spec.space != kSpaceSrgb && spec.space != kSpaceGrey) {
            outcome = Jp2Colour::left_as_coded;
        }
    } else if (spec.method == 2 || spec.method == 3) {
        outcome = icc_to_srgb(spec, &work, &result);
    } else if (spec.method != 0) {
        // Reached by methods outside 1 to 3, including the -1 that read_colour stores.
        outcome = Jp2Colour::left_as_coded;
    }
    // A conversion that ran out of memory may have changed some planes already, so the image is
    // not handed back.
    if (result != 0) {
        return result;
    }
    *colour = outcome == Jp2Colour::as_coded && changed ? Jp2Colour::converted : outcome;
    *image = work.release();
    return 0;
}

int check_jp2_header(const uint8_t* data, int64_t length, const PlanarImage& image)
{
    HeaderBoxes boxes;
    // Runs the same tests as apply_jp2_colour but stops before the palette; the parsed boxes are
    // discarded and the image is left unchanged.
    return read_fitting_boxes(data, length, image, &boxes);
}

int read_jpeg2000_file_in_colour(FILE* file, PlanarImage** out, Jp2Colour* colour)
{
    if (out == nullptr || colour == nullptr) {
        return -1;
    }
    *out = nullptr;
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int result = read_whole_file(file, &bytes, &length);
    if (result == 0) {
        // Only a positive result counts as decoded; zero and every negative code become -1.
        result = decode_jpeg2000_file_data(bytes, length, out) > 0 ? 0 : -1;
    }
    if (result == 0) {
        // Needs the file's bytes as well as the image: the boxes are parsed from them and an ICC
        // profile is used in place, so they are freed only afterwards. *colour is set in this call
        // alone, so an earlier failure leaves the caller's value.
        result = apply_jp2_colour(bytes, length, out, colour);
    }
    std::free(bytes);
    return result;
}
