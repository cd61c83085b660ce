// The real convertir writing and reading .j2k and .jp2 files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"
#include "jpeg2000_test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

RunResult convertir(const fs::path& folder, const std::vector<std::string>& args)
{
    return run_program(CONVERTIR_PATH, args, folder);
}

// convertir's own reading of a JPEG 2000 file (through a bitmap) against OpenJPEG's
// decoding of its code stream (colour boxes are not applied), or a failure described.
testing::AssertionResult reads_like_openjpeg(const fs::path& folder, const std::string& name)
{
    const RunResult run = convertir(folder, {"-i", name, "-o", "back.bmp"});
    if (run.status != 0) {
        return testing::AssertionFailure() << "convertir cannot read " << name << ": " << run.out << run.err;
    }
    const ImageOwner ours = read_bitmap(folder / "back.bmp");
    const Bytes bytes = read_file(folder / name);
    const int64_t start = find_jp2_codestream(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (start < 0) {
        return testing::AssertionFailure() << name << " holds no code stream";
    }
    write_file(folder / "stream", bytes.data() + start, bytes.size() - static_cast<size_t>(start));
    const ImageOwner theirs = reference_decode(folder / "stream", folder);
    if (!ours || !theirs) {
        return testing::AssertionFailure() << "no picture of " << name;
    }
    if (!same_pixels(*ours, *theirs)) {
        return testing::AssertionFailure() << name << " decodes otherwise with opj_decompress";
    }
    return testing::AssertionSuccess();
}

// -s and -r never give more bytes than asked, counting the JP2 boxes; what fits
// decodes like OpenJPEG decodes it; a budget that cannot be kept fails with status
// 1, a line on standard error and no output. Grey and colour, odd sizes, both file kinds.
TEST(ConvertirJpeg2000, BudgetsAreNeverExceeded)
{
    if (!have_reference_decoder()) {
        GTEST_SKIP() << "opj_decompress absent";
    }
    TempDir dir;
    const ImageOwner images[] = {make_photo(37, 23, 1), make_photo(50, 31, 3)};
    for (const ImageOwner& image : images) {
        ASSERT_TRUE(write_bitmap(dir.path() / "in.bmp", *image));
        const int64_t raw = int64_t{image->x_end} * image->y_end * image->plane_count;
        const auto file_size = static_cast<int64_t>(fs::file_size(dir.path() / "in.bmp"));
        struct Budget {
            std::vector<std::string> option;
            int64_t bytes;
        };
        std::vector<Budget> budgets;
        for (const int64_t bytes : {int64_t{300}, int64_t{500}, int64_t{1000}, int64_t{2000}, raw / 2, raw}) {
            budgets.push_back({{"-s", std::to_string(bytes)}, bytes});
        }
        for (const double ratio : {2.5, 10.0}) {
            budgets.push_back({{"-r", std::to_string(ratio)}, static_cast<int64_t>(std::trunc(file_size / ratio))});
        }
        for (const char* kind : {"j2k", "jp2"}) {
            const std::string output = std::string("out.") + kind;
            for (const Budget& budget : budgets) {
                const std::string what = std::to_string(image->plane_count) + " planes, " + output + " " +
                                         budget.option[0] + " " + budget.option[1];
                fs::remove(dir.path() / output);
                std::vector<std::string> args = {"-i", "in.bmp", "-o", output};
                args.insert(args.end(), budget.option.begin(), budget.option.end());
                const RunResult run = convertir(dir.path(), args);
                if (run.status != 0) {
                    EXPECT_LT(budget.bytes, 1000) << what;
                    EXPECT_EQ(run.status, 1) << what;
                    EXPECT_EQ(run.out, "") << what;
                    EXPECT_EQ(run.err, "cannot code the image as JPEG2000 in " + std::to_string(budget.bytes) +
                                           " bytes: too few for its headers and data\n")
                        << what;
                    EXPECT_FALSE(fs::exists(dir.path() / output)) << what;
                    continue;
                }
                EXPECT_LE(static_cast<int64_t>(fs::file_size(dir.path() / output)), budget.bytes) << what;
                EXPECT_TRUE(reads_like_openjpeg(dir.path(), output)) << what;
            }
        }
    }
}

// The photograph at -s 20k: at most 20 x 1024 bytes, most of them used.
TEST(ConvertirJpeg2000, TwentyKilobytesOfAPhotograph)
{
    const fs::path photo = corpus_path("photos/astronaut.bmp");
    if (photo.empty() || !have_reference_decoder()) {
        GTEST_SKIP() << "photographs or opj_decompress absent";
    }
    TempDir dir;
    for (const char* output : {"small.j2k", "small.jp2"}) {
        const RunResult run = convertir(dir.path(), {"-i", photo.string(), "-o", output, "-s", "20k"});
        ASSERT_EQ(run.status, 0) << output << ": " << run.out << run.err;
        EXPECT_EQ(run.out + run.err, "");
        const uintmax_t size = fs::file_size(dir.path() / output);
        EXPECT_LE(size, 20u * 1024) << output;
        EXPECT_GE(size, 18u * 1024) << output;
        EXPECT_TRUE(reads_like_openjpeg(dir.path(), output));
    }
}

// No room for the headers: status 1, one line on standard error saying so (the
// encoder's code 0 has no message on standard output), and a file already at the
// output path is kept.
TEST(ConvertirJpeg2000, BudgetTooSmallForTheHeadersFailsWithAMessage)
{
    TempDir dir;
    ASSERT_TRUE(write_bitmap(dir.path() / "in.bmp", *make_photo(20, 20, 3)));
    write_file(dir.path() / "kept.jp2", reinterpret_cast<const uint8_t*>("old"), 3);
    struct Case {
        std::vector<std::string> args;
        const char* budget;
    };
    const Case cases[] = {
        {{"-i", "in.bmp", "-s", "10", "-o", "out.j2k"}, "10"},
        {{"-i", "in.bmp", "-s", "10", "-o", "out.jp2"}, "10"},
        {{"-i", "in.bmp", "-s", "85", "-o", "out.jp2"}, "85"},  // exactly the JP2 boxes
        {{"-i", "in.bmp", "-s", "10", "-o", "kept.jp2"}, "10"},
    };
    for (const Case& c : cases) {
        const RunResult run = convertir(dir.path(), c.args);
        const std::string what = c.args[1] + " " + c.args.back();
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err, std::string("cannot code the image as JPEG2000 in ") + c.budget +
                               " bytes: too few for its headers and data\n")
            << what;
        EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"in.bmp", "kept.jp2"}));
    }
    const Bytes kept = read_file(dir.path() / "kept.jp2");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
}

