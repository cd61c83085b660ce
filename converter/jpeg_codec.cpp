#include "jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

#include "pixel_rows.h"
#include "read_limits.h"
#include "simple_image.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr library;  // first, so the library's pointer to it is ours too
    jmp_buf jump;            // used by the recoverable reader only
};

// Everything a decoding holds, on the heap so that it stays valid after a jump out
// of the library.
struct ReadJob {
    ErrorManager errors;
    jpeg_decompress_struct decoder;
    PlanarImage* image;
    void* row;  // one scanline of JSAMPLE, J12SAMPLE or J16SAMPLE
};

[[noreturn]] void jump_back(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 1);
}

void print_nothing(j_common_ptr) {}

void release(ReadJob* job)
{
    jpeg_destroy_decompress(&job->decoder);
    free_image(job->image);
    std::free(job->row);
    std::free(job);
}

void store_row(const JSAMPLE* row, int32_t width, PlanarImage* image, size_t row_start)
{
    if (image->plane_count == 1) {
        widen_bytes(row, width, image->planes[0].samples + row_start);
    } else {
        split_pixels(row, width, image->planes[0].samples + row_start, image->planes[1].samples + row_start,
                     image->planes[2].samples + row_start);
    }
}

// A scanline of samples deeper than 8 bits (12-bit, or lossless up to 16).
template <typename Sample>
void store_row(const Sample* row, int32_t width, PlanarImage* image, size_t row_start)
{
    const int32_t planes = image->plane_count;
    for (int32_t p = 0; p < planes; ++p) {
        int32_t* samples = image->planes[p].samples + row_start;
        for (int32_t x = 0; x < width; ++x) {
            samples[x] = row[static_cast<size_t>(x) * planes + p];
        }
    }
}

// The next scanline through the library's interface for the data precision.
bool read_row(jpeg_decompress_struct* decoder, void* row, int32_t width, PlanarImage* image, size_t row_start)
{
    if (decoder->data_precision <= 8) {
        JSAMPROW rows[1] = {static_cast<JSAMPLE*>(row)};
        if (jpeg_read_scanlines(decoder, rows, 1) != 1) {
            return false;
        }
        store_row(rows[0], width, image, row_start);
    } else if (decoder->data_precision <= 12) {
        J12SAMPROW rows[1] = {static_cast<J12SAMPLE*>(row)};
        if (jpeg12_read_scanlines(decoder, rows, 1) != 1) {
            return false;
        }
        store_row(rows[0], width, image, row_start);
    } else {
        J16SAMPROW rows[1] = {static_cast<J16SAMPLE*>(row)};
        if (jpeg16_read_scanlines(decoder, rows, 1) != 1) {
            return false;
        }
        store_row(rows[0], width, image, row_start);
    }
    return true;
}

