// The colour boxes of JP2 files, applied by the real jasper: the conformance files
// against OpenJPEG's own decoder, and small files made here for each box.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

#include "jpeg2000.h"
#include "jpeg2000_test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void put32(Bytes& b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v);
}

Bytes box(const char* type, const Bytes& contents)
{
    Bytes b;
    put32(b, static_cast<uint32_t>(8 + contents.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), contents.begin(), contents.end());
    return b;
}

Bytes enumerated_colour(uint32_t space)
{
    Bytes c = {1, 0, 0};
    put32(c, space);
    return box("colr", c);
}

Bytes icc_colour(const Bytes& profile)
{
    Bytes c = {2, 0, 0};
    c.insert(c.end(), profile.begin(), profile.end());
    return box("colr", c);
}

// palette: entries of `columns` 8-bit values.
Bytes palette_box(const std::vector<std::vector<uint8_t>>& entries)
{
    const auto columns = static_cast<uint8_t>(entries[0].size());
    Bytes c;
    put16(c, static_cast<uint32_t>(entries.size()));
    c.push_back(columns);
    c.insert(c.end(), columns, 7);  // 8 bits, unsigned
    for (const auto& entry : entries) {
        c.insert(c.end(), entry.begin(), entry.end());
    }
    return box("pclr", c);
}

struct Map {
    uint16_t component;
    uint8_t through_palette;
    uint8_t column;
};

Bytes mapping_box(const std::vector<Map>& maps)
{
    Bytes c;
    for (const Map& m : maps) {
        put16(c, m.component);
        c.push_back(m.through_palette);
        c.push_back(m.column);
    }
    return box("cmap", c);
}

struct Def {
    uint16_t channel, type, colour;
};

Bytes channels_box(const std::vector<Def>& defs)
{
    Bytes c;
    put16(c, static_cast<uint32_t>(defs.size()));
    for (const Def& d : defs) {
        put16(c, d.channel);
        put16(c, d.type);
        put16(c, d.colour);
    }
    return box("cdef", c);
}

// A JP2 file around the lossless code stream of `image`, whose header holds the
// image header and then `boxes`.
Bytes jp2_file(const PlanarImage& image, const std::vector<Bytes>& boxes)
{
    uint8_t* stream = nullptr;
    const int64_t length = encode_jpeg2000_lossless(&image, 6, 1, &stream);
    EXPECT_GT(length, 0);
    Bytes ihdr;
    put32(ihdr, static_cast<uint32_t>(image.y_end));
    put32(ihdr, static_cast<uint32_t>(image.x_end));
    put16(ihdr, static_cast<uint32_t>(image.plane_count));
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(image.planes[0].precision - 1), 7, 0, 0});
    Bytes header = box("ihdr", ihdr);
    for (const Bytes& b : boxes) {
        header.insert(header.end(), b.begin(), b.end());
    }
    Bytes file = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const Bytes parts[] = {box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}), box("jp2h", header),
                           box("jp2c", Bytes(stream, stream + length))};
    std::free(stream);
    for (const Bytes& part : parts) {
        file.insert(file.end(), part.begin(), part.end());
    }
    return file;
}

// jasper's bitmap of `file`, written into `dir`; null when jasper fails.
ImageOwner jasper_bitmap(const TempDir& dir, const Bytes& file, RunResult* run = nullptr)
{
    write_file(dir.path() / "in.jp2", file.data(), file.size());
    fs::remove(dir.path() / "out.bmp");
    const RunResult result = run_program(JASPER_PATH, {"-f", "in.jp2", "-F", "out.bmp", "-T", "bmp"}, dir.path());
    if (run != nullptr) {
        *run = result;
    }
    return result.status == 0 ? read_bitmap(dir.path() / "out.bmp") : nullptr;
}

int32_t at(const PlanarImage& image, int32_t plane, int32_t x, int32_t y)
{
    return image.planes[plane].samples[static_cast<size_t>(y) * image.x_end + x];
}

// Three samples per pixel, planes red, green, blue.
std::vector<int32_t> rgb(const PlanarImage& image, int32_t x, int32_t y)
{
    return {at(image, 0, x, y), at(image, 1, x, y), at(image, 2, x, y)};
}

}  // namespace

// The 8-bit conformance files, one per kind of colour box, as OpenJPEG's decoder
// shows them (it applies the boxes, ICC profiles through LittleCMS): within the
// conformance tolerance of peak error 4 and mean squared error 1 in every channel.
class JasperColourConformance : public testing::TestWithParam<const char*> {};

