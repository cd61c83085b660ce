// PNG reading and writing: every colour type and bit depth libpng writes, interlaced
// files, transparency, damaged files, and the real convertir on PNG files.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cmath>

#include "bmp.h"
#include "png_codec.h"
#include "test_support.h"

namespace {

// Thirteen pixels also make packed rows end inside a byte: at 1 bit a row needs 13 bits, so two
// bytes with 3 bits unused.
constexpr uint32_t kWidth = 13;  // odd sizes leave some Adam7 passes partly empty
constexpr uint32_t kHeight = 7;

// One kind of PNG file to generate. `palette_alpha` matters just for the palette type; fixture_of
// ignores it for the others.
struct PngCase {
    const char* name;
    int colour_type;
    int bit_depth;
    bool interlaced;
    bool palette_alpha;
};

void PrintTo(const PngCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first fifteen rows are all the pairs of colour type and bit depth that PNG allows. The rest
// add palette transparency and interlacing, the latter with packed, 8-bit and 16-bit samples.
const PngCase kCases[] = {
    {"Grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"Grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
    {"Grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
    {"Grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"Grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
    {"Rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"Rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"Rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
    {"Rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},
    {"Palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"Palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {"Palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"Palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"Palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"InterlacedGrey2", PNG_COLOR_TYPE_GRAY, 2, true, false},
    {"InterlacedRgb8", PNG_COLOR_TYPE_RGB, 8, true, false},
    {"InterlacedRgba16", PNG_COLOR_TYPE_RGBA, 16, true, false},
    {"InterlacedPalette4", PNG_COLOR_TYPE_PALETTE, 4, true, false},
};

// Samples stored per pixel. The default covers grey and palette, where a pixel is a single grey
// value or a single index.
int channels_of(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGBA:
        return 4;
    default:
        return 1;
    }
}

// A fixture whose samples cover the depth's range, with the values around each
// 16-bit rounding boundary and, for alpha, fully clear, opaque and partial pixels.
PngFixture fixture_of(const PngCase& c)
{
    PngFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.colour_type = c.colour_type;
    f.bit_depth = c.bit_depth;
    f.interlaced = c.interlaced;
    const uint32_t top = (1u << c.bit_depth) - 1;
    const int channels = channels_of(c.colour_type);
    // These sit on both sides of a rounding step when divided by 257: 25828 / 257 = 100.498
    // becomes 100, while 25829 / 257 = 100.502 becomes 101. A reader that just drops the low byte
    // gets 100 for both.
    const uint16_t boundaries[] = {0, 65535, 128, 129, 257 * 100 + 128, 257 * 100 + 129, 257 * 254 + 128};
    uint32_t state = 7;
    for (uint32_t i = 0; i < kWidth * kHeight * channels; ++i) {
        state = state * 1103515245u + 12345u;
        // top + 1 is a power of two, so the remainder picks low bits; the shift first discards the
        // generator's weakest ones.
        uint32_t value = (state >> 8) % (top + 1);
        // One sample in five takes a boundary value. Five shares no factor with 1, 2, 3 or 4
        // channels, so these values move through all the channels, alpha included.
        if (c.bit_depth == 16 && i % 5 == 0) {
            value = boundaries[(i / 5) % 7];
        }
        // This comes last so that it overrides the values above. Pixels 0 and 2 become all 0 and
        // pixels 1 and 3 all top, which gives the alpha types fully clear and fully opaque pixels.
        if (i < static_cast<uint32_t>(channels) * 4) {
            value = i / channels % 2 == 0 ? 0 : top;  // the first pixels: all 0, all top, ...
        }
        f.samples.push_back(static_cast<uint16_t>(value));
    }
    if (c.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // The palette has an entry for each value the depth can hold, so no sample can point past
        // its end. The casts wrap modulo 256: entry 7 has red 259 - 256 = 3.
        for (uint32_t i = 0; i <= top; ++i) {
            f.palette.insert(f.palette.end(), {uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11 + 3)});
        }
        if (c.palette_alpha) {
            // Shorter than the 256-entry palette on purpose: PNG treats entries beyond the
            // transparency list as opaque.
            f.palette_alpha = {0, 255, 128, 1, 254};
        }
    }
    return f;
}

// A sample of `depth` bits as 8 bits: low depths scaled to the full range, 16 bits rounded.
int32_t eight_bits(uint32_t value, int depth)
{
    // 65535 is 255 * 257, so dividing by 257 maps the full 16-bit range onto 0 to 255.
    if (depth == 16) {
        return static_cast<int32_t>(std::lround(value / 257.0));
    }
    // The division is exact, since 255 is a multiple of 1, 3, 15 and 255: a 2-bit 2 becomes 510 /
    // 3 = 170.
    return static_cast<int32_t>(value * 255 / ((1u << depth) - 1));
}

// Blends a sample with white by its alpha, to the nearest integer. Alpha 255 returns c and alpha 0
// returns 255; c = 100 with alpha 128 gives (12800 + 32385) / 255 = 177.2, so 177.
int32_t over_white(int32_t c, int32_t a)
{
    return static_cast<int32_t>(std::lround((c * a + 255.0 * (255 - a)) / 255.0));
}

// The planes a fixture should read as, and whether any pixel is not opaque.
std::vector<std::vector<int32_t>> expected_planes(const PngFixture& f, bool* transparent)
{
    const int channels = channels_of(f.colour_type);
    const bool alpha = f.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA || f.colour_type == PNG_COLOR_TYPE_RGBA;
    const bool grey = f.colour_type == PNG_COLOR_TYPE_GRAY || f.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    std::vector<std::vector<int32_t>> planes(grey ? 1 : 3);
    *transparent = false;
    // Each step takes one pixel, turns it into 8-bit colours plus alpha, and lays it over white.
    // Grey types fill just rgba[0], which is enough because they have a single plane.
    for (size_t i = 0; i < f.samples.size(); i += channels) {
        int32_t rgba[4] = {0, 0, 0, 255};
        if (f.colour_type == PNG_COLOR_TYPE_PALETTE) {
            const uint16_t index = f.samples[i];
            for (int k = 0; k < 3; ++k) {
                rgba[k] = f.palette[3 * index + k];
            }
            // An index past the end of the alpha list is opaque, so a palette without the list
            // gives no transparency at all.
            rgba[3] = index < f.palette_alpha.size() ? f.palette_alpha[index] : 255;
        } else {
            // Alpha is the last channel of a pixel, so the colour loop stops before it.
            for (int k = 0; k < channels - (alpha ? 1 : 0); ++k) {
                rgba[k] = eight_bits(f.samples[i + k], f.bit_depth);
            }
            if (alpha) {
                rgba[3] = eight_bits(f.samples[i + channels - 1], f.bit_depth);
            }
        }
        *transparent = *transparent || rgba[3] != 255;
        for (size_t p = 0; p < planes.size(); ++p) {
            planes[p].push_back(over_white(rgba[p], rgba[3]));
        }
    }
    return planes;
}

class PngRead : public testing::TestWithParam<PngCase> {};

// Compares the reader with expected_planes, which works the values out independently from the
// fixture's samples.
TEST_P(PngRead, EveryColourTypeAndDepth)
{
    const PngFixture f = fixture_of(GetParam());
    bool transparent = false;
    const std::vector<std::vector<int32_t>> expected = expected_planes(f, &transparent);
    int code = 1;
    // Starts as the opposite of the expected answer, so a reader that leaves the flag untouched
    // fails; `code` starts at 1 for the same reason.
    bool composited = !transparent;
    const ImageOwner image = read_png_bytes(png_file(f), &code, &composited);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(composited, transparent);
    ASSERT_EQ(image->x_end, static_cast<int32_t>(kWidth));
    ASSERT_EQ(image->y_end, static_cast<int32_t>(kHeight));
    // An assertion that stops the test, because the loop below indexes the image's planes by the
    // expected count.
    ASSERT_EQ(image->plane_count, static_cast<int32_t>(expected.size()));
    for (size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(samples(*image, static_cast<int>(p)), expected[p]) << "plane " << p;
        // Whatever the depth of the file, the planes come out as 8-bit samples.
        EXPECT_EQ(image->planes[p].precision, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PngRead, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PngCase>& info) { return info.param.name; });

// The fixtures' alpha cases really do hold both transparency and the 16-bit
// rounding boundaries, so the table above tests what it claims.
TEST(PngRead, FixturesHoldTheHardValues)
{
    bool transparent = false;
    // Called for its flag alone; the planes are not needed.
    expected_planes(fixture_of({"", PNG_COLOR_TYPE_RGBA, 16, false, false}), &transparent);
    EXPECT_TRUE(transparent);
    const PngFixture grey16 = fixture_of({"", PNG_COLOR_TYPE_GRAY, 16, false, false});
    int32_t near_boundary = 0;
    for (const uint16_t v : grey16.samples) {
        // The comparison adds 1 or 0. Of the 91 grey samples, those at 20, 25, 55, 60 and 90 are
        // set to one of these two values, so the minimum of 2 asked below is met whatever the
        // noise holds.
        near_boundary += v == 257 * 100 + 128 || v == 257 * 100 + 129;
    }
    EXPECT_GE(near_boundary, 2);
}

// The IHDR fields a writer chose: bit depth and colour type.
std::pair<int, int> depth_and_type(const std::string& png)
{
    // The 8-byte signature and the chunk's 4-byte length and 4-byte type come first, then width at
    // 16 and height at 20, which puts the depth at 24 and the colour type at 25. at() throws if
    // the file is too short.
    return {static_cast<uint8_t>(png.at(24)), static_cast<uint8_t>(png.at(25))};
}

TEST(PngWrite, EightBitGreyOrRgbThatReadsBackTheSame)
{
    // One plane must be written as grey and three as RGB, and reading the file back must give the
    // same samples.
    for (const int32_t planes : {1, 3}) {
        const ImageOwner image = pattern_image(37, 11, planes);
        int code = 1;
        const std::string png = written_bytes(write_png, *image, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(depth_and_type(png),
                  std::make_pair(8, planes == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB));
        // Offset 28 is the last byte of the IHDR data, the interlace method; 0 means none.
        EXPECT_EQ(png.at(28), 0) << "not interlaced";
        bool composited = true;
        const ImageOwner back = read_png_bytes(png, &code, &composited);
        ASSERT_EQ(code, 0);
        EXPECT_FALSE(composited);
        ASSERT_EQ(back->plane_count, planes);
        for (int p = 0; p < planes; ++p) {
            EXPECT_EQ(samples(*back, p), samples(*image, p)) << "plane " << p;
        }
    }
}

TEST(PngWrite, FailedWriteGivesMinusOne)
{
    const ImageOwner image = pattern_image(3, 2, 3);
    // Writing to a stream opened for reading fails at once, so the error path is reached without
    // filling a disk.
    FILE* read_only = std::fopen("/dev/null", "rb");
    EXPECT_EQ(write_png(read_only, image.get()), -1);
    std::fclose(read_only);
}

// A chunk's CRC recomputed after its bytes were changed.
void mend_crc(std::string& png, size_t chunk_at)
{
    // Chunk lengths are big-endian. Going through uint8_t keeps bytes of 128 and above from being
    // sign-extended where char is signed.
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[chunk_at]) << 24 |
                                                  static_cast<uint8_t>(png[chunk_at + 1]) << 16 |
                                                  static_cast<uint8_t>(png[chunk_at + 2]) << 8 |
                                                  static_cast<uint8_t>(png[chunk_at + 3]));
    // A chunk's CRC covers its type and data but not its length field, hence the start 4 bytes in
    // and the 4 bytes added to the length.
    const auto* type_and_data = reinterpret_cast<const Bytef*>(png.data() + chunk_at + 4);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, type_and_data, length + 4));
    for (int i = 0; i < 4; ++i) {
        // The CRC follows the data, most significant byte first. For an IHDR at 8 with 13 bytes of
        // data it lies at 29 to 32.
        png[chunk_at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
}

// Takes the file by value, so the caller's bytes stay as they were, and overwrites the big-endian
// width at 16 and height at 20.
std::string with_size(std::string png, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // Without a matching CRC the reader could refuse the header as damaged before it ever looked
    // at the size.
    mend_crc(png, 8);
    return png;
}

TEST(PngRead, DamagedFilesAreRefused)
{
    const std::string good = png_file(fixture_of({"", PNG_COLOR_TYPE_RGB, 8, false, false}));
    std::string bad_crc = good;
    // From the end, IEND takes 12 bytes and the preceding chunk's CRC 4, so 20 back falls in that
    // chunk's last data bytes. The CRC is deliberately not mended.
    bad_crc[good.size() - 20] ^= 1;  // in the compressed data
    // Damaged files give -1 and sizes that are too large -2. 12336 x 12336 is refused with well
    // under half the pixels of 20001 x 20000. The largest size tests the arithmetic: (2^31 - 1)
    // squared still fits in signed 64 bits, but three bytes per pixel no longer do.
    const struct {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {
        {"Empty", "", -1},
        {"Bitmap", bmp_file(1, 1, 24, {1, 2, 3}), -1},
        {"SignatureOnly", good.substr(0, 8), -1},
        {"CutInHeader", good.substr(0, 20), -1},
        {"CutInData", good.substr(0, good.size() - 30), -1},
        {"CutBeforeTheEnd", good.substr(0, good.size() - 12), -1},
        {"DataDamaged", bad_crc, -1},
        {"ZeroWidth", with_size(good, 0, kHeight), -1},
        {"AboveMaximumPixels", with_size(good, 20001, 20000), -2},
        {"BeyondWhatItsLengthAllows", with_size(good, 12336, 12336), -2},
        {"LargestSizesOfTheFormat", with_size(good, 0x7fffffff, 0x7fffffff), -2},
    };
    for (const auto& c : cases) {
        int code = 1;
        const ImageOwner image = read_png_bytes(c.bytes, &code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(image, nullptr) << c.name;
    }
    PlanarImage* image = nullptr;
    // A null file is reported as an error code, with the optional flag pointer null as well.
    EXPECT_EQ(read_png(nullptr, &image, nullptr), -1);
}

// The real program: PNG in and out by extension in any case, the line about
// transparency, and a damaged file refused with nothing written.
TEST(ConvertirPng, BitmapToPngAndBackIsExact)
{
    TempDir dir;
    // Both rounds share the folder, so the second one also overwrites the files left by the first.
    for (const int32_t planes : {1, 3}) {
        const ImageOwner image = pattern_image(29, 17, planes);
        int code = 1;
        write_file(dir.file("in.bmp"), written_bytes(write_bmp, *image, &code));
        const RunResult to_png = run_convertir(dir.path(), {"-i", "in.bmp", "-o", "mid.PNG"});
        ASSERT_EQ(to_png.status, 0) << to_png.err;
        EXPECT_EQ(to_png.out + to_png.err, "");
        EXPECT_EQ(depth_and_type(read_file(dir.file("mid.PNG"))).second,
                  planes == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB);
        const RunResult back = run_convertir(dir.path(), {"-i", "mid.PNG", "-o", "out.bmp"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out + back.err, "");
        // Equal bytes, not just equal pixels: the grey picture must come back as the same kind of
        // bitmap it started as.
        EXPECT_EQ(read_file(dir.file("out.bmp")), read_file(dir.file("in.bmp")));
    }
}

TEST(ConvertirPng, TransparencyIsLaidOverWhiteWithOneLine)
{
    TempDir dir;
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colour_type = PNG_COLOR_TYPE_RGBA;
    // Two RGBA pixels: an opaque one, and one with colour 0, 100, 200 that is fully clear.
    f.samples = {10, 20, 30, 255, 0, 100, 200, 0};
    write_file(dir.file("clear.png"), png_file(f));
    // Index 7 is the second pixel's alpha, so the two files differ in that value alone.
    f.samples[7] = 255;
    write_file(dir.file("opaque.png"), png_file(f));

    const RunResult clear = run_convertir(dir.path(), {"-i", "clear.png", "-o", "clear.bmp"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(clear.out, "");
    EXPECT_EQ(clear.err, "clear.png: transparent pixels are laid over white\n");
    // BMP stores blue first, so 10, 20, 30 appears as 30, 20, 10. The clear pixel turns white and
    // its hidden colour must not show.
    EXPECT_EQ(read_file(dir.file("clear.bmp")), bmp_file(2, 1, 24, {30, 20, 10, 255, 255, 255}));

    const RunResult opaque = run_convertir(dir.path(), {"-i", "opaque.png", "-o", "opaque.bmp"});
    EXPECT_EQ(opaque.status, 0);
    EXPECT_EQ(opaque.out + opaque.err, "");
    // With alpha 255 the second pixel keeps its colour, and no message is printed.
    EXPECT_EQ(read_file(dir.file("opaque.bmp")), bmp_file(2, 1, 24, {30, 20, 10, 200, 100, 0}));
}

TEST(ConvertirPng, TruncatedFileRefusedAndNothingWritten)
{
    TempDir dir;
    const std::string good = png_file(fixture_of({"", PNG_COLOR_TYPE_RGB, 8, true, false}));
    write_file(dir.file("cut.png"), good.substr(0, good.size() / 2));
    write_file(dir.file("kept.bmp"), "old");
    // Covers a new bitmap, an existing one that must survive, and a PNG target, so neither writer
    // may leave anything behind.
    for (const char* target : {"new.bmp", "kept.bmp", "new.png"}) {
        const RunResult run = run_convertir(dir.path(), {"-i", "cut.png", "-o", target});
        EXPECT_EQ(run.status, 1) << target;
        // The text is matched exactly as the program prints it, spelling included and with no
        // newline, on standard output.
        EXPECT_EQ(run.out, "error -1 occured") << target;
        EXPECT_EQ(run.err, "") << target;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cut.png", "kept.bmp"}));
    EXPECT_EQ(read_file(dir.file("kept.bmp")), "old");
}

}  // namespace
