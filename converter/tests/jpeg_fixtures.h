// JPEG files made in memory for the tests, through the library's own encoder,
// and the same files made to claim a larger picture than they hold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

// A JPEG made through the library's interface for `precision`: `sample` gives
// component c at (x, y); lossless (predictor 1, no point transform) or lossy, with
// Huffman or arithmetic coding.
template <typename Sample>
std::string memory_jpeg(int32_t width, int32_t height, int components, J_COLOR_SPACE space, int precision,
                        bool lossless, JDIMENSION (*write)(j_compress_ptr, Sample**, JDIMENSION),
                        int32_t (*sample)(int32_t x, int32_t y, int c), bool arithmetic = false)
{
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = components;
    encoder.in_color_space = space;
    encoder.data_precision = precision;
    jpeg_set_defaults(&encoder);
    if (lossless) {
        jpeg_enable_lossless(&encoder, 1, 0);
    }
    encoder.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&encoder, TRUE);
    std::vector<Sample> row(static_cast<size_t>(width) * components);
    while (encoder.next_scanline < encoder.image_height) {
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                row[static_cast<size_t>(x) * components + c] =
                    static_cast<Sample>(sample(x, static_cast<int32_t>(encoder.next_scanline), c));
            }
        }
        Sample* rows[1] = {row.data()};
        write(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// `jpeg` whose frame header claims width x height, cut `kept` bytes after its
// first start-of-scan segment (std::string::npos: not cut).
inline std::string claiming(std::string jpeg, uint16_t width, uint16_t height, size_t kept)
{
    const auto at = [&](size_t i) { return static_cast<uint8_t>(jpeg[i]); };
    for (size_t i = 2; i + 4 <= jpeg.size() && at(i) == 0xFF;) {
        const uint8_t marker = at(i + 1);
        const size_t segment_end = i + 2 + (size_t{at(i + 2)} << 8 | at(i + 3));
        // Frame headers SOF0 to SOF15, less DHT, JPG and DAC: precision, height, width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
        }
        if (marker == 0xDA) {
            return kept == std::string::npos ? jpeg : jpeg.substr(0, segment_end + kept);
        }
        i = segment_end;
    }
    return jpeg;
}

// Sample functions for the fixtures: a ramp within 8 bits, and within 12.
inline int32_t ramp8(int32_t x, int32_t y, int c)
{
    return (x * 7 + y * 3 + c * 50) % 256;
}

inline int32_t ramp12(int32_t x, int32_t y, int c)
{
    return (x * 97 + y * 31 + c * 800) % 4096;
}
