// Every bitmap of the third-party suite is either read as it really is or refused
// with a negative code; none crashes the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bmp.h"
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
// count), as red, green, blue per pixel, top row first. Uncompressed 8 and 24 bits,
// bottom-up rows only.
std::vector<int32_t> reference_pixels(const std::string& file, int32_t* width, int32_t* height)
{
    *width = static_cast<int32_t>(le(file, 18, 4));
    *height = static_cast<int32_t>(le(file, 22, 4));
    const int bits = static_cast<int>(le(file, 28, 2));
    const size_t offset = le(file, 10, 4);
    const size_t palette_at = 14 + le(file, 14, 4);
    const int bytes_per_pixel = bits / 8;
    const size_t stride = (static_cast<size_t>(*width) * bytes_per_pixel + 3) / 4 * 4;
    std::vector<int32_t> rgb;
    for (int32_t y = 0; y < *height; ++y) {
        const size_t row = offset + static_cast<size_t>(*height - 1 - y) * stride;
        for (int32_t x = 0; x < *width; ++x) {
            const size_t at = bits == 8 ? palette_at + 4 * static_cast<uint8_t>(file.at(row + x))
                                        : row + 3 * static_cast<size_t>(x);
            rgb.push_back(static_cast<uint8_t>(file.at(at + 2)));
            rgb.push_back(static_cast<uint8_t>(file.at(at + 1)));
            rgb.push_back(static_cast<uint8_t>(file.at(at)));
        }
    }
    return rgb;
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
        std::vector<int32_t> got;
        for (int32_t i = 0; i < width * height; ++i) {
            for (int p = 0; p < 3; ++p) {
                got.push_back(image->planes[image->plane_count == 3 ? p : 0].samples[i]);
            }
        }
        EXPECT_EQ(got, expected) << name;
    }
    EXPECT_GT(files, 80u);
    // The plain 8-bit and 24-bit files of the suite are among those read.
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "g/rgb24.bmp"), accepted.end());
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "g/pal8-0.bmp"), accepted.end());
}

}  // namespace
