// JPEG reading and writing through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "bmp.h"
#include "jpeg2000.h"
#include "jpeg_codec.h"
#include "jpeg_fixtures.h"
#include "simple_image.h"
#include "test_support.h"

namespace {

// A strongly coloured picture whose planes are easy to tell apart.
ImageOwner coloured_image(int32_t width, int32_t height)
{
    ImageOwner image = pattern_image(width, height, 3);
    for (int32_t i = 0; i < width * height; ++i) {
        // For samples of 0 to 255 this leaves plane 0 in 200 to 231 and plane 2 in 0 to 31.
        // Swapped red and blue planes therefore cannot pass a comparison of means.
        image->planes[0].samples[i] = 200 + image->planes[0].samples[i] / 8;
        image->planes[2].samples[i] = image->planes[2].samples[i] / 8;
    }
    return image;
}

void save_bmp(const std::string& path, const PlanarImage& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // The ASSERT macros return without a value, so this helper has to be void. They leave only the
    // helper, not the test that called it.
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(write_bmp(file, &image), 0);
    std::fclose(file);
}

ImageOwner load_bmp(const std::string& path)
{
    // Starts as a failure, so the check below passes only if the reader stores 0.
    int code = 1;
    ImageOwner image = read_bmp_bytes(read_file(path), &code);
    EXPECT_EQ(code, 0) << path;
    return image;
}

double mean(const std::vector<int32_t>& values)
{
    // Summed as double; the list must not be empty, as the sum is divided by its size.
    double sum = 0;
    for (const int32_t value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

struct JpegFacts {
    J_COLOR_SPACE colour_space;
    int components;
    bool adobe_marker;
    bool lossless;  // a SOF3 marker
};

JpegFacts inspect_jpeg(const std::string& path)
{
    // jpeg_mem_src does not copy the data, so these bytes must outlive the decoder.
    const std::string bytes = read_file(path);
    jpeg_decompress_struct decoder{};
    jpeg_error_mgr errors{};
    // The error manager goes in before jpeg_create_decompress, which already reports its own
    // errors through it. The standard one ends the process on a fatal error, so a broken file
    // stops the test program.
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Reading the header is enough: the colour space, component count and Adobe flag are known
    // before any scan is decoded.
    jpeg_read_header(&decoder, TRUE);
    const JpegFacts facts{decoder.jpeg_color_space, decoder.num_components, decoder.saw_Adobe_marker != 0,
                          bytes.find("\xFF\xC3") != std::string::npos};
    jpeg_destroy_decompress(&decoder);
    return facts;
}

std::string cmyk_jpeg()
{
    // Four components stored without a colour change; the flat value does not matter, since the
    // test using it expects a refusal.
    return memory_jpeg<JSAMPLE>(8, 8, 4, JCS_CMYK, 8, false, jpeg_write_scanlines,
                                [](int32_t, int32_t, int) { return 100; });
}

// The grey sample at (x, y) of the deep pictures below, within `precision` bits.
int32_t ramp(int32_t x, int32_t y, int precision)
{
    // In the 40 x 9 picture the sum peaks at 39 + 7 * 8 = 95, so the 2- and 6-bit ramps wrap and
    // the deeper ones do not: at 2 bits (3, 1) gives 10 % 4 = 2.
    return (x + 7 * y) % (1 << precision);
}

// memory_jpeg takes a plain function pointer, which can carry no captured state, so the precision
// is a template argument.
template <int kPrecision>
int32_t ramp_of(int32_t x, int32_t y, int)
{
    return ramp(x, y, kPrecision);
}

struct DepthCase {
    const char* name;
    int precision;
    bool lossless;
    // A function rather than the bytes, so the JPEG is encoded when its test runs and not while
    // the test cases are being registered.
    std::string (*file)();
};

// GoogleTest finds this through the type's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by the encoder and by the sample check in KeepsItsPrecision, which uses the width as its
// row stride.
constexpr int32_t kDeepWidth = 40;
constexpr int32_t kDeepHeight = 9;

// The library has separate sample types and write functions for up to 8, 12 and 16 bits. The
// choice is made at compile time because each branch passes a different function type to
// memory_jpeg.
template <int kPrecision, bool kLossless>
std::string deep_jpeg()
{
    if constexpr (kPrecision <= 8) {
        return memory_jpeg<JSAMPLE>(kDeepWidth, kDeepHeight, 1, JCS_GRAYSCALE, kPrecision, kLossless,
                                    jpeg_write_scanlines, ramp_of<kPrecision>);
    } else if constexpr (kPrecision <= 12) {
        return memory_jpeg<J12SAMPLE>(kDeepWidth, kDeepHeight, 1, JCS_GRAYSCALE, kPrecision, kLossless,
                                      jpeg12_write_scanlines, ramp_of<kPrecision>);
    } else {
        return memory_jpeg<J16SAMPLE>(kDeepWidth, kDeepHeight, 1, JCS_GRAYSCALE, kPrecision, kLossless,
                                      jpeg16_write_scanlines, ramp_of<kPrecision>);
    }
}

class JpegDepth : public testing::TestWithParam<DepthCase> {};

// A JPEG whose samples are not 8-bit keeps its precision: the bitmap and JPEG
// writers refuse it as they refuse any deeper plane (never a picture too dark or
// too bright reported as a success), while JPEG 2000 carries it, lossless ones
// sample for sample.
TEST_P(JpegDepth, KeepsItsPrecision)
{
    const DepthCase& c = GetParam();
    TempDir folder;
    write_file(folder.file("in.jpg"), c.file());
    // Both refusals must look alike: status 1, the code on standard output and nothing on the
    // error stream.
    for (const char* refused : {"out.bmp", "out.jpg"}) {
        const RunResult run = run_convertir(folder.path(), {"-i", "in.jpg", "-o", refused});
        EXPECT_EQ(run.status, 1) << refused;
        EXPECT_EQ(run.out, "error -4 occured") << refused;
        EXPECT_EQ(run.err, "") << refused;
    }
    // Neither refused run may leave an output behind, not even a partial one.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.jpg"});

    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.jpg", "-o", "out.j2k"}).status, 0);
    const std::string stream = read_file(folder.file("out.j2k"));
    PlanarImage* decoded = nullptr;
    ASSERT_GT(decode_jpeg2000(reinterpret_cast<const uint8_t*>(stream.data()), static_cast<int64_t>(stream.size()),
                              &decoded),
              0);
    // Owned at once, so the image is released even when an ASSERT below returns early.
    const ImageOwner image(decoded);
    ASSERT_EQ(image->plane_count, 1);
    EXPECT_EQ(image->planes[0].precision, c.precision);
    // Equality needs both steps to be exact: the lossless JPEG and the default JPEG 2000 output.
    // The lossy 12-bit case is held to its precision alone.
    if (c.lossless) {
        for (int32_t y = 0; y < kDeepHeight; ++y) {
            for (int32_t x = 0; x < kDeepWidth; ++x) {
                ASSERT_EQ(image->planes[0].samples[y * kDeepWidth + x], ramp(x, y, c.precision)) << x << "," << y;
            }
        }
    }
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Precisions, JpegDepth,
                         testing::Values(DepthCase{"LosslessTwoBits", 2, true, deep_jpeg<2, true>},
                                         DepthCase{"LosslessSixBits", 6, true, deep_jpeg<6, true>},
                                         DepthCase{"LosslessTwelveBits", 12, true, deep_jpeg<12, true>},
                                         DepthCase{"LossyTwelveBits", 12, false, deep_jpeg<12, false>},
                                         DepthCase{"LosslessSixteenBits", 16, true, deep_jpeg<16, true>}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(Jpeg, ColourAndGreyThroughBaseline)
{
    TempDir folder;
    // 37 x 23 is no multiple of 8, so blocks at the right and bottom edges are partly filled, and
    // a colour bitmap row of 111 bytes needs one byte of padding.
    save_bmp(folder.file("colour.bmp"), *coloured_image(37, 23));
    save_bmp(folder.file("grey.bmp"), *pattern_image(37, 23, 1));
    for (const std::string name : {"colour", "grey"}) {
        ASSERT_EQ(run_convertir(folder.path(), {"-i", name + ".bmp", "-o", name + ".jpg"}).status, 0);
        ASSERT_EQ(run_convertir(folder.path(), {"-i", name + ".jpg", "-o", name + "-back.bmp"}).status, 0);
        const ImageOwner before = load_bmp(folder.file(name + ".bmp"));
        const ImageOwner after = load_bmp(folder.file(name + "-back.bmp"));
        ASSERT_EQ(after->plane_count, before->plane_count) << name;
        ASSERT_EQ(after->x_end, 37);
        ASSERT_EQ(after->y_end, 23);
        for (int p = 0; p < before->plane_count; ++p) {
            // Lossy coding changes single samples, so the planes are compared by their means; a
            // difference of 2 levels is allowed.
            EXPECT_NEAR(mean(samples(*after, p)), mean(samples(*before, p)), 2.0) << name << " plane " << p;
        }
    }
    // Checks how the picture is stored, which the round trip cannot show: colour goes in as YCbCr,
    // and grey as one component instead of three equal ones.
    EXPECT_EQ(inspect_jpeg(folder.file("colour.jpg")).colour_space, JCS_YCbCr);
    EXPECT_EQ(inspect_jpeg(folder.file("grey.jpg")).components, 1);
}

TEST(Jpeg, LosslessKeepsAllButTheLowestBit)
{
    TempDir folder;
    save_bmp(folder.file("colour.bmp"), *coloured_image(33, 17));
    save_bmp(folder.file("grey.bmp"), *pattern_image(33, 17, 1));
    for (const std::string name : {"colour", "grey"}) {
        ASSERT_EQ(run_convertir(folder.path(), {"-i", name + ".bmp", "-o", name + ".jpg", "-q", "lossless"}).status, 0);
        ASSERT_EQ(run_convertir(folder.path(), {"-i", name + ".jpg", "-o", name + "-back.bmp"}).status, 0);
        const ImageOwner before = load_bmp(folder.file(name + ".bmp"));
        const ImageOwner after = load_bmp(folder.file(name + "-back.bmp"));
        ASSERT_EQ(after->plane_count, before->plane_count) << name;
        for (int p = 0; p < before->plane_count; ++p) {
            std::vector<int32_t> even = samples(*before, p);
            for (int32_t& sample : even) {
                // The expected value is the original with its lowest bit cleared: 201 comes back
                // as 200, and 200 as itself. The comparison is exact, sample for sample.
                sample &= ~1;
            }
            EXPECT_EQ(samples(*after, p), even) << name << " plane " << p;
        }
    }
    const JpegFacts colour = inspect_jpeg(folder.file("colour.jpg"));
    EXPECT_TRUE(colour.lossless);
    // The planes stay RGB, as a change to YCbCr and back would round the samples. The Adobe marker
    // tells a reader that the three components are not YCbCr.
    EXPECT_EQ(colour.colour_space, JCS_RGB);
    EXPECT_TRUE(colour.adobe_marker);
    const JpegFacts grey = inspect_jpeg(folder.file("grey.jpg"));
    EXPECT_TRUE(grey.lossless);
    EXPECT_EQ(grey.components, 1);
}

TEST(Jpeg, QualityClampedByTheLibrary)
{
    TempDir folder;
    save_bmp(folder.file("in.bmp"), *coloured_image(40, 24));
    // The library limits quality to 1 through 100, so 0 must act as 1 and 250 as 100, and neither
    // is refused by the program.
    for (const std::string quality : {"0", "1", "100", "250"}) {
        ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "q" + quality + ".jpg", "-q", quality}).status, 0);
    }
    // Whole files are compared, so equal settings must give equal bytes. The last check shows that
    // the option has an effect at all; if it were ignored, the first two would still pass.
    EXPECT_EQ(read_file(folder.file("q0.jpg")), read_file(folder.file("q1.jpg")));
    EXPECT_EQ(read_file(folder.file("q250.jpg")), read_file(folder.file("q100.jpg")));
    EXPECT_NE(read_file(folder.file("q1.jpg")), read_file(folder.file("q100.jpg")));
}

TEST(Jpeg, CmykRefusedWithMinusFour)
{
    TempDir folder;
    write_file(folder.file("in.jpg"), cmyk_jpeg());
    const RunResult run = run_convertir(folder.path(), {"-i", "in.jpg", "-o", "out.bmp"});
    EXPECT_EQ(run.status, 1);
    // The converter's own refusal goes to standard output without a line end, unlike the library's
    // messages, which the tests below expect on the error stream.
    EXPECT_EQ(run.out, "error -4 occured");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(file_exists(folder.file("out.bmp")));
}

TEST(Jpeg, NotAJpegEndsWithTheLibraryMessage)
{
    TempDir folder;
    write_file(folder.file("in.jpg"), "hello, not a picture");
    const RunResult run = run_convertir(folder.path(), {"-i", "in.jpg", "-o", "out.bmp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // 0x68 and 0x65 are the letters h and e that open the text, where a JPEG has FF D8.
    EXPECT_EQ(run.err, "Not a JPEG file: starts with 0x68 0x65\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.jpg"});
}

TEST(Jpeg, CutShortPrintsTheFirstWarningAndCompletes)
{
    TempDir folder;
    save_bmp(folder.file("in.bmp"), *coloured_image(64, 64));
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "whole.jpg"}).status, 0);
    const std::string whole = read_file(folder.file("whole.jpg"));
    // The cut has to fall after the headers: with the size and tables intact, the library warns
    // about the missing data and still delivers a picture.
    write_file(folder.file("cut.jpg"), whole.substr(0, whole.size() / 2));
    const RunResult run = run_convertir(folder.path(), {"-i", "cut.jpg", "-o", "out.bmp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Premature end of JPEG file\n");
    const ImageOwner out = load_bmp(folder.file("out.bmp"));
    ASSERT_NE(out, nullptr);
    // The size comes from the frame header, so it stays whole although half of the file is gone.
    EXPECT_EQ(out->x_end, 64);
    EXPECT_EQ(out->y_end, 64);
}

// read_jpeg_recoverable's code for in-memory bytes.
int read_jpeg_code(const std::string& bytes)
{
    // Opened for reading only, so the bytes are not modified despite the const_cast. The string
    // has to live until fclose.
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    PlanarImage* image = nullptr;
    const int code = read_jpeg_recoverable(file, &image, kMaxImagePixels);
    std::fclose(file);
    free_image(image);
    return code;
}

// A header the file cannot back is refused before anything is allocated for its
// picture (the library would make the rest up): Huffman coding spends a bit at
// least on every 8 x 8 block of every component, or on every sample of a lossless
// file; arithmetic coding has no such floor, and no file may ask for more than 256
// samples a byte, 2^24 at least. A file short of data it could hold still decodes,
// as any file cut short does.
TEST(JpegRead, ClaimsItsFileCannotBackAreRefusedAtOnce)
{
    // The claim is 12336 * 12336 * 3 = 456,530,688 samples; at one bit each that needs 57,066,336
    // bytes, against the 100 at most checked below.
    const std::string lossless12 = claiming(
        memory_jpeg<J12SAMPLE>(8, 8, 3, JCS_RGB, 12, true, jpeg12_write_scanlines, ramp12), 12336, 12336, 4);
    EXPECT_LE(lossless12.size(), 100u);
    const std::string baseline = memory_jpeg<JSAMPLE>(16, 16, 3, JCS_RGB, 8, false, jpeg_write_scanlines, ramp8);
    const std::string arithmetic =
        memory_jpeg<JSAMPLE>(8, 8, 1, JCS_GRAYSCALE, 8, false, jpeg_write_scanlines, ramp8, true);
    // The claimed size is the true one here; the call serves to cut the data to 4 bytes after the
    // scan header.
    const std::string lossless8 =
        claiming(memory_jpeg<JSAMPLE>(8, 8, 1, JCS_GRAYSCALE, 8, true, jpeg_write_scanlines, ramp8), 8, 8, 4);
    // A row of as many samples as the file has bytes, 8 rows: a bit for each.
    const auto bytes = static_cast<uint16_t>(lossless8.size());
    // The two edge cases patch the size in place, so the file keeps its length. With 100 bytes,
    // 100 columns by 8 rows need exactly the 800 bits there are, and 101 columns need 808. For
    // arithmetic coding 4096 * 4096 is exactly 2^24 and passes, while 8193 * 8192 = 67,117,056 is
    // above it. The expected codes differ too: -1 for too few bits, -2 above the ceiling.
    const struct {
        const char* name;
        std::string file;
        int code;
    } cases[] = {
        {"LosslessTwelveBitsOf12336Squared", lossless12, -1},
        {"BaselineOf12336Squared", claiming(baseline, 12336, 12336, 4), -1},
        {"LosslessHeldByItsBytes", claiming(lossless8, bytes, 8, std::string::npos), 0},
        {"LosslessOneColumnTooMany", claiming(lossless8, bytes + 1, 8, std::string::npos), -1},
        {"ArithmeticWithinTheCeiling", claiming(arithmetic, 4096, 4096, 4), 0},
        {"ArithmeticAboveTheCeiling", claiming(arithmetic, 8193, 8192, 4), -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_jpeg_code(c.file), c.code) << c.name;
    }
}

struct CorpusCase {
    const char* name;
    const char* file;
    int status;
    int32_t planes;      // of the bitmap written, when the status is 0
    const char* out;     // standard output, exactly
    bool library_error;  // one line of the library on the error stream
};

void PrintTo(const CorpusCase& c, std::ostream* os)
{
    *os << c.name;
}

// The progressive file with scans missing must convert without a warning, unlike the baseline file
// cut in mid-scan above. CMYK and 12-bit samples both end in the converter's own -4.
const CorpusCase kCorpus[] = {
    {"Baseline", "jpeg/testorig.jpg", 0, 3, "", false},
    {"Progressive", "jpeg/testprog.jpg", 0, 3, "", false},
    {"Arithmetic", "jpeg/testimgari.jpg", 0, 3, "", false},
    {"Grey", "jpeg/video-005.gray.jpeg", 0, 1, "", false},
    {"Subsampled422", "jpeg/video-001.q50.422.jpeg", 0, 3, "", false},
    {"ProgressiveWithScansMissing", "jpeg/video-001.progressive.truncated.jpeg", 0, 3, "", false},
    {"Cmyk", "jpeg/video-001.cmyk.jpeg", 1, 0, "error -4 occured", false},
    {"TwelveBit", "jpeg/monkey12.jpg", 1, 0, "error -4 occured", false},
};

class JpegCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(JpegCorpus, Converts)
{
    const CorpusCase& c = GetParam();
    const std::string source = corpus_file(c.file);
    // Without the corpus the case is skipped rather than failed, so the suite also runs where the
    // pictures are not installed.
    if (source.empty()) {
        GTEST_SKIP() << "corpus not found in " << QVE_CORPUS_DIR;
    }
    TempDir folder;
    write_file(folder.file("in.jpg"), read_file(source));  // .jpeg is not a type convertir knows
    const RunResult run = run_convertir(folder.path(), {"-i", "in.jpg", "-o", "out.bmp"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    if (c.library_error) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    if (c.status == 0) {
        const ImageOwner out = load_bmp(folder.file("out.bmp"));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->plane_count, c.planes);
    } else {
        // A refused picture must not leave a bitmap behind.
        EXPECT_FALSE(file_exists(folder.file("out.bmp")));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCorpus, testing::ValuesIn(kCorpus),
                         [](const testing::TestParamInfo<CorpusCase>& info) { return info.param.name; });

// The decoded test picture is close to the pixels it was made from, colour for colour.
TEST(JpegCorpusPixels, BaselineMatchesItsSource)
{
    const std::string jpeg = corpus_file("jpeg/testorig.jpg");
    const std::string ppm = corpus_file("jpeg/testorig.ppm");
    if (jpeg.empty() || ppm.empty()) {
        GTEST_SKIP() << "corpus not found in " << QVE_CORPUS_DIR;
    }
    TempDir folder;
    write_file(folder.file("in.jpg"), read_file(jpeg));
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.jpg", "-o", "out.bmp"}).status, 0);
    const ImageOwner out = load_bmp(folder.file("out.bmp"));
    ASSERT_NE(out, nullptr);
    // Binary PPM: "P6\n227 149\n255\n" then red, green, blue per pixel.
    const std::string source = read_file(ppm);
    int width = 0;
    int height = 0;
    int max = 0;
    int header = 0;
    // %n stores the characters read so far and is not counted in the result, hence 3 and not 4.
    ASSERT_EQ(std::sscanf(source.c_str(), "P6 %d %d %d%n", &width, &height, &max, &header), 3);
    ASSERT_EQ(out->x_end, width);
    ASSERT_EQ(out->y_end, height);
    // One blank separates maxval from the samples. For the header shown above, %n gives 14 and the
    // pixels start at byte 15.
    const char* pixels = source.data() + header + 1;
    double error = 0;
    for (int i = 0; i < width * height; ++i) {
        for (int p = 0; p < 3; ++p) {
            // The cast matters where char is signed: a sample of 200 would otherwise count as -56.
            error += std::abs(out->planes[p].samples[i] - static_cast<uint8_t>(pixels[3 * i + p]));
        }
    }
    // The mean error per sample must stay below 4 levels; for 227 x 149 pixels that is a total
    // under 405,876 over 101,469 samples. Lossy coding rules out an exact match.
    EXPECT_LT(error / (3.0 * width * height), 4.0);
}

}  // namespace
