// Bitmap reading and writing: round trips, the layouts other programs write, refused
// files and refused images.
#include <gtest/gtest.h>

#include <cstdio>

#include "bmp.h"
#include "jpeg_codec.h"
#include "png_codec.h"
#include "simple_image.h"
#include "test_support.h"

namespace {

std::string write_bmp_bytes(const PlanarImage& image, int* code)
{
    return written_bytes(write_bmp, image, code);
}

// Reads a little-endian number from its highest byte down: 54, 0, 0, 0 gives 54. The cast to
// uint8_t matters where char is signed, because a byte of 0x80 or more would otherwise spread its
// sign over the upper bits.
uint32_t le32_at(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    }
    return value;
}

// A grey ramp with one coloured entry, index 7. That single entry is enough for an image using it
// to come back as three planes instead of one.
std::vector<uint8_t> palette_with_colour()
{
    std::vector<uint8_t> palette = grey_palette();
    palette[4 * 7 + 0] = 10;  // blue
    palette[4 * 7 + 1] = 20;  // green
    palette[4 * 7 + 2] = 30;  // red
    return palette;
}

// One bitmap to read and the exact bytes expected when the image is written again. The expected
// bytes come from bmp_file in every case, whatever layout was read, so longer headers, gaps and
// unusual palettes are not expected to survive the trip.
struct RoundTripCase {
    const char* name;
    std::string file;
    std::vector<std::vector<int32_t>> planes;  // expected samples, top row first
    std::string written;                       // what writing the image back gives
};

