#include "bmp.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "fuzz/limited_readers.h"
#include "pixel_rows.h"
#include "read_limits.h"
#include "simple_image.h"

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kHeaderBytes = 54;  // file header and the 40 bytes every information header starts with
constexpr int kPaletteBytes = 1024;
constexpr int kUnsupportedLayout = -5;

// Pixel bytes move through a buffer of whole pixels plus a row's padding, a whole
// row at a time for rows of up to 16384 colour pixels.
constexpr int kChunkPixels = 16384;
constexpr int kChunkBytes = 3 * kChunkPixels + 3;

int64_t row_stride(int64_t width, int bytes_per_pixel)
{
    return (width * bytes_per_pixel + 3) / 4 * 4;
}

// The samples of each plane for every palette index.
struct PaletteLevels {
    int32_t red[256];
    int32_t green[256];
    int32_t blue[256];
    bool grey;
};

// The Windows information headers: 40 bytes, and the versions that add colour
// masks (52, 56), colour space (108) and rendering intent and profile (124) to it.
// OS/2 headers (12, 16, 64 bytes) place the fields differently.
bool is_windows_info_header(uint32_t bytes)
{
    return bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

// Reads and drops `count` bytes; false when the file ends first.
bool skip_bytes(FILE* file, int64_t count)
{
    uint8_t dropped[4096];
    while (count > 0) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count, sizeof dropped));
        if (std::fread(dropped, 1, chunk, file) != chunk) {
            return false;
        }
        count -= static_cast<int64_t>(chunk);
    }
    return true;
}

PaletteLevels palette_levels(const uint8_t* palette)
{
    PaletteLevels levels{};
    levels.grey = true;
    for (int i = 0; i < 256; ++i) {
        levels.blue[i] = palette[4 * i];
        levels.green[i] = palette[4 * i + 1];
        levels.red[i] = palette[4 * i + 2];
        levels.grey = levels.grey && levels.red[i] == levels.green[i] && levels.red[i] == levels.blue[i];
    }
    return levels;
}

void store_pixels(const uint8_t* bytes, int32_t count, int bits, const PaletteLevels& levels,
                  int32_t* const planes[3])
{
    if (bits == 24) {
        split_pixels(bytes, count, planes[2], planes[1], planes[0]);  // blue, green, red
    } else if (levels.grey) {
        int32_t* grey = planes[0];
        for (int32_t i = 0; i < count; ++i) {
            grey[i] = levels.red[bytes[i]];
        }
    } else {
        int32_t* red = planes[0];
        int32_t* green = planes[1];
        int32_t* blue = planes[2];
        for (int32_t i = 0; i < count; ++i) {
            red[i] = levels.red[bytes[i]];
            green[i] = levels.green[bytes[i]];
            blue[i] = levels.blue[bytes[i]];
        }
    }
}

// false when the file ends before the row does.
bool read_row(FILE* file, uint8_t* buffer, int32_t width, int bits, int pad, const PaletteLevels& levels,
              int32_t* const planes[3])
{
    const int bytes_per_pixel = bits / 8;
    for (int32_t x = 0; x < width; x += kChunkPixels) {
        const int32_t count = std::min(width - x, kChunkPixels);
        const size_t bytes = static_cast<size_t>(count) * bytes_per_pixel + (x + count == width ? pad : 0);
        if (std::fread(buffer, 1, bytes, file) != bytes) {
            return false;
        }
        int32_t* const at[3] = {planes[0] + x, planes[1] == nullptr ? nullptr : planes[1] + x,
                                planes[2] == nullptr ? nullptr : planes[2] + x};
        store_pixels(buffer, count, bits, levels, at);
    }
    return true;
}

