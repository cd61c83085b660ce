// The real jasper program (and convertir beside it) on files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jpeg2000.h"
#include "jpeg2000_test_support.h"
#include "jpeg_codec.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A JP2 file opens with a box of length 12, type 'jP' and two spaces, and these four content
// bytes. A bare code stream opens with FF 4F instead, so this prefix tells the two kinds of output
// apart.
const Bytes kJp2Signature = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// The arguments name files without their folder, because the expected messages repeat each name
// exactly as it was given; `folder` therefore goes to run_program on its own.
RunResult jasper(const fs::path& folder, const std::vector<std::string>& args)
{
    return run_program(JASPER_PATH, args, folder);
}

RunResult convertir(const fs::path& folder, const std::vector<std::string>& args)
{
    return run_program(CONVERTIR_PATH, args, folder);
}

// The size is compared first because std::equal reads as many bytes as the prefix has, which would
// run past the end of a shorter file.
bool starts_with(const Bytes& bytes, const Bytes& prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Gives null both when the file cannot be opened and when read_jpeg returns anything but 0. The
// file is closed on either result of the read, and the image is taken into ownership only after a
// code of 0.
ImageOwner read_jpeg_file(const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    PlanarImage* image = nullptr;
    const int code = file != nullptr ? read_jpeg(file, &image) : -1;
    if (file != nullptr) {
        std::fclose(file);
    }
    return code == 0 ? ImageOwner(image) : nullptr;
}

TEST(JasperCommandLine, HelpNamesTheOptionsAndFormats)
{
    TempDir dir;
    const RunResult run = jasper(dir.path(), {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* part : {"-f infile", "-F outfile", "-T format", "jp2", "j2k", "bmp", "jpg", "png", "lossless"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
}

// One command line and the exact message it must draw. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the whole of standard error
};

// The file names refer to what the test body puts in the folder: in.bmp, notes.txt, cut.jp2 and
// rle.bmp. missing.bmp and nodir must stay absent, and in MissingArgument -F has to come last so
// that nothing follows it.
const RefusedCase kRefused[] = {
    {"NoArguments", {}, "jasper: -f infile, -F outfile and -T format are all needed (see jasper --help)\n"},
    {"NoFormat", {"-f", "in.bmp", "-F", "out.jp2"},
     "jasper: -f infile, -F outfile and -T format are all needed (see jasper --help)\n"},
    {"UnknownFormat", {"-f", "in.bmp", "-F", "out.gif", "-T", "gif"},
     "jasper: unknown output format gif (use jp2, j2k, bmp, jpg or png)\n"},
    {"UnknownOption", {"-f", "in.bmp", "-F", "out.jp2", "-T", "jp2", "-O", "rate=0.1"},
     "jasper: unknown option -O (see jasper --help)\n"},
    {"MissingArgument", {"-f", "in.bmp", "-T", "jp2", "-F"}, "jasper: option -F needs an argument\n"},
    {"MissingInput", {"-f", "missing.bmp", "-F", "out.jp2", "-T", "jp2"},
     "jasper: cannot open missing.bmp: No such file or directory\n"},
    {"NotAnImage", {"-f", "notes.txt", "-F", "out.bmp", "-T", "bmp"},
     "jasper: notes.txt is not a Windows bitmap, PNG, JPEG or JPEG 2000 file\n"},
    {"CutShort", {"-f", "cut.jp2", "-F", "out.bmp", "-T", "bmp"},
     "jasper: cannot read cut.jp2: the file is damaged or cut short (error -1)\n"},
    {"BitmapOfAnotherKind", {"-f", "rle.bmp", "-F", "out.jp2", "-T", "jp2"},
     "jasper: cannot read rle.bmp: a bitmap layout that is not read (8 or 24 bits, uncompressed, is) (error -5)\n"},
    {"NoSuchFolder", {"-f", "in.bmp", "-F", "nodir/out.jp2", "-T", "jp2"},
     "jasper: cannot open nodir/out.jp2 for writing: No such file or directory\n"},
};

class JasperRefuses : public testing::TestWithParam<RefusedCase> {};

// Every refusal says why on standard error, ends with status 1 and writes nothing.
TEST_P(JasperRefuses, WithAMessageAndNoOutput)
{
    TempDir dir;
    const ImageOwner photo = make_photo(45, 31, 3);
    ASSERT_TRUE(write_bitmap(dir.path() / "in.bmp", *photo));
    write_file(dir.path() / "notes.txt", reinterpret_cast<const uint8_t*>("hello\n"), 6);
    ASSERT_EQ(jasper(dir.path(), {"-f", "in.bmp", "-F", "whole.jp2", "-T", "jp2"}).status, 0);
    const Bytes whole = read_file(dir.path() / "whole.jp2");
    // Half of the file still holds the signature at its start, so the file is recognised as JPEG
    // 2000 and fails while being read, with error -1, instead of being turned away as no image at
    // all.
    write_file(dir.path() / "cut.jp2", whole.data(), whole.size() / 2);
    fs::remove(dir.path() / "whole.jp2");
    Bytes rle = read_file(dir.path() / "in.bmp");
    // Offset 30 is the 14-byte file header plus 16 bytes into the info header. The field is
    // little-endian, so its low byte alone turns 0 into 1; the pixels stay uncompressed, as the
    // refusal depends on the header.
    rle[30] = 1;  // compression: run-length coded
    write_file(dir.path() / "rle.bmp", rle.data(), rle.size());
    // Listed after the last input is in place and before the run under test, so a difference can
    // come only from that run. Comparing the whole folder also catches a leftover under a name
    // nobody expected.
    const std::vector<std::string> before = folder_entries(dir.path());

    const RefusedCase& c = GetParam();
    const RunResult run = jasper(dir.path(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(folder_entries(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, JasperRefuses, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The front end's two conversions, and convertir's lossless default, all give the
// photograph back sample for sample, whichever program wrote the JPEG 2000 file.
TEST(JasperAndConvertir, LosslessRoundTripsOfPhotographs)
{
    const char* const photos[] = {"photos/astronaut.bmp", "photos/camera_gray.bmp", "photos/chelsea.bmp"};
    // The first photograph stands for the set: once it is found, the others are used without
    // asking again, and one that cannot be read fails the test instead of skipping it.
    if (corpus_path(photos[0]).empty()) {
        GTEST_SKIP() << "photographs absent";
    }
    for (const char* photo : photos) {
        TempDir dir;
        const fs::path input = corpus_path(photo);
        const ImageOwner original = read_bitmap(input);
        ASSERT_TRUE(original) << photo;
        // The cast comes first so that the whole product is computed in the wide type. It counts
        // one byte a sample, without bitmap headers or row padding, which makes it a tighter bound
        // than the size of the input file.
        const auto raw = static_cast<uintmax_t>(original->x_end) * original->y_end * original->plane_count;

        ASSERT_EQ(jasper(dir.path(), {"-f", input.string(), "-F", "j.jp2", "-T", "jp2"}).status, 0) << photo;
        EXPECT_TRUE(starts_with(read_file(dir.path() / "j.jp2"), kJp2Signature)) << photo;
        ASSERT_EQ(convertir(dir.path(), {"-i", input.string(), "-o", "c.jp2"}).status, 0) << photo;
        EXPECT_LE(fs::file_size(dir.path() / "c.jp2"), raw) << photo;

        // In the output names the first letter is the program that wrote the JP2 file and the
        // second the one that read it, j for jasper and c for convertir: cj.bmp is convertir's
        // file read by jasper. The four pairs show that neither program depends on its own reader.
        const RunResult runs[] = {
            jasper(dir.path(), {"-f", "j.jp2", "-F", "jj.bmp", "-T", "bmp"}),
            convertir(dir.path(), {"-i", "j.jp2", "-o", "jc.bmp"}),
            jasper(dir.path(), {"-f", "c.jp2", "-F", "cj.bmp", "-T", "bmp"}),
            convertir(dir.path(), {"-i", "c.jp2", "-o", "cc.bmp"}),
        };
        for (const RunResult& run : runs) {
            EXPECT_EQ(run.status, 0) << photo << ": " << run.err;
        }
        for (const char* back : {"jj.bmp", "jc.bmp", "cj.bmp", "cc.bmp"}) {
            const ImageOwner image = read_bitmap(dir.path() / back);
            ASSERT_TRUE(image) << photo << " " << back;
            EXPECT_TRUE(same_pixels(*original, *image)) << photo << " " << back;
        }
        // A decoder from outside the project checks jasper's file too, since a mistake shared by
        // the encoder and the decoder here would cancel out in the round trips above.
        if (have_reference_decoder()) {
            const ImageOwner theirs = reference_decode(dir.path() / "j.jp2", dir.path());
            ASSERT_TRUE(theirs) << photo;
            EXPECT_TRUE(same_pixels(*original, *theirs)) << photo;
        }
    }
}

// Noise does not compress: jasper's code stream outgrows the raw samples (and the
// coder's first guess of the room it needs) and still comes back exact, where
// convertir's default keeps within the raw size.
TEST(Jasper, NoiseStaysLosslessBeyondTheRawSize)
{
    // The standard fixes the sequence of mt19937 for a given seed, so the picture is the same on
    // every run and the size comparisons below cannot pass or fail by chance.
    std::mt19937 noise(7);
    const ImageOwner image = make_image(251, 193, 3, 8, [&](int32_t, int32_t, int32_t) { return int32_t(noise() % 256); });
    // 145329 bytes, one for each sample.
    const uintmax_t raw = 251 * 193 * 3;
    TempDir dir;
    ASSERT_TRUE(write_bitmap(dir.path() / "noise.bmp", *image));

    ASSERT_EQ(jasper(dir.path(), {"-f", "noise.bmp", "-F", "noise.j2k", "-T", "j2k"}).status, 0);
    const Bytes stream = read_file(dir.path() / "noise.j2k");
    // FF 4F starts a code stream and FF 51 is its size marker, so no JP2 boxes come before it when
    // the format is j2k.
    EXPECT_TRUE(starts_with(stream, {0xFF, 0x4F, 0xFF, 0x51}));
    // This holds up the premise of the test: if the stream stayed within the raw size, the round
    // trip below would say nothing about output that outgrows it.
    EXPECT_GT(stream.size(), raw);
    ASSERT_EQ(jasper(dir.path(), {"-f", "noise.j2k", "-F", "back.bmp", "-T", "bmp"}).status, 0);
    const ImageOwner back = read_bitmap(dir.path() / "back.bmp");
    ASSERT_TRUE(back);
    EXPECT_TRUE(same_pixels(*image, *back));

    ASSERT_EQ(convertir(dir.path(), {"-i", "noise.bmp", "-o", "noise.jp2"}).status, 0);
    // Only the size is checked here and the samples are not compared, because random samples leave
    // hardly any redundancy for a lossless coder to remove.
    EXPECT_LE(fs::file_size(dir.path() / "noise.jp2"), raw);
}

// Files named for another format are read as what their bytes say.
TEST(Jasper, InputFormatComesFromTheBytesNotTheName)
{
    TempDir dir;
    const ImageOwner photo = make_photo(40, 30, 3);
    ASSERT_TRUE(write_bitmap(dir.path() / "photo.bmp", *photo));
    ASSERT_EQ(jasper(dir.path(), {"-f", "photo.bmp", "-F", "photo.jp2", "-T", "jp2"}).status, 0);
    ASSERT_EQ(jasper(dir.path(), {"-f", "photo.bmp", "-F", "photo.j2k", "-T", "j2k"}).status, 0);
    ASSERT_EQ(jasper(dir.path(), {"-f", "photo.bmp", "-F", "photo.jpg", "-T", "jpg"}).status, 0);
    ASSERT_EQ(jasper(dir.path(), {"-f", "photo.bmp", "-F", "photo.png", "-T", "png"}).status, 0);
    EXPECT_TRUE(starts_with(read_file(dir.path() / "photo.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    EXPECT_TRUE(starts_with(read_file(dir.path() / "photo.jpg"), {0xFF, 0xD8, 0xFF}));
    // JPEG loses detail, so the misnamed JPEG is compared with what read_jpeg makes of it and not
    // with the photograph. It has to be read now, before the loop renames the file.
    const ImageOwner from_jpeg = read_jpeg_file(dir.path() / "photo.jpg");
    ASSERT_TRUE(from_jpeg);

    struct Case {
        const char* source;
        const char* misnamed;
        // Borrowed from `photo` and `from_jpeg`, which outlive the table.
        const PlanarImage* expected;
    };
    const Case cases[] = {
        {"photo.bmp", "bitmap.jp2", photo.get()},
        {"photo.jp2", "jp2file.bmp", photo.get()},
        {"photo.j2k", "stream.jpg", photo.get()},
        {"photo.jpg", "jpeg.j2k", from_jpeg.get()},
        {"photo.png", "png.jp2", photo.get()},
    };
    for (const Case& c : cases) {
        // Each new name carries the extension of a format other than the one in the bytes, so a
        // choice made by name would pick the wrong reader.
        fs::rename(dir.path() / c.source, dir.path() / c.misnamed);
        const RunResult run = jasper(dir.path(), {"-f", c.misnamed, "-F", "out.bmp", "-T", "bmp"});
        // The status must be 0 before out.bmp is looked at, because from the second case on an
        // earlier round has left a file of that name.
        ASSERT_EQ(run.status, 0) << c.misnamed << ": " << run.err;
        const ImageOwner image = read_bitmap(dir.path() / "out.bmp");
        ASSERT_TRUE(image) << c.misnamed;
        EXPECT_TRUE(same_pixels(*c.expected, *image)) << c.misnamed;
    }
}

// Planes a bitmap or JPEG cannot hold are refused, and the file already at the
// output path stays as it was.
TEST(Jasper, TwelveBitStreamsAreRefusedAndTheTargetKept)
{
    const fs::path stream = corpus_path("jpeg2000/conformance/file6.jp2");
    if (stream.empty()) {
        GTEST_SKIP() << "conformance streams absent";
    }
    TempDir dir;
    fs::copy_file(stream, dir.path() / "deep.jp2");
    for (const char* format : {"bmp", "jpg"}) {
        const std::string target = std::string("old.") + format;
        // Three bytes that are neither a bitmap nor a JPEG: if the target were truncated or partly
        // written before the refusal, the comparison below would show it.
        write_file(dir.path() / target, reinterpret_cast<const uint8_t*>("old"), 3);
        const RunResult run = jasper(dir.path(), {"-f", "deep.jp2", "-F", target, "-T", format});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_EQ(run.err, "jasper: cannot write " + target +
                               ": only one 8-bit grey plane or three 8-bit colour planes without subsampling fit"
                               " (error -4)\n");
        const Bytes kept = read_file(dir.path() / target);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old") << format;
        // With the target gone, the input must be the only entry, so a temporary file left beside
        // the target fails the test.
        fs::remove(dir.path() / target);
        EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"deep.jp2"}) << format;
    }
    // Re-coding keeps the twelve bits.
    ASSERT_EQ(jasper(dir.path(), {"-f", "deep.jp2", "-F", "again.j2k", "-T", "j2k"}).status, 0);
    PlanarImage* first = nullptr;
    PlanarImage* second = nullptr;
    const Bytes a = read_file(dir.path() / "deep.jp2");
    const Bytes b = read_file(dir.path() / "again.j2k");
    // A positive result is required before the pointer is used. Each image gets its owner straight
    // after its own check, so that a failing second decode, which leaves the test at once, still
    // frees the first.
    ASSERT_GT(decode_jpeg2000(a.data(), static_cast<int64_t>(a.size()), &first), 0);
    const ImageOwner first_owned(first);
    ASSERT_GT(decode_jpeg2000(b.data(), static_cast<int64_t>(b.size()), &second), 0);
    const ImageOwner second_owned(second);
    // Had the samples passed through an 8-bit form on the way, the new stream would declare 8 bits
    // here.
    EXPECT_EQ(second->planes[0].precision, 12);
    EXPECT_TRUE(same_pixels(*first, *second));
}

}  // namespace