TEST_P(JasperColourConformance, AgreesWithTheReferenceDecoder)
{
    const fs::path file = corpus_path(std::string("jpeg2000/conformance/") + GetParam());
    if (file.empty() || !fs::exists(file) || !have_reference_decoder()) {
        GTEST_SKIP() << "needs the corpus and opj_decompress";
    }
    TempDir dir;
    RunResult run;
    const ImageOwner ours = jasper_bitmap(dir, read_file(file), &run);
    ASSERT_NE(ours, nullptr) << run.err;
    EXPECT_EQ(run.err, "");
    const ImageOwner theirs = reference_decode(file, dir.path());
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(ours->plane_count, theirs->plane_count);
    ASSERT_EQ(ours->x_end, theirs->x_end);
    ASSERT_EQ(ours->y_end, theirs->y_end);
    const size_t count = static_cast<size_t>(ours->x_end) * ours->y_end;
    for (int32_t c = 0; c < ours->plane_count; ++c) {
        int32_t peak = 0;
        double squares = 0;
        for (size_t k = 0; k < count; ++k) {
            const int32_t d = std::abs(ours->planes[c].samples[k] - theirs->planes[c].samples[k]);
            peak = std::max(peak, d);
            squares += double(d) * d;
        }
        EXPECT_LE(peak, 4) << "plane " << c;
        EXPECT_LE(squares / double(count), 1.0) << "plane " << c;
    }
}

// file1 sRGB, file2 sYCC with channels in reverse order, file3 sYCC with 4:2:0
// chroma, file4 grey, file5 an RGB ICC profile, file8 a grey ICC profile, file9 a
// palette.
INSTANTIATE_TEST_SUITE_P(Files, JasperColourConformance,
                         testing::Values("file1.jp2", "file2.jp2", "file3.jp2", "file4.jp2", "file5.jp2",
                                         "file8.jp2", "file9.jp2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 5);
                         });

// Indices through the palette, an index beyond the last entry taking the last.
TEST(JasperColour, PaletteIndicesBecomeTheirColours)
{
    const ImageOwner indices = make_image(4, 2, 1, 8, [](int32_t, int32_t x, int32_t y) { return x + 4 * y; });
    const Bytes file = jp2_file(*indices, {palette_box({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}}),
                                           mapping_box({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}), enumerated_colour(16)});
    TempDir dir;
    const ImageOwner out = jasper_bitmap(dir, file);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->plane_count, 3);
    EXPECT_EQ(rgb(*out, 0, 0), (std::vector<int32_t>{255, 0, 0}));
    EXPECT_EQ(rgb(*out, 1, 0), (std::vector<int32_t>{0, 255, 0}));
    EXPECT_EQ(rgb(*out, 2, 0), (std::vector<int32_t>{0, 0, 255}));
    EXPECT_EQ(rgb(*out, 3, 0), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(rgb(*out, 3, 1), (std::vector<int32_t>{10, 20, 30}));
}

// Channel definitions put the colours in order and drop an opacity channel.
TEST(JasperColour, ChannelDefinitionsOrderTheColours)
{
    const ImageOwner planes = make_image(3, 3, 4, 8, [](int32_t c, int32_t, int32_t) { return 10 * (c + 1); });
    const Bytes file = jp2_file(*planes, {enumerated_colour(16),
                                          channels_box({{0, 1, 0}, {1, 0, 3}, {2, 0, 1}, {3, 0, 2}})});
    TempDir dir;
    const ImageOwner out = jasper_bitmap(dir, file);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->plane_count, 3);
    EXPECT_EQ(rgb(*out, 1, 1), (std::vector<int32_t>{30, 40, 20}));
}

// sYCC to RGB (IEC 61966-2-1: R = Y + 1.402 Cr, G = Y - 0.344136 Cb - 0.714136 Cr,
// B = Y + 1.772 Cb, chroma centred on 128), with 4:2:0 chroma repeated over the
// 2 x 2 pixels each sample covers.
TEST(JasperColour, SyccBecomesRgbWithSubsampledChroma)
{
    ImageOwner ycc = make_image(4, 4, 3, 8, [](int32_t c, int32_t x, int32_t y) {
        if (c == 0) {
            return 100;
        }
        const bool left = x < 2, top = y < 2;
        return c == 1 ? (left ? 178 : 128) : (top ? 88 : 128);
    });
    // The chroma planes of the code stream hold one sample per 2 x 2 pixels.
    for (int32_t c = 1; c < 3; ++c) {
        ImagePlane& p = ycc->planes[c];
        const int32_t kept[4] = {p.samples[0], p.samples[2], p.samples[8], p.samples[10]};
        std::copy(kept, kept + 4, p.samples);
        p.x_step = 2;
        p.y_step = 2;
    }
    const Bytes file = jp2_file(*ycc, {enumerated_colour(18)});
    TempDir dir;
    const ImageOwner out = jasper_bitmap(dir, file);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->plane_count, 3);
    // Cb +50, Cr -40 in the top left quarter: 100 - 56.08, 100 - 17.21 + 28.57, 100 + 88.6.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {0, 1}}) {
        EXPECT_EQ(rgb(*out, x, y), (std::vector<int32_t>{44, 111, 189})) << x << "," << y;
    }
    EXPECT_EQ(rgb(*out, 3, 0), (std::vector<int32_t>{44, 129, 100}));   // Cr -40 only
    EXPECT_EQ(rgb(*out, 0, 3), (std::vector<int32_t>{100, 83, 189}));   // Cb +50 only
    EXPECT_EQ(rgb(*out, 3, 3), (std::vector<int32_t>{100, 100, 100}));  // neutral
}