// Lossless coding needs no option and always succeeds: a picture whose raw size
// cannot even hold the boxes and headers (every picture of 192 raw bytes or less,
// as a JP2 file) gets the whole lossless result, byte for byte what jasper writes,
// and reads back exactly. Where the raw size holds them, it stays the budget.
TEST(ConvertirJpeg2000, TinyPicturesAreCodedLosslessly)
{
    TempDir dir;
    struct Case {
        ImageOwner picture;
        const char* kind;
    };
    const Case cases[] = {
        {make_photo(1, 1, 1), "j2k"}, {make_photo(1, 1, 1), "jp2"},  {make_photo(3, 3, 3), "j2k"},
        {make_photo(3, 3, 3), "jp2"}, {make_photo(2, 13, 1), "jp2"}, {make_photo(8, 8, 3), "jp2"},
    };
    for (const Case& c : cases) {
        const PlanarImage& picture = *c.picture;
        const int64_t raw = int64_t{picture.x_end} * picture.y_end * picture.plane_count;
        const std::string what = std::to_string(picture.x_end) + " x " + std::to_string(picture.y_end) + " " + c.kind;
        const std::string output = std::string("tiny.") + c.kind;
        ASSERT_TRUE(write_bitmap(dir.path() / "tiny.bmp", picture));
        const RunResult run = convertir(dir.path(), {"-i", "tiny.bmp", "-o", output});
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << what;
        EXPECT_GT(static_cast<int64_t>(fs::file_size(dir.path() / output)), raw) << what;
        ASSERT_EQ(run_program(JASPER_PATH, {"-f", "tiny.bmp", "-F", "by_jasper", "-T", c.kind}, dir.path()).status, 0);
        EXPECT_EQ(read_file(dir.path() / output), read_file(dir.path() / "by_jasper")) << what;
        ASSERT_EQ(convertir(dir.path(), {"-i", output, "-o", "back.bmp"}).status, 0) << what;
        const ImageOwner back = read_bitmap(dir.path() / "back.bmp");
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(same_pixels(*back, picture)) << what;
    }
    // Without the JP2 boxes, 192 raw bytes hold the headers: the raw size is the budget.
    ASSERT_TRUE(write_bitmap(dir.path() / "tiny.bmp", *make_photo(8, 8, 3)));
    ASSERT_EQ(convertir(dir.path(), {"-i", "tiny.bmp", "-o", "tiny.j2k"}).status, 0);
    EXPECT_LE(fs::file_size(dir.path() / "tiny.j2k"), 192u);
}