// false when a write fails.
bool write_row(FILE* file, uint8_t* buffer, int32_t width, int pad, const int32_t* const planes[3],
               int plane_count)
{
    const int bytes_per_pixel = plane_count;
    for (int32_t x = 0; x < width; x += kChunkPixels) {
        const int32_t count = std::min(width - x, kChunkPixels);
        if (plane_count == 1) {
            narrow_samples(planes[0] + x, count, buffer);
        } else {
            join_pixels(buffer, count, planes[2] + x, planes[1] + x, planes[0] + x);  // blue, green, red
        }
        size_t bytes = static_cast<size_t>(count) * bytes_per_pixel;
        if (x + count == width) {
            std::memset(buffer + bytes, 0, pad);
            bytes += pad;
        }
        if (std::fwrite(buffer, 1, bytes, file) != bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace

int read_bmp(FILE* file, PlanarImage** out)
{
    return read_bmp_limited(file, out, kMaxImagePixels);
}

int read_bmp_limited(FILE* file, PlanarImage** out, int64_t max_pixels)
{
    if (file == nullptr || out == nullptr) {
        return -1;
    }
    *out = nullptr;
    uint8_t header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) {
        return -1;
    }
    if (header[0] != 'B' || header[1] != 'M') {
        return -1;
    }
    const auto width = static_cast<int32_t>(read_le32(header + 18));
    const auto height = static_cast<int32_t>(read_le32(header + 22));
    const int bits = header[28] | header[29] << 8;
    if (bits != 8 && bits != 24) {
        return kUnsupportedLayout;
    }
    const uint32_t info_bytes = read_le32(header + 14);
    if (read_le32(header + 30) != 0 || !is_windows_info_header(info_bytes)) {
        return kUnsupportedLayout;
    }

    // Where the palette ends and the pixels begin, as the file says; both are checked
    // against each other before anything is read past the headers.
    const uint32_t pixel_offset = read_le32(header + 10);
    const uint32_t colours_used = read_le32(header + 46);
    const int64_t palette_entries = bits == 24 ? 0 : pixel_offset == 0 || colours_used == 0 ? 256 : colours_used;
    const int64_t palette_end = kFileHeaderBytes + int64_t{info_bytes} + 4 * palette_entries;
    const int64_t pixels_at = pixel_offset == 0 ? palette_end : pixel_offset;
    if (pixels_at < palette_end) {
        return -1;  // pixels inside the headers, or a palette longer than the room left for it
    }
    if (!skip_bytes(file, info_bytes - (kHeaderBytes - kFileHeaderBytes))) {
        return -1;
    }
    // Entries past the file's count stay black: a pixel may name one all the same.
    uint8_t palette[kPaletteBytes] = {};
    const int64_t palette_bytes = std::min<int64_t>(4 * palette_entries, kPaletteBytes);
    if (std::fread(palette, 1, static_cast<size_t>(palette_bytes), file) != static_cast<size_t>(palette_bytes)) {
        return -1;
    }
    if (!skip_bytes(file, pixels_at - palette_end + (4 * palette_entries - palette_bytes))) {
        return -1;
    }
    const PaletteLevels levels = bits == 8 ? palette_levels(palette) : PaletteLevels{};
    const int32_t plane_count = bits == 8 && levels.grey ? 1 : 3;

    // Sizes are checked where the samples are allocated, so that a file cut short
    // before its pixels still gives -1 whatever its sizes.
    if (width < 0 || height < 0) {
        return -2;
    }
    if (width == 0 || height == 0) {
        return kUnsupportedLayout;
    }
    if (int64_t{width} * height > max_pixels) {
        return -2;
    }
    // The rows must be in the file before their samples are allocated; a file of
    // unknown length gets the ceiling of any file.
    const int64_t row_bytes = row_stride(width, bits / 8);
    const int64_t left = bytes_left_in(file);
    if (left >= 0 && left / row_bytes < height) {
        return -1;
    }
    if (int64_t{width} * height * plane_count > samples_allowed(left)) {
        return -2;
    }
    PlanarImage* image = make_simple_image(width, height, plane_count);
    if (image == nullptr) {
        return -2;
    }

    static_assert(kChunkBytes <= 65536, "row buffer lives on the stack");
    uint8_t buffer[kChunkBytes];
    const int pad = static_cast<int>(row_bytes - int64_t{width} * (bits / 8));
    for (int32_t r = 0; r < height; ++r) {
        // The file's first row is the picture's bottom row.
        const size_t row_start = static_cast<size_t>(height - 1 - r) * static_cast<size_t>(width);
        int32_t* const planes[3] = {image->planes[0].samples + row_start,
                                    plane_count == 3 ? image->planes[1].samples + row_start : nullptr,
                                    plane_count == 3 ? image->planes[2].samples + row_start : nullptr};
        if (!read_row(file, buffer, width, bits, pad, levels, planes)) {
            free_image(image);
            return -1;
        }
    }
    *out = image;
    return 0;
}

int write_bmp(FILE* file, const PlanarImage* image)
{
    if (file == nullptr || image == nullptr) {
        return -3;
    }
    if (!is_simple_image(image)) {
        return -4;
    }
    const int32_t width = image->x_end - image->x_origin;
    const int32_t height = image->y_end - image->y_origin;
    const int plane_count = image->plane_count;
    const int64_t stride = row_stride(width, plane_count);
    const uint32_t pixel_offset = plane_count == 1 ? kHeaderBytes + kPaletteBytes : kHeaderBytes;

    uint8_t header[kHeaderBytes + kPaletteBytes] = {'B', 'M'};
    write_le32(header + 2, static_cast<uint32_t>(pixel_offset + stride * height));
    write_le32(header + 10, pixel_offset);
    write_le32(header + 14, 40);
    write_le32(header + 18, static_cast<uint32_t>(width));
    write_le32(header + 22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = plane_count == 1 ? 8 : 24;
    write_le32(header + 38, 5904);
    write_le32(header + 42, 5904);
    if (plane_count == 1) {
        for (int i = 0; i < 256; ++i) {
            uint8_t* entry = header + kHeaderBytes + 4 * i;
            entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
        }
    }
    if (std::fwrite(header, 1, pixel_offset, file) != pixel_offset) {
        return -1;
    }

    uint8_t buffer[kChunkBytes];
    const int pad = static_cast<int>(stride - int64_t{width} * plane_count);
    for (int32_t y = height - 1; y >= 0; --y) {
        const size_t row_start = static_cast<size_t>(y) * static_cast<size_t>(width);
        const int32_t* const planes[3] = {image->planes[0].samples + row_start,
                                          plane_count == 3 ? image->planes[1].samples + row_start : nullptr,
                                          plane_count == 3 ? image->planes[2].samples + row_start : nullptr};
        if (!write_row(file, buffer, width, pad, planes, plane_count)) {
            return -1;
        }
    }
    return 0;
}