// A grey ICC profile with a linear tone curve: its samples are light itself, so
// sRGB shows them brighter (0.5 of the light is 188 in sRGB), in three planes.
TEST(JasperColour, IccProfileIsConvertedToSrgb)
{
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(grey, nullptr, &size));
    Bytes profile(size);
    ASSERT_TRUE(cmsSaveProfileToMem(grey, profile.data(), &size));
    cmsCloseProfile(grey);
    cmsFreeToneCurve(linear);

    const int32_t levels[3] = {0, 128, 255};
    const ImageOwner image = make_image(3, 1, 1, 8, [&](int32_t, int32_t x, int32_t) { return levels[x]; });
    TempDir dir;
    const ImageOwner out = jasper_bitmap(dir, jp2_file(*image, {icc_colour(profile)}));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->plane_count, 3);
    const int32_t expected[3] = {0, 188, 255};
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(at(*out, c, x, 0), expected[x], 1) << "x " << x << " plane " << c;
        }
    }
}

// A colour space we do not convert (CIELab here) is said on standard error, and
// the samples are written as coded.
TEST(JasperColour, UnconvertedSpaceIsReported)
{
    const ImageOwner image = make_photo(8, 8, 3);
    TempDir dir;
    RunResult run;
    const ImageOwner out = jasper_bitmap(dir, jp2_file(*image, {enumerated_colour(14)}), &run);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(run.err, "jasper: in.jp2: its colour space is not converted; the samples are written as coded\n");
    EXPECT_TRUE(same_pixels(*out, *image));
}

// Boxes the format allows, however rare: an opacity channel listed once for each
// colour it covers (OpenJPEG decodes such a file too), and palette entries deeper
// than a sample holds, whose indices are kept and said to be.
TEST(JasperColour, UnusualButValidBoxesAreAccepted)
{
    TempDir dir;
    const ImageOwner rgba = make_image(3, 3, 4, 8, [](int32_t c, int32_t, int32_t) { return 10 * (c + 1); });
    const Bytes opacity = jp2_file(*rgba, {enumerated_colour(16), channels_box({{0, 0, 1}, {1, 0, 2}, {2, 0, 3},
                                                                                  {3, 1, 1}, {3, 1, 2}, {3, 1, 3}})});
    RunResult run;
    const ImageOwner out = jasper_bitmap(dir, opacity, &run);
    ASSERT_NE(out, nullptr) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(rgb(*out, 1, 1), (std::vector<int32_t>{10, 20, 30}));
    if (have_reference_decoder()) {
        EXPECT_TRUE(reference_decodes(dir.path() / "in.jp2", dir.path()));
    }

    const ImageOwner indices = make_image(4, 2, 1, 8, [](int32_t, int32_t x, int32_t) { return x % 2; });
    Bytes deep = {0, 2, 3, 0x20, 0x20, 0x20};  // two entries of three 33-bit columns, 5 bytes each
    deep.insert(deep.end(), 30, 0x11);
    const ImageOwner kept =
        jasper_bitmap(dir, jp2_file(*indices, {box("pclr", deep), mapping_box({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}})}), &run);
    ASSERT_NE(kept, nullptr) << run.err;
    EXPECT_EQ(run.err, "jasper: in.jp2: its colour space is not converted; the samples are written as coded\n");
    EXPECT_TRUE(same_pixels(*kept, *indices));
}

