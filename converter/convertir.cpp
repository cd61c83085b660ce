// convertir: converts one image file per run between Windows bitmap (.bmp), JPEG
// (.jpg), JPEG 2000 (.j2k code stream, .jp2 file) and PNG (.png), the formats chosen
// by the file name extensions.
//
//     convertir -i infile -o outfile [-q quality|lossless] [-s size[k|m] | -r ratio]
//
// Status 0 after a conversion, 1 after any failure. The whole input is read into one
// PlanarImage before the output is written; the output appears only when complete.
// JPEG 2000 is coded on as many threads as there are processors, or as the
// environment variable QVE_THREADS says (1 to 64).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bmp.h"
#include "file_type.h"
#include "jpeg2000.h"
#include "jpeg_codec.h"
#include "messages.h"
#include "output_file.h"
#include "png_codec.h"
#include "settings.h"
#include "stream_buffers.h"

namespace {

// 0 and the image, with *composited set when transparency was laid over white; a
// reader's negative code.
int read_image(FileType type, FILE* input, PlanarImage** image, bool* composited)
{
    switch (type) {
    case FileType::bmp:
        return read_bmp(input, image);
    case FileType::png:
        return read_png(input, image, composited);
    case FileType::jpg:
        return read_jpeg(input, image);
    case FileType::j2k:
    case FileType::jp2:
        return read_jpeg2000_file(input, image);
    case FileType::unknown:
        break;
    }
    return -1;
}

// The JPEG 2000 byte budget of the settings, in double precision so that no value
// wraps, and in *size the size setting after a ratio has replaced it.
double jpeg2000_budget(const PlanarImage* image, const Settings& settings, int32_t* size)
{
    *size = settings.size;
    if (settings.ratio != -1.0) {
        // Relative to the input file as stored, not to the raw samples.
        const double bytes = std::trunc(static_cast<double>(settings.input_file_size) / settings.ratio);
        if (std::isnan(bytes)) {
            return 0.0;
        }
        if (bytes < INT32_MIN || bytes > INT32_MAX) {
            return bytes;
        }
        *size = static_cast<int32_t>(bytes);
    }
    if (*size != -1) {
        return *size;
    }
    return static_cast<double>(int64_t{image->x_end} * image->y_end * image->plane_count);
}

// true after handing the code stream to the output; false after a failure, reported here.
bool write_jpeg2000(FileType type, const PlanarImage* image, const Settings& settings, FILE* output)
{
    int32_t size = -1;
    const double budget = jpeg2000_budget(image, settings, &size);
    if (budget <= 0) {
        std::fprintf(stderr, "JPEG2000 output size %.0f is not positive\n", budget);
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(budget <= INT32_MAX ? std::malloc(static_cast<size_t>(budget)) : nullptr);
    if (buffer == nullptr) {
        std::fprintf(stderr, "cannot allocate %.0f bytes for the JPEG2000 output\n", budget);
        return false;
    }
    const Jpeg2000Params params{
        static_cast<int32_t>(budget),   // target_bytes
        size != -1 ? 1 : 0,             // lossy
        6,                              // resolutions
        1,                              // layers
        type == FileType::j2k ? 1 : 0,  // codestream_only
    };
    int64_t produced = encode_jpeg2000(image, buffer, static_cast<int32_t>(budget), &params);
    const uint8_t* bytes = buffer;
    uint8_t* whole = nullptr;
    if (produced == 0 && params.lossy == 0) {
        // Lossless coding is always possible: when the raw size cannot even hold the
        // boxes and headers (a picture of a few hundred samples), the budget grows to
        // the whole lossless result, as jasper writes it.
        const int64_t lossless = encode_jpeg2000_lossless(image, params.resolutions, params.codestream_only, &whole);
        if (lossless > 0) {
            produced = lossless;
            bytes = whole;
        }
    }
    if (produced > 0) {
        // A failed write shows when the output is committed.
        std::fwrite(bytes, 1, static_cast<size_t>(produced), output);
    }
    std::free(buffer);
    std::free(whole);
    if (produced > 0) {
        return true;
    }
    print_code_message(static_cast<int>(produced));
    if (produced == 0) {
        // The code has no message of its own, and the run must still say why it failed.
        if (jpeg2000_encodable(image)) {
            std::fprintf(stderr, "cannot code the image as JPEG2000 in %.0f bytes: too few for its headers and data\n",
                         budget);
        } else {
            std::fprintf(stderr, "cannot code the image as JPEG2000: its planes are beyond what the coder takes\n");
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        print_usage();
        return 1;
    }
    Settings settings;
    if (!parse_settings(argc, argv, &settings)) {
        print_usage();
        return 1;
    }
    // Refused before anything is read or written.
    const FileType input_type = file_type_of(settings.input_path);
    if (input_type == FileType::unknown) {
        std::fprintf(stderr, "Unknown input file type %s (use .bmp, .jpg, .j2k, .jp2 or .png)\n", settings.input_path);
        return 1;
    }
    const FileType output_type = file_type_of(settings.output_path);
    if (output_type == FileType::unknown) {
        std::fprintf(stderr, "Unknown output file type %s (use .bmp, .jpg, .j2k, .jp2 or .png)\n", settings.output_path);
        return 1;
    }

    FILE* input = std::fopen(settings.input_path, "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "Cannot open input file %s\n", settings.input_path);
        return 1;
    }
    buffer_input_stream(input);
    if (std::fseek(input, 0, SEEK_END) == 0) {
        settings.input_file_size = std::max<int64_t>(ftello(input), 0);
        std::rewind(input);
    }
    PlanarImage* read = nullptr;
    bool composited = false;
    const int read_code = read_image(input_type, input, &read, &composited);
    std::fclose(input);
    if (read_code < 0) {
        std::printf("error %d occured", read_code);
        return 1;
    }
    if (composited) {
        std::fprintf(stderr, "%s: transparent pixels are laid over white\n", settings.input_path);
    }
    const ImageOwner image(read);

    OutputFile output;
    if (!output.open(settings.output_path)) {
        std::fprintf(stderr, "failed to open %s for writing\n", settings.output_path);
        return 1;
    }
    buffer_output_stream(output.stream());
    int write_code = 0;
    switch (output_type) {
    case FileType::bmp:
        write_code = write_bmp(output.stream(), image.get());
        break;
    case FileType::jpg:
        write_code = write_jpeg(output.stream(), image.get(), settings.quality);
        break;
    case FileType::png:
        write_code = write_png(output.stream(), image.get());
        break;
    case FileType::j2k:
    case FileType::jp2:
        if (!write_jpeg2000(output_type, image.get(), settings, output.stream())) {
            return 1;
        }
        break;
    case FileType::unknown:
        break;
    }
    if (write_code < 0) {
        std::printf("error %d occured", write_code);
        return 1;
    }
    if (!output.commit()) {
        std::fprintf(stderr, "failed to write %s: %s\n", settings.output_path, std::strerror(errno));
        return 1;
    }
    return 0;
}