// GoogleTest finds this overload by argument type and prints the short name instead of dumping the
// bytes of the whole case.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first palette is taken by value, so appending to it leaves the caller's own vector as it
// was.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<RoundTripCase> round_trip_cases()
{
    // A width of 5 makes row padding matter: 5 bytes are padded to 8 in a grey row, and 15 bytes
    // to 16 in a colour row.
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 250, 251, 252, 253, 254};  // 5 x 2
    const std::vector<uint8_t> colour_pixels = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    // Bitmaps store blue, green, red, so the red plane comes first here and takes every third byte
    // from the third on: 2, 5, 8 and so forth.
    const std::vector<std::vector<int32_t>> colour_planes = {{2, 5, 8, 11, 14, 17, 20, 23, 26, 29},
                                                             {1, 4, 7, 10, 13, 16, 19, 22, 25, 28},
                                                             {0, 3, 6, 9, 12, 15, 18, 21, 24, 27}};
    // Three palette entries blue, green, red, 0: red, green, a grey.
    const std::vector<uint8_t> three_colours = {0, 0, 200, 0, 0, 150, 0, 0, 90, 90, 90, 0};
    // 16 grey levels 255, 238, ..., 0.
    std::vector<uint8_t> sixteen_greys;
    for (int i = 0; i < 16; ++i) {
        // 17 x 15 is 255, so the ramp ends at exactly 0. Index 1 gives 238, index 14 gives 17 and
        // index 15 gives 0, the levels the short palette case expects.
        const auto level = static_cast<uint8_t>(255 - 17 * i);
        sixteen_greys.insert(sixteen_greys.end(), {level, level, level, 0});
    }
    // 300 entries: the reversed grey ramp, then 44 red entries no index can reach.
    std::vector<uint8_t> oversized = reversed_grey_palette();
    // A reader that took these entries into account when deciding between grey and colour would
    // return three planes; the case that uses them expects one.
    for (int i = 0; i < 44; ++i) {
        oversized.insert(oversized.end(), {0, 0, 255, 0});
    }
    // Where a palette holds only greys the expected result is one plane of levels, not of indices:
    // with the reversed ramp, index 0 reads as 255 and index 250 as 5. With three palette entries,
    // index 2 is the last valid one, so 3 and 255 read as black, and black is then written out as
    // ordinary colour pixels.
    return {
        {"GreyFiveWide", bmp_file(5, 2, 8, indices, grey_palette()),
         {{0, 1, 2, 3, 4, 250, 251, 252, 253, 254}},
         bmp_file(5, 2, 8, indices, grey_palette())},
        {"ReversedGreyPaletteGivesLevels", bmp_file(5, 2, 8, indices, reversed_grey_palette()),
         {{255, 254, 253, 252, 251, 5, 4, 3, 2, 1}},
         bmp_file(5, 2, 8, {255, 254, 253, 252, 251, 5, 4, 3, 2, 1}, grey_palette())},
        {"ColouredPaletteGivesThreePlanes", bmp_file(3, 1, 8, {7, 0, 200}, palette_with_colour()),
         {{30, 0, 200}, {20, 0, 200}, {10, 0, 200}},
         bmp_file(3, 1, 24, {10, 20, 30, 0, 0, 0, 200, 200, 200})},
        {"ColourOneWide", bmp_file(1, 3, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {{3, 6, 9}, {2, 5, 8}, {1, 4, 7}},
         bmp_file(1, 3, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"ColourFiveWide", bmp_file(5, 2, 24, colour_pixels), colour_planes, bmp_file(5, 2, 24, colour_pixels)},
        // What ImageMagick and image editors write: a 124-byte version 5 header, pixels at 138.
        {"VersionFiveHeader", bmp_file_laid_out(5, 2, 24, colour_pixels, {}, {124}), colour_planes,
         bmp_file(5, 2, 24, colour_pixels)},
        {"VersionFourHeaderThreeColours", bmp_file_laid_out(3, 1, 8, {0, 1, 2}, three_colours, {108}),
         {{200, 0, 90}, {0, 150, 90}, {0, 0, 90}},
         bmp_file(3, 1, 24, {0, 0, 200, 0, 150, 0, 90, 90, 90})},
        {"ShortGreyPaletteAndAGapBeforeThePixels", bmp_file_laid_out(5, 1, 8, {0, 1, 2, 14, 15}, sixteen_greys, {40, 6}),
         {{255, 238, 221, 17, 0}},
         bmp_file(5, 1, 8, {255, 238, 221, 17, 0}, grey_palette())},
        {"IndexPastTheColourCountIsBlack", bmp_file_laid_out(3, 1, 8, {2, 3, 255}, three_colours, {56}),
         {{90, 0, 0}, {90, 0, 0}, {90, 0, 0}},
         bmp_file(3, 1, 24, {90, 90, 90, 0, 0, 0, 0, 0, 0})},
        {"ColourCountZeroMeans256", bmp_file_laid_out(5, 2, 8, indices, reversed_grey_palette(), {124, 0, true}),
         {{255, 254, 253, 252, 251, 5, 4, 3, 2, 1}},
         bmp_file(5, 2, 8, {255, 254, 253, 252, 251, 5, 4, 3, 2, 1}, grey_palette())},
        {"EntriesBeyond256Unused", bmp_file_laid_out(5, 2, 8, indices, oversized, {40}),
         {{255, 254, 253, 252, 251, 5, 4, 3, 2, 1}},
         bmp_file(5, 2, 8, {255, 254, 253, 252, 251, 5, 4, 3, 2, 1}, grey_palette())},
        {"ColourWithAnUnusedPalette", bmp_file_laid_out(5, 2, 24, colour_pixels, concat(sixteen_greys, three_colours), {40}),
         colour_planes, bmp_file(5, 2, 24, colour_pixels)},
    };
}

class BitmapRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Reads the file, compares each plane, then writes the image and compares the bytes, so one case
// covers both directions.
TEST_P(BitmapRoundTrip, ReadsPlanesAndWritesBack)
{
    const RoundTripCase& c = GetParam();
    // 1 is no code that any case expects, so a reader that leaves the variable alone fails the
    // assertion below.
    int code = 1;
    const ImageOwner image = read_bmp_bytes(c.file, &code);
    // An assertion, not an expectation: a refused file gives no image, and the next lines
    // dereference it.
    ASSERT_EQ(code, 0);
    ASSERT_EQ(image->plane_count, static_cast<int32_t>(c.planes.size()));
    for (size_t p = 0; p < c.planes.size(); ++p) {
        EXPECT_EQ(samples(*image, static_cast<int>(p)), c.planes[p]) << "plane " << p;
    }
    const std::string written = write_bmp_bytes(*image, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(written, c.written);
    // Bytes 2 to 5 of a bitmap hold the length of the file; this checks them against the real
    // length without relying on the test's own bmp_file.
    EXPECT_EQ(le32_at(written, 2), written.size());
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, BitmapRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A file and the code its reading must give. In the cases below 0 is success, -1 a file that is
// cut short or contradicts itself, -2 a negative or too large size, and -5 a zero size or a layout
// the reader does not take.
struct ReadCase {
    const char* name;
    std::string file;
    int code;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Works on a copy and returns it, so calls can be nested to change several fields while the base
// file stays intact for the other cases.
std::string with_le32(std::string file, size_t offset, uint32_t value)
{
    put_le32(file, offset, value);
    return file;
}

// The bit count is a 16-bit field. Writing 32 bits at offset 28 would also overwrite the lower
// half of the compression field at offset 30.
std::string with_bits(std::string file, int bits)
{
    file[28] = static_cast<char>(bits);
    file[29] = static_cast<char>(bits >> 8);
    return file;
}

// Each case damages a well-formed file in one or a few places. The patched header fields are the
// pixel offset at 10, header size at 14, width at 18, height at 22, compression at 30 and colour
// count at 46.
std::vector<ReadCase> read_cases()
{
    const std::string colour = bmp_file(4, 3, 24, std::vector<uint8_t>(36, 9));             // 54 + 3 x 12
    const std::string grey = bmp_file(5, 3, 8, std::vector<uint8_t>(15, 9), grey_palette());  // 1078 + 3 x 8
    const std::string v5 = bmp_file_laid_out(4, 3, 24, std::vector<uint8_t>(36, 9), {}, {124});  // pixels at 138
    // The pixels start at 54 + 1024 + 100 = 1178, so a cut at 1100 leaves the palette whole and
    // ends inside the gap.
    const std::string gap = bmp_file_laid_out(5, 3, 8, std::vector<uint8_t>(15, 9), grey_palette(), {40, 100});
    // A negative height marks rows stored from the top down, which the reader is expected to
    // refuse with -2.
    const uint32_t minus_three = static_cast<uint32_t>(-3);
    // Cases with two faults pin the order of the checks: a lying offset or a short palette wins
    // over a bad size, and a bad size wins over missing rows. Among the sizes, 65536 x 65536 is
    // 2^32 and would wrap to 0 in 32 bits, while 20001 x 20000 is 400,020,000, just above
    // kMaxImagePixels. A colour count of 257 needs 54 + 4 x 257 = 1082 bytes, past the pixel
    // offset of 1078.
    return {
        {"Empty", "", -1},
        {"StartsWithMB", "MB" + colour.substr(2), -1},
        {"CutInHeader", colour.substr(0, 53), -1},
        {"CutInLongerHeader", v5.substr(0, 100), -1},
        {"CutInPalette", grey.substr(0, 1077), -1},
        {"CutBetweenPaletteAndPixels", gap.substr(0, 1100), -1},
        {"CutInRows", colour.substr(0, 54 + 12 + 5), -1},
        {"CutInLastRowPadding", grey.substr(0, grey.size() - 1), -1},
        {"NegativeHeight", with_le32(colour, 22, minus_three), -2},
        {"NegativeHeightBeforeShortRows", with_le32(colour, 22, minus_three).substr(0, 60), -2},
        {"ShortPaletteBeforeNegativeHeight", with_le32(grey, 22, minus_three).substr(0, 600), -1},
        {"NegativeWidth", with_le32(colour, 18, minus_three), -2},
        {"ZeroWidth", with_le32(colour, 18, 0), -5},
        {"ZeroHeight", with_le32(grey, 22, 0), -5},
        {"SizeProductWrapsIn32Bits", with_le32(with_le32(colour, 18, 65536), 22, 65536), -2},
        {"HugeSizes", with_le32(with_le32(colour, 18, 0x7fffffff), 22, 0x7fffffff), -2},
        {"AboveMaximumPixels", with_le32(with_le32(colour, 18, 20001), 22, 20000), -2},
        {"OneBit", with_bits(grey, 1), -5},
        {"FourBits", with_bits(grey, 4), -5},
        {"SixteenBits", with_bits(colour, 16), -5},
        {"ThirtyTwoBits", with_bits(colour, 32), -5},
        {"Compressed", with_le32(grey, 30, 1), -5},
        {"Os2Header", with_le32(colour, 14, 12), -5},
        {"Os2Version2Header", with_le32(colour, 14, 64), -5},
        {"UnknownHeaderSize", with_le32(colour, 14, 66), -5},
        {"PixelOffsetZeroMeansRightAfter", with_le32(grey, 10, 0), 0},
        {"PixelOffsetZeroIgnoresTheColourCount", with_le32(with_le32(grey, 10, 0), 46, 16), 0},
        // Offsets and colour counts that lie, refused before the samples are allocated
        // (so even where the sizes would give -2).
        {"OffsetInsideTheHeader", with_le32(colour, 10, 40), -1},
        {"OffsetInsideTheLongerHeader", with_le32(v5, 10, 100), -1},
        {"OffsetInsideThePalette", with_le32(grey, 10, 1062), -1},
        {"OffsetBeyondTheFile", with_le32(colour, 10, static_cast<uint32_t>(colour.size() + 1)), -1},
        {"OffsetFarBeyondTheFile", with_le32(colour, 10, 0xffffffff), -1},
        {"ColourCountBeyondTheOffset", with_le32(grey, 46, 257), -1},
        {"HugeColourCount", with_le32(grey, 46, 0xffffffff), -1},
        {"LyingOffsetBeforeNegativeHeight", with_le32(with_le32(colour, 10, 40), 22, minus_three), -1},
        {"LyingOffsetBeforeHugeSizes",
         with_le32(with_le32(with_le32(colour, 10, 0xffffffff), 18, 0x7fffffff), 22, 0x7fffffff), -1},
    };
}

class BitmapRead : public testing::TestWithParam<ReadCase> {};

TEST_P(BitmapRead, Code)
{
    int code = 1;
    const ImageOwner image = read_bmp_bytes(GetParam().file, &code);
    EXPECT_EQ(code, GetParam().code);
    // An image must come back exactly when the code is 0, so no refusal may leave one behind.
    EXPECT_EQ(image != nullptr, GetParam().code == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapRead, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A null file gives the reader's general -1, whereas the writers answer null arguments with -3.
TEST(BitmapRead, NullFile)
{
    PlanarImage* image = nullptr;
    EXPECT_EQ(read_bmp(nullptr, &image), -1);
}

// The writers check the image completely before writing anything.
struct UnwritableCase {
    const char* name;
    int32_t plane_count;
    // Makes one change to an otherwise writable image. It does nothing where the plane count is
    // itself the reason for refusal.
    void (*spoil)(PlanarImage*);
};

void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.name;
}

// Some faults sit in the second or third plane, so a check of the first plane alone would miss
// them. The last case moves the origin to the end, which leaves a width of 0.
const UnwritableCase kUnwritable[] = {
    {"TwoPlanes", 2, [](PlanarImage*) {}},
    {"FourPlanes", 4, [](PlanarImage*) {}},
    {"TwelveBitPlanes", 3, [](PlanarImage* image) { image->planes[1].precision = 12; }},
    {"SignedPlane", 1, [](PlanarImage* image) { image->planes[0].is_signed = 1; }},
    {"SubsampledPlane", 3, [](PlanarImage* image) { image->planes[2].x_step = 2; }},
    {"NoPixels", 1, [](PlanarImage* image) { image->x_origin = image->x_end; }},
};

class UnwritableImage : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableImage, RefusedByEveryWriterBeforeWriting)
{
    const UnwritableCase& c = GetParam();
    // Planes of 8 bits that make_simple_image would not make for these counts.
    ImageOwner image(static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage))));
    image->x_end = 4;
    image->y_end = 2;
    image->plane_count = c.plane_count;
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * c.plane_count));
    for (int32_t p = 0; p < c.plane_count; ++p) {
        // Eight samples for the 4 x 2 pixels, with both steps 1, precision 8 and unsigned: all
        // that a writer asks of a plane.
        image->planes[p] = {1, 1, 8, 0, static_cast<int32_t*>(alloc_zeroed(8 * sizeof(int32_t)))};
    }
    // Has to follow the loop, because the changes reach into the planes and would otherwise be
    // overwritten.
    c.spoil(image.get());
    FILE* file = std::tmpfile();
    EXPECT_EQ(write_bmp(file, image.get()), -4);
    EXPECT_EQ(write_jpeg(file, image.get(), 90), -4);
    EXPECT_EQ(write_png(file, image.get()), -4);
    std::fflush(file);
    // The three writers share one file, so a single byte from any of them would move the position
    // off 0.
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableImage, testing::ValuesIn(kUnwritable),
                         [](const testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

TEST(BitmapWrite, NullArguments)
{
    const ImageOwner image = pattern_image(2, 2, 1);
    FILE* file = std::tmpfile();
    EXPECT_EQ(write_bmp(nullptr, image.get()), -3);
    EXPECT_EQ(write_bmp(file, nullptr), -3);
    EXPECT_EQ(write_jpeg(nullptr, image.get(), 90), -3);
    EXPECT_EQ(write_jpeg(file, nullptr, 90), -3);
    EXPECT_EQ(write_png(nullptr, image.get()), -3);
    EXPECT_EQ(write_png(file, nullptr), -3);
    std::fclose(file);
}

TEST(BitmapWrite, FailedWriteGivesMinusOne)
{
    const ImageOwner image = pattern_image(3, 2, 3);
    // The image itself is fine; the write fails because the stream is open for reading only.
    FILE* read_only = std::fopen("/dev/null", "rb");
    EXPECT_EQ(write_bmp(read_only, image.get()), -1);
    std::fclose(read_only);
}

// Rows wider than the reader's and writer's buffer go through in pieces.
TEST(BitmapRoundTripWide, RowsLongerThanTheBuffer)
{
    for (const int32_t planes : {1, 3}) {
        // 40001 is odd on purpose for the padding: a grey row takes 3 bytes to reach 40004, a
        // colour row of 120003 bytes takes 1. The padding thus follows a row that was handled in
        // pieces.
        const ImageOwner image = pattern_image(40001, 2, planes);
        int code = 1;
        const std::string written = write_bmp_bytes(*image, &code);
        ASSERT_EQ(code, 0);
        const ImageOwner back = read_bmp_bytes(written, &code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(back->plane_count, planes);
        for (int p = 0; p < planes; ++p) {
            EXPECT_EQ(samples(*back, p), samples(*image, p)) << "plane " << p;
        }
    }
}

}  // namespace