// The fewest bytes that can hold the coded data of the header's picture, once
// jpeg_read_header has laid out its components: Huffman coding spends at least
// one bit on every 8 x 8 block of every component (its DC difference, in the first
// scan that holds it) or, in lossless files, on every sample. Arithmetic coding
// has no such floor: 0.
int64_t least_coded_bytes(const jpeg_decompress_struct* decoder)
{
    if (decoder->arith_code) {
        return 0;
    }
    int64_t units = 0;
    for (int c = 0; c < decoder->num_components; ++c) {
        const jpeg_component_info& component = decoder->comp_info[c];
        units += int64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return (units + 7) / 8;
}

// 0 with job->image filled; a negative code otherwise (the caller releases the job).
// `file_bytes` is the file's length from where the JPEG starts, or -1 when unknown.
int decode(ReadJob* job, FILE* file, int64_t file_bytes, int64_t max_pixels)
{
    jpeg_decompress_struct* decoder = &job->decoder;
    jpeg_stdio_src(decoder, file);
    jpeg_read_header(decoder, TRUE);
    // Before the library sizes its own buffers from the header: a picture larger
    // than any, one whose coded data cannot fit in the file (the library would
    // make up the rest), one beyond what the file's length allows.
    const int64_t pixels = int64_t{decoder->image_width} * decoder->image_height;
    if (pixels > max_pixels) {
        return -2;
    }
    if (file_bytes >= 0 && file_bytes < least_coded_bytes(decoder)) {
        return -1;
    }
    const int64_t allowed = samples_allowed(file_bytes);
    if (pixels * (decoder->out_color_space == JCS_GRAYSCALE ? 1 : 3) > allowed) {
        return -2;
    }
    // The library's own whole-picture buffers (progressive and multi-scan files)
    // get no more than our planes may take.
    decoder->mem->max_memory_to_use =
        static_cast<long>(std::min(allowed, 3 * kMaxImagePixels) * static_cast<int64_t>(sizeof(int32_t)));
    jpeg_start_decompress(decoder);
    int32_t plane_count = 0;
    if (decoder->out_color_space == JCS_GRAYSCALE) {
        plane_count = 1;
    } else if (decoder->out_color_space == JCS_RGB) {
        plane_count = 3;
    } else {
        return -4;
    }
    const auto width = static_cast<int32_t>(decoder->output_width);
    const auto height = static_cast<int32_t>(decoder->output_height);
    const size_t sample_bytes = decoder->data_precision <= 8 ? sizeof(JSAMPLE) : sizeof(J16SAMPLE);
    job->image = make_simple_image(width, height, plane_count);
    job->row = std::malloc(static_cast<size_t>(width) * plane_count * sample_bytes);
    if (job->image == nullptr || job->row == nullptr) {
        return -2;
    }
    // Lossless JPEG has data precisions of 2 to 16 bits and lossy of 8 or 12; the
    // samples come as they are, so the record keeps their precision and a writer
    // for 8-bit planes refuses them rather than show a picture too dark.
    for (int32_t p = 0; p < plane_count; ++p) {
        job->image->planes[p].precision = decoder->data_precision;
    }
    while (decoder->output_scanline < decoder->output_height) {
        const size_t row_start = static_cast<size_t>(decoder->output_scanline) * width;
        if (!read_row(decoder, job->row, width, job->image, row_start)) {
            return -1;  // only a suspending data source stops here, and ours never does
        }
    }
    jpeg_finish_decompress(decoder);
    return 0;
}

int read_jpeg_with(FILE* file, PlanarImage** out, int64_t max_pixels, bool recoverable)
{
    if (file == nullptr || out == nullptr) {
        return -1;
    }
    *out = nullptr;
    auto* const job = static_cast<ReadJob*>(std::calloc(1, sizeof(ReadJob)));
    if (job == nullptr) {
        return -2;
    }
    job->decoder.err = jpeg_std_error(&job->errors.library);
    if (recoverable) {
        job->errors.library.error_exit = jump_back;
        job->errors.library.output_message = print_nothing;
        if (setjmp(job->errors.jump) != 0) {
            release(job);
            return -1;
        }
    }
    const int64_t file_bytes = bytes_left_in(file);
    jpeg_create_decompress(&job->decoder);
    const int result = decode(job, file, file_bytes, max_pixels);
    if (result == 0) {
        *out = job->image;
        job->image = nullptr;
    }
    release(job);
    return result;
}

}  // namespace

int read_jpeg(FILE* file, PlanarImage** out)
{
    return read_jpeg_with(file, out, kMaxImagePixels, false);
}

int read_jpeg_recoverable(FILE* file, PlanarImage** out, int64_t max_pixels)
{
    return read_jpeg_with(file, out, max_pixels, true);
}

int write_jpeg(FILE* file, const PlanarImage* image, int32_t quality)
{
    if (file == nullptr || image == nullptr) {
        return -3;
    }
    if (!is_simple_image(image)) {
        return -4;
    }
    const int32_t width = image->x_end - image->x_origin;
    const int32_t height = image->y_end - image->y_origin;
    const int32_t plane_count = image->plane_count;

    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = plane_count;
    encoder.in_color_space = plane_count == 3 ? JCS_RGB : JCS_GRAYSCALE;
    encoder.data_precision = 8;
    jpeg_set_defaults(&encoder);
    jpeg_stdio_dest(&encoder, file);
    if (quality == -1) {
        // Stored in the input's own colour space: RGB stays RGB (with the Adobe marker
        // that says so), so only the point transform loses anything.
        jpeg_set_colorspace(&encoder, encoder.in_color_space);
        jpeg_enable_lossless(&encoder, 1, 1);
    } else {
        jpeg_set_quality(&encoder, quality, FALSE);
    }
    jpeg_start_compress(&encoder, TRUE);

    auto* row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * plane_count));
    if (row == nullptr) {
        jpeg_destroy_compress(&encoder);
        return -2;
    }
    for (int32_t y = 0; y < height; ++y) {
        const size_t row_start = static_cast<size_t>(y) * width;
        if (plane_count == 1) {
            narrow_samples(image->planes[0].samples + row_start, width, row);
        } else {
            join_pixels(row, width, image->planes[0].samples + row_start, image->planes[1].samples + row_start,
                        image->planes[2].samples + row_start);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::free(row);
    return 0;
}
