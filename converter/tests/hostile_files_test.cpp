// Files of a hundred bytes or so whose headers claim a picture of 12336 x 12336
// pixels, through the real programs: each refuses them at once with its reader's
// message, writes nothing and never holds 256 MiB. They run with 1 GiB of address
// space, so that a reader that did set out to allocate such a picture fails fast
// rather than take the machine's memory.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp.h"
#include "jp2_boxes.h"
#include "jpeg2000_test_support.h"
#include "jpeg_fixtures.h"
#include "png_codec.h"
#include "simple_image.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kClaimed = 12336;
constexpr int64_t kAddressSpace = int64_t{1} << 30;
constexpr long kMemoryGoalKib = 256 * 1024;

Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

void put32be(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// What a writer of the converter makes of a 1 x 1 colour picture.
Bytes written_by(int (*writer)(FILE*, const PlanarImage*))
{
    const ImageOwner pixel(make_simple_image(1, 1, 3));
    FILE* file = std::tmpfile();
    EXPECT_EQ(writer(file, pixel.get()), 0);
    Bytes bytes(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

Bytes claimed_bitmap()
{
    Bytes bmp = written_by(write_bmp);
    for (const size_t at : {18u, 22u}) {
        bmp[at] = kClaimed & 0xFF;
        bmp[at + 1] = kClaimed >> 8;
    }
    return bmp;
}

// The image header's width and height, and its check value mended.
Bytes claimed_png()
{
    Bytes png = written_by(write_png);
    put32be(png, 16, kClaimed);
    put32be(png, 20, kClaimed);
    put32be(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// The converter's JP2 boxes, for a grey picture of the stream's size, around `stream`.
Bytes jp2_around(const Bytes& stream)
{
    ImagePlane grey{1, 1, 8, 0, nullptr};
    const PlanarImage claimed{kClaimed, kClaimed, 0, 0, 1, &grey};
    Bytes file(static_cast<size_t>(jp2_header_size(&claimed)));
    EXPECT_EQ(write_jp2_header(&claimed, file.data(), static_cast<int32_t>(file.size())),
              static_cast<int32_t>(file.size()));
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

struct Hostile {
    const char* name;
    Bytes bytes;
    const char* file;
    int code;           // of the reader, as convertir prints it
    bool read_by_analiza;  // which takes no PNG
};

void PrintTo(const Hostile& h, std::ostream* out)
{
    *out << h.name << " (" << h.bytes.size() << " bytes)";
}

std::vector<Hostile> hostile_files()
{
    const std::string lossless = memory_jpeg<J12SAMPLE>(8, 8, 3, JCS_RGB, 12, true, jpeg12_write_scanlines, ramp12);
    const std::string arithmetic =
        memory_jpeg<JSAMPLE>(8, 8, 1, JCS_GRAYSCALE, 8, false, jpeg_write_scanlines, ramp8, true);
    // One plane: 152 million samples, within what the decoder takes from any header.
    const Bytes stream = empty_packet_stream(kClaimed, kClaimed, 1);
    return {
        {"LosslessTwelveBitJpeg", bytes_of(claiming(lossless, kClaimed, kClaimed, 4)), "in.jpg", -1, true},
        {"ArithmeticJpeg", bytes_of(claiming(arithmetic, kClaimed, kClaimed, 4)), "in.jpg", -2, true},
        {"CodeStreamOfEmptyPackets", stream, "in.j2k", -1, true},
        {"Jp2FileOfEmptyPackets", jp2_around(stream), "in.jp2", -1, true},
        // 43 692 tiles of 64 x 48 of four components: OpenJPEG would set up 560 MB
        // for them while reading the header (the fuzzer's find).
        {"CodeStreamOfManyTiles", empty_packet_stream(64, 2097200, 4, 64, 48), "in.j2k", -1, true},
        {"Png", claimed_png(), "in.png", -2, false},
        {"Bitmap", claimed_bitmap(), "in.bmp", -1, true},
    };
}

class HostileFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, IsRefusedAtOnceWithLittleMemory)
{
    const Hostile& h = GetParam();
    ASSERT_LE(h.bytes.size(), 200u);
    TempDir dir;
    write_file(dir.path() / h.file, h.bytes.data(), h.bytes.size());
    const std::string input = h.file;
    for (const char* output : {"out.bmp", "out.jp2"}) {
        const RunResult run = run_program(CONVERTIR_PATH, {"-i", input, "-o", output}, dir.path(), {}, kAddressSpace);
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.out + run.err, "error " + std::to_string(h.code) + " occured") << output;
        EXPECT_LT(run.peak_kib, kMemoryGoalKib) << output;
    }
    const RunResult jasper =
        run_program(JASPER_PATH, {"-f", input, "-F", "out.jp2", "-T", "jp2"}, dir.path(), {}, kAddressSpace);
    EXPECT_EQ(jasper.status, 1);
    EXPECT_EQ(jasper.err, "jasper: cannot read " + input + ": " +
                              (h.code == -2 ? "not enough memory, or the picture is too large"
                                            : "the file is damaged or cut short") +
                              " (error " + std::to_string(h.code) + ")\n");
    EXPECT_LT(jasper.peak_kib, kMemoryGoalKib);
    if (h.read_by_analiza) {
        const RunResult analiza = run_program(ANALIZA_PATH, {input, input, "mark.txt"}, dir.path(), {}, kAddressSpace);
        EXPECT_EQ(analiza.status, 1);
        EXPECT_EQ(analiza.err.rfind("analiza: " + input + ": ", 0), 0u) << analiza.err;
        EXPECT_LT(analiza.peak_kib, kMemoryGoalKib);
    }
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{input});
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(hostile_files()),
                         [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

// What a file of 90 bytes may claim converts within the same memory: a flat
// 4096 x 4095 grey picture.
TEST(HostileFiles, AFlatPictureOfAnyFileConvertsWithinTheGoal)
{
    TempDir dir;
    const Bytes stream = empty_packet_stream(4096, 4095, 1);
    write_file(dir.path() / "in.j2k", stream.data(), stream.size());
    const RunResult run = run_program(CONVERTIR_PATH, {"-i", "in.j2k", "-o", "out.bmp"}, dir.path(), {}, kAddressSpace);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_LT(run.peak_kib, kMemoryGoalKib);
    EXPECT_EQ(fs::file_size(dir.path() / "out.bmp"), 1078u + 4096u * 4095u);
}

// A white 4096 x 4096 colour page is a PNG file of some 60 KB and a JP2 file of
// some 600 bytes, far more samples a byte than any photograph: the converter
// reads back what it wrote.
TEST(HostileFiles, AWhitePageGoesThroughPngAndJp2AndBack)
{
    TempDir dir;
    const ImageOwner page(make_simple_image(4096, 4096, 3));
    for (int32_t p = 0; p < 3; ++p) {
        std::fill_n(page->planes[p].samples, size_t{4096} * 4096, 255);
    }
    FILE* png = std::fopen((dir.path() / "page.png").c_str(), "wb");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(write_png(png, page.get()), 0);
    ASSERT_EQ(std::fclose(png), 0);
    ASSERT_LT(fs::file_size(dir.path() / "page.png"), 100'000u);
    for (const auto& [in, out] : {std::pair{"page.png", "page.jp2"}, std::pair{"page.jp2", "back.bmp"}}) {
        const RunResult run = run_program(CONVERTIR_PATH, {"-i", in, "-o", out}, dir.path());
        ASSERT_EQ(run.status, 0) << in << ": " << run.out << run.err;
    }
    EXPECT_LT(fs::file_size(dir.path() / "page.jp2"), 2'000u);
    const Bytes back = read_file(dir.path() / "back.bmp");
    ASSERT_EQ(back.size(), 54u + size_t{4096} * 4096 * 3);
    EXPECT_TRUE(std::all_of(back.begin() + 54, back.end(), [](uint8_t b) { return b == 255; }));
}

}  // namespace