// Conformance streams through the program: 8-bit ones (also under the other
// extension) become bitmaps as OpenJPEG decodes them; 12-bit planes are refused by
// the bitmap and JPEG writers with -4 and no file.
TEST(ConvertirJpeg2000, ConformanceStreamsBecomeBitmapsOrAreRefused)
{
    if (corpus_path("jpeg2000/conformance/p0_01.j2k").empty() || !have_reference_decoder()) {
        GTEST_SKIP() << "conformance streams or opj_decompress absent";
    }
    struct Case {
        const char* stream;
        const char* copied_as;  // convertir knows .j2k and .jp2 only
    };
    const Case eight_bit[] = {
        {"p0_01.j2k", "p0_01.j2k"},     {"file1.jp2", "file1.jp2"},     {"a2_colr.j2c", "a2_colr.j2k"},
        {"p0_12.j2k", "bare_in.jp2"},   {"file2.jp2", "boxed_in.j2k"},
    };
    TempDir dir;
    for (const Case& c : eight_bit) {
        const Bytes bytes = read_file(corpus_path(std::string("jpeg2000/conformance/") + c.stream));
        write_file(dir.path() / c.copied_as, bytes.data(), bytes.size());
        EXPECT_TRUE(reads_like_openjpeg(dir.path(), c.copied_as)) << c.stream;
    }
    for (const char* stream : {"file6.jp2", "p0_08.j2k", "p1_04.j2k"}) {
        TempDir deep;
        const Bytes bytes = read_file(corpus_path(std::string("jpeg2000/conformance/") + stream));
        write_file(deep.path() / stream, bytes.data(), bytes.size());
        for (const char* output : {"out.bmp", "out.jpg"}) {
            const RunResult run = convertir(deep.path(), {"-i", stream, "-o", output});
            EXPECT_EQ(run.status, 1) << stream << " " << output;
            EXPECT_EQ(run.out, "error -4 occured") << stream << " " << output;
            EXPECT_EQ(run.err, "") << stream << " " << output;
            EXPECT_EQ(folder_entries(deep.path()), std::vector<std::string>{stream});
        }
    }
}

// OpenJPEG's threads change nothing in the files: convertir's lossless, -r and -s
// results and jasper's lossless one are the very same bytes with 1, 2 and 3
// threads, and so are the bitmaps decoded from them.
TEST(Jpeg2000Threads, SameBytesWhateverTheCount)
{
    TempDir dir;
    ASSERT_TRUE(write_bitmap(dir.path() / "in.bmp", *make_photo(700, 500, 3)));
    struct Step {
        const char* program;
        std::vector<std::string> args;
        const char* output;
    };
    const Step steps[] = {
        {CONVERTIR_PATH, {"-i", "in.bmp", "-o", "lossless.jp2"}, "lossless.jp2"},
        {CONVERTIR_PATH, {"-i", "in.bmp", "-o", "ratio.j2k", "-r", "20"}, "ratio.j2k"},
        {CONVERTIR_PATH, {"-i", "in.bmp", "-o", "size.jp2", "-s", "20k"}, "size.jp2"},
        {JASPER_PATH, {"-f", "in.bmp", "-F", "jasper.jp2", "-T", "jp2"}, "jasper.jp2"},
        {CONVERTIR_PATH, {"-i", "ratio.j2k", "-o", "ratio.bmp"}, "ratio.bmp"},
        {JASPER_PATH, {"-f", "size.jp2", "-F", "size.bmp", "-T", "bmp"}, "size.bmp"},
    };
    std::map<std::string, Bytes> first;
    for (const char* threads : {"1", "2", "3"}) {
        for (const Step& step : steps) {
            const RunResult run =
                run_program(step.program, step.args, dir.path(), {std::string("QVE_THREADS=") + threads});
            ASSERT_EQ(run.status, 0) << step.output << " with " << threads << ": " << run.err;
            const Bytes bytes = read_file(dir.path() / step.output);
            if (first.count(step.output) == 0) {
                first[step.output] = bytes;
            } else {
                EXPECT_TRUE(bytes == first[step.output]) << step.output << " with " << threads << " threads";
            }
        }
    }
}

// QVE_THREADS sets the count when it is a whole number from 1 to 64; anything
// else leaves the processors online.
TEST(Jpeg2000Threads, CountFromTheEnvironment)
{
    const int32_t online = static_cast<int32_t>(std::min<long>(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1), 64));
    const std::pair<const char*, int32_t> cases[] = {
        {"1", 1}, {"3", 3}, {"64", 64}, {"0", online}, {"65", online}, {"-2", online}, {"2x", online}, {"", online},
    };
    for (const auto& [value, expected] : cases) {
        setenv("QVE_THREADS", value, 1);
        EXPECT_EQ(jpeg2000_threads(), expected) << '"' << value << '"';
    }
    unsetenv("QVE_THREADS");
    EXPECT_EQ(jpeg2000_threads(), online);
}

}  // namespace
