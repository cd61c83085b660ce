/*
 * Feeds JPEG 2000 bytes to decode_jpeg2000 and read_jpeg2000_file and checks result codes, picture
 * layout and, where a bitmap can hold the result, the pixels against opj_decompress. Input comes
 * from the conformance corpus, whose tests are skipped when it is absent, or from a small picture
 * encoded on the spot, then cut or patched at known offsets. decode_bytes carries the in-memory
 * tests and ties the sign of the result to whether a picture came back. The file reader is tested
 * apart, because it folds the decoder's separate failure codes into -1 and answers 0, not a byte
 * count, on success.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"
#include "jpeg2000_codestream.h"
#include "jpeg2000_test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the decoder's own code: positive is the number of code stream bytes used, negative a
// failure. Each call also checks that a picture is handed out exactly when the result is positive,
// so the malformed-input tests check this too.
int decode_bytes(const Bytes& bytes, ImageOwner* image = nullptr)
{
    // Starts as null so that the check after a failure shows the decoder left it alone or cleared
    // it.
    PlanarImage* out = nullptr;
    const int result = decode_jpeg2000(bytes.data(), static_cast<int64_t>(bytes.size()), &out);
    if (result > 0) {
        EXPECT_NE(out, nullptr);
    } else {
        EXPECT_EQ(out, nullptr);
    }
    // Ownership is taken even when the caller wants no picture, so the many calls that look only
    // at the code do not leak.
    ImageOwner owned(out);
    if (image != nullptr) {
        *image = std::move(owned);
    }
    return result;
}

// Relative to the corpus root; corpus_path gives an empty path when the entry is absent, which the
// tests use to skip.
const fs::path kConformance = "jpeg2000/conformance";

// The 8-bit streams of one or three planes without subsampling, which a bitmap can hold.
const char* const kEightBit[] = {
    "p0_01.j2k",   "p0_04.j2k",   "p0_09.j2k",   "p0_11.j2k",   "p0_12.j2k",   "p0_14.j2k",   "p0_16.j2k",
    "p1_02.j2k",   "p1_05.j2k",   "p1_06.j2k",   "file1.jp2",   "file2.jp2",   "file4.jp2",   "file5.jp2",
    "file8.jp2",   "file9.jp2",   "a1_mono.j2c", "a2_colr.j2c", "a3_mono.j2c", "a5_mono.j2c", "b1_mono.j2c",
    "b3_mono.j2c", "c1_mono.j2c", "c2_mono.j2c", "d1_colr.j2c", "d2_colr.j2c", "e1_colr.j2c", "f1_mono.j2c",
    "f2_mono.j2c", "g1_colr.j2c", "g2_colr.j2c", "g3_colr.j2c", "g4_colr.j2c",
};

// Our image holds the code stream's planes as they are: colour boxes (palette, ICC
// profile, YCC) are not applied, so the reference decodes the bare code stream.
TEST(DecodeConformance, EightBitStreamsMatchOpenJpegsDecoder)
{
    // One stream stands for the whole set: if it is there, the others are expected too.
    if (corpus_path(kConformance / "p0_01.j2k").empty() || !have_reference_decoder()) {
        GTEST_SKIP() << "conformance streams or opj_decompress absent";
    }
    TempDir dir;
    for (const char* name : kEightBit) {
        const Bytes bytes = read_file(corpus_path(kConformance / name));
        ImageOwner ours;
        ASSERT_GT(decode_bytes(bytes, &ours), 0) << name;
        ASSERT_TRUE(ours->plane_count == 1 || ours->plane_count == 3) << name;
        // The reference comes back through an 8-bit bitmap, so the comparison means something only
        // for unsigned 8-bit planes.
        for (int32_t c = 0; c < ours->plane_count; ++c) {
            ASSERT_EQ(ours->planes[c].precision, 8) << name;
            ASSERT_EQ(ours->planes[c].is_signed, 0) << name;
        }
        // Bare streams pass through here as well and must also give an offset of 0 or more. For a
        // JP2 file, everything from that offset to the end of the file is written out.
        const int64_t start = find_jp2_codestream(bytes.data(), static_cast<int64_t>(bytes.size()));
        ASSERT_GE(start, 0) << name;
        write_file(dir.path() / "stream", bytes.data() + start, bytes.size() - static_cast<size_t>(start));
        const ImageOwner theirs = reference_decode(dir.path() / "stream", dir.path());
        ASSERT_TRUE(theirs) << name;
        EXPECT_TRUE(same_pixels(*ours, *theirs)) << name;
    }
}

// Covers the streams a bitmap cannot hold as they are: each row has a plane count other than 1 or
// 3, a depth other than 8 bits, or a subsampled plane. There is no pixel reference for them here,
// so only the layout is checked.
TEST(DecodeConformance, OtherStreamsKeepTheirDepthsAndGrids)
{
    struct Case {
        const char* name;
        int32_t planes;
        int32_t precision;  // of plane 0
        // The last plane is looked at because subsampling often spares the first: file3.jp2 has
        // three planes and a step of 2 x 2 in the last.
        int32_t x_step;     // of the last plane
        int32_t y_step;
    };
    const Case cases[] = {
        {"file3.jp2", 3, 8, 2, 2},         {"file6.jp2", 1, 12, 1, 1},        {"file7.jp2", 3, 16, 1, 1},
        {"p0_02.j2k", 1, 8, 2, 1},         {"p0_03.j2k", 1, 4, 1, 1},         {"p0_05.j2k", 4, 8, 2, 2},
        {"p0_06.j2k", 4, 12, 2, 2},        {"p0_08.j2k", 3, 12, 1, 1},        {"p0_10.j2k", 3, 8, 4, 4},
        {"p0_13.j2k", 257, 8, 1, 1},       {"p0_15.j2k", 1, 4, 1, 1},         {"p1_01.j2k", 1, 8, 2, 1},
        {"p1_03.j2k", 4, 8, 2, 2},         {"p1_04.j2k", 1, 12, 1, 1},        {"p1_07.j2k", 2, 8, 1, 1},
        {"a4_colr.j2c", 3, 8, 17, 7},      {"a6_mono_colr.j2c", 4, 8, 13, 6}, {"b2_mono.j2c", 1, 8, 5, 3},
        {"e2_colr.j2c", 3, 8, 4, 4},       {"subsampling_1.jp2", 3, 8, 2, 2}, {"subsampling_2.jp2", 3, 8, 2, 2},
        {"zoo2.jp2", 3, 8, 2, 2},
    };
    if (corpus_path(kConformance / "p0_01.j2k").empty()) {
        GTEST_SKIP() << "conformance streams absent";
    }
    for (const Case& c : cases) {
        ImageOwner image;
        ASSERT_GT(decode_bytes(read_file(corpus_path(kConformance / c.name)), &image), 0) << c.name;
        EXPECT_EQ(image->plane_count, c.planes) << c.name;
        EXPECT_EQ(image->planes[0].precision, c.precision) << c.name;
        EXPECT_EQ(image->planes[c.planes - 1].x_step, c.x_step) << c.name;
        EXPECT_EQ(image->planes[c.planes - 1].y_step, c.y_step) << c.name;
    }
}

// Codes a 40 x 30 colour picture, as a bare code stream for 1 or inside JP2 boxes for 0. The
// 4000-byte budget is above the 3600 raw bytes, and the buffer is then shrunk to the length the
// encoder returned.
Bytes small_stream(int32_t codestream_only)
{
    const ImageOwner image = make_photo(40, 30, 3);
    Bytes buffer(4000);
    const Jpeg2000Params params{4000, 1, 6, 1, codestream_only};
    buffer.resize(static_cast<size_t>(encode_jpeg2000(image.get(), buffer.data(), 4000, &params)));
    return buffer;
}

// Overwrites bytes in place and never changes the length, so later offsets stay valid. The
// argument is a copy, which keeps the original intact and lets calls be nested for several
// patches. The replacement must fit between the offset and the end.
Bytes with(Bytes bytes, size_t at, std::initializer_list<uint8_t> replacement)
{
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Pins which code each kind of damage gives: -1 for missing arguments or no bytes, -3 for data
// that ends too early or asks for too much, -4 for bytes that break the format.
TEST(DecodeMalformed, FailsWithTheCodeOfWhatIsWrong)
{
    const Bytes stream = small_stream(1);
    const Bytes jp2 = small_stream(0);
    ASSERT_GT(stream.size(), 200u);
    ASSERT_EQ(decode_bytes(stream), static_cast<int>(stream.size()));
    // The 85 bytes are the JP2 boxes ahead of the code stream, which the result does not count.
    ASSERT_EQ(decode_bytes(jp2), static_cast<int>(jp2.size() - 85));
    Bytes trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    ASSERT_EQ(decode_bytes(trailing), static_cast<int>(stream.size())) << "bytes after the end marker";

    // Image and tile of 65536 x 65536: 2^32 samples a plane.
    const Bytes huge = with(with(stream, 8, {0, 1, 0, 0, 0, 1, 0, 0}), 24, {0, 1, 0, 0, 0, 1, 0, 0});
    // The segment length is 38 bytes plus 3 for each plane, so 38 + 3 x 3 = 47, and the next
    // marker is due at offset 51. Patching there hits a marker, not the inside of a segment.
    const size_t after_siz = 2 + 2 + 47;  // SOC, then SIZ with three planes
    // A main header of 1 x 60000 pixels in tiles of one pixel, with 16 planes: 960 000
    // tiles times components, which OpenJPEG would set up (about 1 GB) while reading
    // the header, before it finds that nothing else is there.
    Bytes many_tiles = {0xFF, 0x4F, 0xFF, 0x51, 0, 38 + 3 * 16, 0, 0, 0, 0, 0, 1, 0, 0, 0xEA, 0x60};
    many_tiles.insert(many_tiles.end(), 8, 0);                  // origin
    many_tiles.insert(many_tiles.end(), {0, 0, 0, 1, 0, 0, 0, 1});  // tile size
    many_tiles.insert(many_tiles.end(), 8, 0);                  // tile origin
    many_tiles.insert(many_tiles.end(), {0, 16});
    for (int plane = 0; plane < 16; ++plane) {
        many_tiles.insert(many_tiles.end(), {7, 1, 1});
    }
    // A tile-part header ends the main header, so the scan succeeds and the refusal must come from
    // the tile count.
    many_tiles.insert(many_tiles.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 14, 0, 1});
    MainHeaderInfo header{};
    ASSERT_EQ(scan_main_header(many_tiles.data(), static_cast<int64_t>(many_tiles.size()), &header), 0);
    EXPECT_EQ(tile_components(many_tiles.data(), header), 60000 * 16);
    ASSERT_EQ(scan_main_header(stream.data(), static_cast<int64_t>(stream.size()), &header), 0);
    // One tile of three planes, the ordinary case beside the 960 000 above.
    EXPECT_EQ(tile_components(stream.data(), header), 3);

    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    };
    // In the JP2 cases, offset 77 is where the code stream box starts: its 8-byte header ends at
    // 85. A length field of 1 there announces a 64-bit length after the box type.
    const Case cases[] = {
        {"empty", {}, -1},
        {"text", {'h', 'e', 'l', 'l', 'o'}, -4},
        {"start marker only", {0xFF, 0x4F}, -3},
        {"start marker without size", {0xFF, 0x4F, 0xFF, 0x52, 0, 12}, -4},
        {"cut in the size segment", Bytes(stream.begin(), stream.begin() + 20), -3},
        {"cut in the main header", Bytes(stream.begin(), stream.begin() + 60), -3},
        {"no marker where one is due", with(stream, after_siz, {0x12, 0x34}), -4},
        {"data marker in the main header", with(stream, after_siz, {0xFF, 0x93}), -4},
        {"cut in the tile data", Bytes(stream.begin(), stream.end() - 100), -3},
        {"no end marker", Bytes(stream.begin(), stream.end() - 2), -3},
        {"image too large", huge, -3},
        {"too many tiles times components", many_tiles, -3},
        {"JP2 without a code stream box", Bytes(jp2.begin(), jp2.begin() + 77), -4},
        {"JP2 with an extended-length code stream box", with(jp2, 77, {0, 0, 0, 1}), -4},
        {"JP2 cut in the code stream", Bytes(jp2.begin(), jp2.end() - 50), -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_bytes(c.bytes), c.expected) << c.name;
    }
    PlanarImage* image = nullptr;
    EXPECT_EQ(decode_jpeg2000(nullptr, 10, &image), -1);
    EXPECT_EQ(decode_jpeg2000(stream.data(), static_cast<int64_t>(stream.size()), nullptr), -1);
}

TEST(DecodeMalformed, EveryCutFailsAndDamageNeverCrashes)
{
    for (int32_t codestream_only : {1, 0}) {
        const Bytes whole = small_stream(codestream_only);
        // Starts at 1 because an empty input gives -1, which the check below does not accept.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            const int result = decode_bytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            ASSERT_TRUE(result == -3 || result == -4) << "cut at " << cut << " gave " << result;
        }
        // The fixed seed gives the same damage in each run, so a reported round can be repeated.
        std::mt19937 random(7);
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = whole;
            for (int k = 0; k < 1 + round % 4; ++k) {
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
            }
            const int result = decode_bytes(damaged);
            // Success is allowed, since a changed byte may still leave a decodable stream with
            // other samples.
            ASSERT_TRUE(result > 0 || result == -3 || result == -4) << "round " << round << " gave " << result;
        }
    }
}

// The JP2 files of the conformance set, whose headers hold every kind of colour
// box, all pass the checks of a file's header and size.
TEST(ReadJpeg2000File, EveryConformanceJp2FileIsRead)
{
    const fs::path folder = corpus_path(kConformance.string());
    if (folder.empty() || !fs::exists(folder / "file1.jp2")) {
        GTEST_SKIP() << "conformance files absent";
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".jp2") {
            continue;
        }
        ++files;
        FILE* file = std::fopen(entry.path().c_str(), "rb");
        PlanarImage* out = nullptr;
        EXPECT_EQ(read_jpeg2000_file(file, &out), 0) << entry.path().filename();
        free_image(out);
        std::fclose(file);
    }
    // Guards against a loop that finds nothing. The 12 are the JP2 names in the two lists above,
    // six in each.
    EXPECT_EQ(files, 12);
}

TEST(ReadJpeg2000File, ReadsTheWholeFileAndMapsFailuresToMinusOne)
{
    TempDir dir;
    const Bytes stream = small_stream(0);
    // The reader does not close the file, so the caller does. Resetting the owner drops the
    // picture of the call before, and after a failure leaves it empty.
    const auto read = [&](const Bytes& contents, const char* mode, ImageOwner* image) {
        const fs::path path = dir.path() / "file";
        write_file(path, contents.data(), contents.size());
        FILE* file = std::fopen(path.c_str(), mode);
        PlanarImage* out = nullptr;
        const int result = read_jpeg2000_file(file, &out);
        std::fclose(file);
        image->reset(out);
        return result;
    };
    ImageOwner image;
    EXPECT_EQ(read(stream, "rb", &image), 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x_end, 40);
    EXPECT_EQ(read({}, "rb", &image), -1) << "empty";
    EXPECT_FALSE(image);
    EXPECT_EQ(read(Bytes(stream.begin(), stream.end() - 10), "rb", &image), -1) << "cut short";
    // Append mode keeps the contents but forbids reading, so the failure comes from the read and
    // not from an emptied file.
    EXPECT_EQ(read(stream, "ab", &image), -1) << "not readable";
    // Empty packets: valid streams of any size. Beyond what 90 bytes may ask for,
    // 2^26 samples, the picture is refused before anything is allocated for it.
    EXPECT_EQ(read(empty_packet_stream(64, 48, 3), "rb", &image), 0);
    // 8193 x 8192 is 67 117 056 samples, one column of 8192 above the limit.
    EXPECT_EQ(read(empty_packet_stream(8193, 8192, 1), "rb", &image), -1);
    PlanarImage* out = nullptr;
    EXPECT_EQ(read_jpeg2000_file(nullptr, &out), -1);
}

}  // namespace
