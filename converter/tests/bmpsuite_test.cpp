// The third-party suite: its good 8- and 24-bit uncompressed files read as their
// reference pictures show them, and every other bitmap is either read as its header
// lays it out or refused with a negative code; none crashes the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bmp.h"
#include "png_codec.h"
#include "test_support.h"

namespace {

uint32_t le(const std::string& bytes, size_t offset, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    }
    return value;
}

// The pixels as the file's own header fields place them (offset, header size, colour
// count), as red, green, blue per pixel, top row first; an index past the colour
// count is black. Uncompressed 8 and 24 bits, bottom-up rows only.
std::vector<int32_t> reference_pixels(const std::string& file, int32_t* width, int32_t* height)
{
    *width = static_cast<int32_t>(le(file, 18, 4));
    *height = static_cast<int32_t>(le(file, 22, 4));
    const int bits = static_cast<int>(le(file, 28, 2));
    const size_t offset = le(file, 10, 4);
    const size_t palette_at = 14 + le(file, 14, 4);
    const uint32_t colours = le(file, 46, 4);
    const std::string black(4, '\0');
    const int bytes_per_pixel = bits / 8;
    const size_t stride = (static_cast<size_t>(*width) * bytes_per_pixel + 3) / 4 * 4;
    std::vector<int32_t> rgb;
    for (int32_t y = 0; y < *height; ++y) {
        const size_t row = offset + static_cast<size_t>(*height - 1 - y) * stride;
        for (int32_t x = 0; x < *width; ++x) {
            const uint8_t index = static_cast<uint8_t>(file.at(row + x));
            const bool past_count = bits == 8 && colours != 0 && index >= colours;
            const std::string& bytes = past_count ? black : file;
            const size_t at = past_count ? 0 : bits == 8 ? palette_at + 4 * index : row + 3 * static_cast<size_t>(x);
            rgb.push_back(static_cast<uint8_t>(bytes.at(at + 2)));
            rgb.push_back(static_cast<uint8_t>(bytes.at(at + 1)));
            rgb.push_back(static_cast<uint8_t>(bytes.at(at)));
        }
    }
    return rgb;
}

// Red, green, blue per pixel, top row first, of an image of one or three planes.
std::vector<int32_t> rgb_of(const PlanarImage& image)
{
    std::vector<int32_t> rgb;
    const int32_t count = image.x_end * image.y_end;
    for (int32_t i = 0; i < count; ++i) {
        for (int p = 0; p < 3; ++p) {
            rgb.push_back(image.planes[image.plane_count == 3 ? p : 0].samples[i]);
        }
    }
    return rgb;
}

// Every good file of 8 or 24 bits without compression, but the top-down one (a
// negative height is refused) and the OS/2 one (another header), with its reference.
TEST(BitmapSuite, GoodFilesLookLikeTheirReferencePictures)
{
    const std::string suite = corpus_file("bmpsuite");
    if (suite.empty()) {
        GTEST_SKIP() << "corpus not found in " << QVE_CORPUS_DIR;
    }
    const struct {
        const char* bitmap;
        const char* reference;
    } files[] = {
        {"pal8-0.bmp", "pal8.png"},       {"pal8.bmp", "pal8.png"},
        {"pal8gs.bmp", "pal8gs.png"},     {"pal8nonsquare.bmp", "pal8nonsquare-e.png"},
        {"pal8v4.bmp", "pal8.png"},       {"pal8v5.bmp", "pal8.png"},
        {"pal8w124.bmp", "pal8w124.png"}, {"pal8w125.bmp", "pal8w125.png"},
        {"pal8w126.bmp", "pal8w126.png"}, {"rgb24.bmp", "rgb24.png"},
        {"rgb24pal.bmp", "rgb24.png"},
    };
    for (const auto& f : files) {
        int code = 1;
        const ImageOwner image = read_bmp_bytes(read_file(suite + "/g/" + f.bitmap), &code);
        ASSERT_EQ(code, 0) << f.bitmap;
        const ImageOwner reference = read_png_bytes(read_file(suite + "/html/" + f.reference), &code);
        ASSERT_EQ(code, 0) << f.reference;
        ASSERT_EQ(image->x_end, reference->x_end) << f.bitmap;
        ASSERT_EQ(image->y_end, reference->y_end) << f.bitmap;
        EXPECT_EQ(rgb_of(*image), rgb_of(*reference)) << f.bitmap;
    }
    int code = 0;
    EXPECT_EQ(read_bmp_bytes(read_file(suite + "/g/pal8os2.bmp"), &code), nullptr);
    EXPECT_EQ(code, -5);
    EXPECT_EQ(read_bmp_bytes(read_file(suite + "/g/pal8topdown.bmp"), &code), nullptr);
    EXPECT_EQ(code, -2);
}

TEST(BitmapSuite, EveryFileReadAsItIsOrRefused)
{
    const std::string suite = corpus_file("bmpsuite");
    if (suite.empty()) {
        GTEST_SKIP() << "corpus not found in " << QVE_CORPUS_DIR;
    }
    std::vector<std::string> accepted;
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(suite)) {
        if (entry.path().extension() != ".bmp") {
            continue;
        }
        ++files;
        const std::string name = entry.path().lexically_relative(suite).string();
        const std::string bytes = read_file(entry.path().string());
        int code = 1;
        const ImageOwner image = read_bmp_bytes(bytes, &code);
        ASSERT_LE(code, 0) << name;
        if (code < 0) {
            EXPECT_EQ(image, nullptr) << name;
            continue;
        }
        accepted.push_back(name);
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<int32_t> expected = reference_pixels(bytes, &width, &height);
        ASSERT_EQ(image->x_end, width) << name;
        ASSERT_EQ(image->y_end, height) << name;
        EXPECT_EQ(rgb_of(*image), expected) << name;
    }
    EXPECT_GT(files, 80u);
    // The plain 8-bit and 24-bit files of the suite are among those read.
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "g/rgb24.bmp"), accepted.end());
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "g/pal8-0.bmp"), accepted.end());
}

}  // namespace
