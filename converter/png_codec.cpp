#include "png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "fuzz/limited_readers.h"
#include "pixel_rows.h"
#include "read_limits.h"
#include "simple_image.h"

// libpng leaves a failing call by longjmp back to the setjmp of run_read or
// run_write. Everything a job holds therefore lives in a plain record outside that
// frame (its fields keep their values across the jump) and is released by the
// caller, and no function between the setjmp and libpng owns an object with a
// destructor.

namespace {

// What a read holds; released by read_png_limited whatever happens.
struct PngRead {
    FILE* file;
    int64_t max_pixels;
    int64_t file_bytes;  // from the signature on; -1 when unknown
    png_structp png;
    png_infop info;
    PlanarImage* image;
    png_bytep pixels;  // one decoded row, or every row of an interlaced picture
    bool composited;
    int code;          // the result when libpng gives up
};

// What a write holds; released by write_png.
struct PngWrite {
    FILE* file;
    const PlanarImage* image;
    png_structp png;
    png_infop info;
    png_bytep row;
    int code;
};

// libpng's error handler: no message (the caller's code says what failed), and a
// jump back to the job's setjmp. Its error pointer is the job's code.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto* code = static_cast<int*>(png_get_error_ptr(png));
    *code = std::strstr(message, "memory") != nullptr ? -2 : -1;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// c laid over white with opacity a (0..255), rounded: (c a + 255 (255 - a)) / 255.
inline int32_t over_white(int32_t c, int32_t a)
{
    return (c * a + 255 * (255 - a) + 127) / 255;
}

// One decoded row of `channels` bytes a pixel (grey, grey + alpha, RGB, RGBA) into
// image row y.
void store_row(PngRead* job, const png_byte* bytes, int channels, png_uint_32 y)
{
    PlanarImage* image = job->image;
    const int32_t width = image->x_end;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
    int32_t* grey_or_red = image->planes[0].samples + at;
    int32_t* green = image->plane_count == 3 ? image->planes[1].samples + at : nullptr;
    int32_t* blue = image->plane_count == 3 ? image->planes[2].samples + at : nullptr;
    switch (channels) {
    case 1:
        widen_bytes(bytes, width, grey_or_red);
        return;
    case 3:
        split_pixels(bytes, width, grey_or_red, green, blue);
        return;
    case 2:
        for (int32_t x = 0; x < width; ++x) {
            const int32_t alpha = bytes[2 * x + 1];
            job->composited = job->composited || alpha != 255;
            grey_or_red[x] = over_white(bytes[2 * x], alpha);
        }
        return;
    default:
        for (int32_t x = 0; x < width; ++x) {
            const png_byte* pixel = bytes + 4 * static_cast<size_t>(x);
            const int32_t alpha = pixel[3];
            job->composited = job->composited || alpha != 255;
            grey_or_red[x] = over_white(pixel[0], alpha);
            green[x] = over_white(pixel[1], alpha);
            blue[x] = over_white(pixel[2], alpha);
        }
        return;
    }
}

// The pixels, once the header has been read; libpng may jump out of any call.
int decode_pixels(PngRead* job)
{
    png_structp png = job->png;
    png_infop info = job->info;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Grey (with or without alpha) gives one plane, palettes and RGB three. Checked
    // before libpng sizes its row buffers: the filtered rows, a byte more than the
    // samples of each, must fit in what deflate can pack into the file.
    const int32_t plane_count = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t filtered = static_cast<int64_t>(height) * (static_cast<int64_t>(png_get_rowbytes(png, info)) + 1);
    if (pixels > job->max_pixels || !claim_backed(pixels * plane_count, filtered, job->file_bytes)) {
        return -2;
    }
    png_set_expand(png);    // palette to RGB, 1, 2 and 4 bits to 8, tRNS to alpha
    png_set_scale_16(png);  // 16 bits to 8, rounded
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || channels < 1 || channels > 4 || plane_count != (channels >= 3 ? 3 : 1)) {
        return -1;
    }
    job->image = make_simple_image(static_cast<int32_t>(width), static_cast<int32_t>(height), plane_count);
    if (job->image == nullptr) {
        return -2;
    }
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // An interlaced picture is complete only after its last pass, so it is decoded
    // whole; any other a row at a time.
    const size_t rows = passes > 1 ? height : 1;
    job->pixels = static_cast<png_bytep>(std::calloc(rows, row_bytes));
    if (job->pixels == nullptr) {
        return -2;
    }
    if (passes > 1) {
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, job->pixels + y * row_bytes, nullptr);
            }
        }
        for (png_uint_32 y = 0; y < height; ++y) {
            store_row(job, job->pixels + y * row_bytes, channels, y);
        }
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, job->pixels, nullptr);
            store_row(job, job->pixels, channels, y);
        }
    }
    // The chunks after the pixels, up to IEND: a file cut short there is refused too.
    png_read_end(png, nullptr);
    return 0;
}

int run_read(PngRead* job)
{
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, job->file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return -1;
    }
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job->code, on_png_error, on_png_warning);
    if (job->png == nullptr) {
        return -2;
    }
    job->info = png_create_info_struct(job->png);
    if (job->info == nullptr) {
        return -2;
    }
    if (setjmp(png_jmpbuf(job->png)) != 0) {
        return job->code;
    }
    png_init_io(job->png, job->file);
    png_set_sig_bytes(job->png, sizeof signature);
    // The pixel count is what limits the size, not libpng's default million a side.
    png_set_user_limits(job->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Of the chunks only the header, palette, transparency and image data are used;
    // the others (text, profiles, gamma, ...) are skipped unread, so none of them,
    // whatever length it claims, makes libpng allocate its buffer.
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(job->png, job->info);
    return decode_pixels(job);
}

int run_write(PngWrite* job)
{
    const PlanarImage* image = job->image;
    const int32_t width = image->x_end - image->x_origin;
    const int32_t height = image->y_end - image->y_origin;
    const int channels = image->plane_count;
    job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job->code, on_png_error, on_png_warning);
    if (job->png == nullptr) {
        return -2;
    }
    job->info = png_create_info_struct(job->png);
    job->row = static_cast<png_bytep>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(channels)));
    if (job->info == nullptr || job->row == nullptr) {
        return -2;
    }
    if (setjmp(png_jmpbuf(job->png)) != 0) {
        return job->code;
    }
    png_init_io(job->png, job->file);
    png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    for (int32_t y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        if (channels == 1) {
            narrow_samples(image->planes[0].samples + at, width, job->row);
        } else {
            join_pixels(job->row, width, image->planes[0].samples + at, image->planes[1].samples + at,
                        image->planes[2].samples + at);
        }
        png_write_row(job->png, job->row);
    }
    png_write_end(job->png, nullptr);
    return 0;
}

}  // namespace

int read_png(FILE* file, PlanarImage** out, bool* composited)
{
    return read_png_limited(file, out, composited, kMaxImagePixels);
}

int read_png_limited(FILE* file, PlanarImage** out, bool* composited, int64_t max_pixels)
{
    if (file == nullptr || out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (composited != nullptr) {
        *composited = false;
    }
    PngRead job{};
    job.file = file;
    job.max_pixels = max_pixels;
    job.file_bytes = bytes_left_in(file);
    job.code = -1;
    const int code = run_read(&job);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    std::free(job.pixels);
    if (code != 0) {
        free_image(job.image);
        return code;
    }
    *out = job.image;
    if (composited != nullptr) {
        *composited = job.composited;
    }
    return 0;
}

int write_png(FILE* file, const PlanarImage* image)
{
    if (file == nullptr || image == nullptr) {
        return -3;
    }
    if (!is_simple_image(image)) {
        return -4;
    }
    PngWrite job{};
    job.file = file;
    job.image = image;
    job.code = -1;
    const int code = run_write(&job);
    png_destroy_write_struct(&job.png, &job.info);
    std::free(job.row);
    return code;
}