// A JP2 file laid out otherwise than JP2 readers require, or whose image header
// contradicts its code stream, is damaged: convertir and jasper refuse it with
// their reader's message and write nothing, as OpenJPEG's decoder refuses it.
TEST(Jp2Header, DamagedHeadersAreRefusedByBothPrograms)
{
    const ImageOwner image = make_photo(5, 4, 3);
    const Bytes good = jp2_file(*image, {enumerated_colour(16)});
    // Signature 0..11, file type 12..31, header 32..76 (image header 40..61: height
    // at 48, width at 52; colour 62..76), code stream box from 77.
    const auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes damaged = good;
        std::copy(bytes.begin(), bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(at));
        return damaged;
    };
    Bytes header_last(good.begin(), good.begin() + 32);
    header_last.insert(header_last.end(), good.begin() + 77, good.end());
    header_last.insert(header_last.end(), good.begin() + 32, good.begin() + 77);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"NoFileTypeBox", with(16, {'f', 'r', 'e', 'e'})},
        {"NoHeaderBox", with(36, {'f', 'r', 'e', 'e'})},
        {"NoImageHeader", with(44, {'f', 'r', 'e', 'e'})},
        {"ImageHeaderOfAnotherWidth", with(55, {6})},
        {"ImageHeaderOfAnotherHeight", with(51, {3})},
        {"BoxBeyondItsHeaderBox", with(65, {16})},
        {"HeaderBoxAfterTheCodeStream", header_last},
    };
    TempDir dir;
    ASSERT_NE(jasper_bitmap(dir, good), nullptr);
    ASSERT_EQ(run_program(CONVERTIR_PATH, {"-i", "in.jp2", "-o", "out.bmp"}, dir.path()).status, 0);
    ASSERT_TRUE(!have_reference_decoder() || reference_decodes(dir.path() / "in.jp2", dir.path()));
    for (const auto& c : cases) {
        RunResult run;
        EXPECT_EQ(jasper_bitmap(dir, c.file, &run), nullptr) << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, "jasper: cannot read in.jp2: the file is damaged or cut short (error -1)\n") << c.name;
        fs::remove(dir.path() / "out.bmp");
        run = run_program(CONVERTIR_PATH, {"-i", "in.jp2", "-o", "out.bmp"}, dir.path());
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out + run.err, "error -1 occured") << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "out.bmp")) << c.name;
        if (have_reference_decoder()) {
            EXPECT_FALSE(reference_decodes(dir.path() / "in.jp2", dir.path())) << c.name;
        }
    }
}

struct DamagedCase {
    const char* name;
    int32_t planes;
    std::vector<Bytes> boxes;
};

const DamagedCase kDamaged[] = {
    {"PaletteWithoutMapping", 1, {palette_box({{1, 2, 3}}), enumerated_colour(16)}},
    {"MappingWithoutPalette", 1, {mapping_box({{0, 1, 0}}), enumerated_colour(16)}},
    {"MappingToAMissingComponent", 1, {palette_box({{1, 2, 3}}), mapping_box({{0, 1, 0}, {1, 0, 0}, {0, 1, 2}})}},
    {"MappingToAMissingColumn", 1, {palette_box({{1, 2, 3}}), mapping_box({{0, 1, 0}, {0, 1, 1}, {0, 1, 3}})}},
    {"ChannelDefinedTwice", 3, {channels_box({{0, 0, 1}, {1, 0, 2}, {1, 0, 3}})}},
    {"ColourDefinedTwice", 3, {channels_box({{0, 0, 1}, {1, 0, 1}, {2, 0, 3}})}},
    {"ChannelBeyondTheImage", 3, {channels_box({{0, 0, 1}, {1, 0, 2}, {3, 0, 3}})}},
    {"PaletteCutShort", 1, {box("pclr", {0, 4, 3, 7, 7, 7, 1, 2, 3}), mapping_box({{0, 1, 0}})}},
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class JasperColourDamaged : public testing::TestWithParam<DamagedCase> {};

// Colour boxes that cannot be applied fail the run: a picture in the wrong
// colours is never written as a success. convertir, which leaves the colours as
// coded, refuses such a file as damaged all the same.
TEST_P(JasperColourDamaged, FailsWithAMessageAndNoOutput)
{
    const DamagedCase& c = GetParam();
    const ImageOwner image = make_photo(5, 4, c.planes);
    TempDir dir;
    RunResult run;
    EXPECT_EQ(jasper_bitmap(dir, jp2_file(*image, c.boxes), &run), nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "jasper: cannot read in.jp2: its colour boxes are damaged or do not fit its code stream (error -6)\n");
    run = run_program(CONVERTIR_PATH, {"-i", "in.jp2", "-o", "out.j2k"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out + run.err, "error -1 occured");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"in.jp2"});
}

INSTANTIATE_TEST_SUITE_P(Cases, JasperColourDamaged, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });
