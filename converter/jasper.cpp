// jasper: the small JPEG 2000 command the front end runs for its JPEG 2000
// conversions, built on convertir's readers and writers.
//
//     jasper -f infile -F outfile -T jp2|j2k|bmp|jpg|png
//
// The input's format is taken from its first bytes, whatever its name: a Windows
// bitmap, a PNG file, a JPEG file, a JP2 file or a bare JPEG 2000 code stream. The
// colour boxes of a JP2 file are applied, so the picture comes out in sRGB or grey,
// and a PNG file's transparency is laid over white. JPEG 2000 output is reversible
// (5/3, one tile, six resolution levels, 64 x 64 code-blocks) with no byte limit, so
// it always decodes to exactly the input's samples. JPEG output has quality 90.
// Status 0 after a conversion, 1 after a failure, with a message on standard error;
// the output appears only when complete.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bmp.h"
#include "jp2_colour.h"
#include "jpeg2000.h"
#include "jpeg_codec.h"
#include "output_file.h"
#include "png_codec.h"
#include "stream_buffers.h"

namespace {

constexpr int32_t kResolutions = 6;
constexpr int32_t kJpegQuality = 90;

enum class Format { unknown, bmp, jpg, jp2, j2k, png };

struct Request {
    const char* input = nullptr;      // -f
    const char* output = nullptr;     // -F
    Format format = Format::unknown;  // -T
};

void print_help()
{
    std::printf(
        "jasper: converts one image between JPEG 2000, Windows bitmap and JPEG, with\n"
        "the few options the workbench uses\n"
        "\n"
        "usage: jasper -f infile -F outfile -T format\n"
        "\n"
        "  -f infile   the image to read: a Windows bitmap, a PNG file, a JPEG file, a\n"
        "              JP2 file or a JPEG 2000 code stream, told apart by the file's\n"
        "              first bytes; a JP2 file's palette, channels and colour space\n"
        "              are applied, and a PNG file's transparency is laid over white\n"
        "  -F outfile  the file to write; it is replaced only once complete\n"
        "  -T format   the output format:\n"
        "                jp2  JP2 file, lossless (reversible 5/3 wavelet)\n"
        "                j2k  bare JPEG 2000 code stream, lossless\n"
        "                bmp  Windows bitmap, 8-bit grey or 24-bit colour\n"
        "                jpg  JPEG file, quality 90\n"
        "                png  PNG file, 8-bit grey or colour\n"
        "  --help      shows this text\n"
        "\n"
        "The status is 0 after a conversion and 1 after a failure, which is\n"
        "explained on standard error. JPEG 2000 is coded on as many threads as there\n"
        "are processors, or as the environment variable QVE_THREADS says (1 to 64).\n");
}

Format format_named(std::string_view name)
{
    if (name == "jp2") {
        return Format::jp2;
    }
    if (name == "j2k") {
        return Format::j2k;
    }
    if (name == "bmp") {
        return Format::bmp;
    }
    if (name == "jpg") {
        return Format::jpg;
    }
    if (name == "png") {
        return Format::png;
    }
    return Format::unknown;
}

// true and the request; false after printing why the command line is refused.
bool parse_request(int argc, char* argv[], Request* request)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word != "-f" && word != "-F" && word != "-T") {
            std::fprintf(stderr, "jasper: unknown option %s (see jasper --help)\n", argv[i]);
            return false;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "jasper: option %s needs an argument\n", argv[i]);
            return false;
        }
        const char* value = argv[++i];
        if (word == "-f") {
            request->input = value;
        } else if (word == "-F") {
            request->output = value;
        } else {
            request->format = format_named(value);
            if (request->format == Format::unknown) {
                std::fprintf(stderr, "jasper: unknown output format %s (use jp2, j2k, bmp, jpg or png)\n", value);
                return false;
            }
        }
    }
    if (request->input == nullptr || request->output == nullptr || request->format == Format::unknown) {
        std::fprintf(stderr, "jasper: -f infile, -F outfile and -T format are all needed (see jasper --help)\n");
        return false;
    }
    return true;
}

// The format that the file's first bytes announce; the file is rewound.
Format sniff_format(FILE* file)
{
    unsigned char head[12] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    static const unsigned char kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (got == sizeof head && std::memcmp(head, kJp2Signature, sizeof head) == 0) {
        return Format::jp2;
    }
    if (got >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51) {
        return Format::j2k;  // start of code stream, then the image size segment
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return Format::jpg;
    }
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
        return Format::png;
    }
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') {
        return Format::bmp;
    }
    return Format::unknown;
}

// 0 and the image; 1 after printing why the input cannot be read.
int read_input(const char* path, PlanarImage** image)
{
    FILE* input = std::fopen(path, "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "jasper: cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    buffer_input_stream(input);
    const Format format = sniff_format(input);
    Jp2Colour colour = Jp2Colour::as_coded;
    bool composited = false;
    int code = -1;
    switch (format) {
    case Format::bmp:
        code = read_bmp(input, image);
        break;
    case Format::png:
        code = read_png(input, image, &composited);
        break;
    case Format::jpg:
        code = read_jpeg(input, image);
        break;
    case Format::jp2:
    case Format::j2k:
        code = read_jpeg2000_file_in_colour(input, image, &colour);
        break;
    case Format::unknown:
        std::fclose(input);
        std::fprintf(stderr, "jasper: %s is not a Windows bitmap, PNG, JPEG or JPEG 2000 file\n", path);
        return 1;
    }
    std::fclose(input);
    if (code == 0) {
        if (colour == Jp2Colour::left_as_coded) {
            std::fprintf(stderr, "jasper: %s: its colour space is not converted; the samples are written as coded\n",
                         path);
        }
        if (composited) {
            std::fprintf(stderr, "jasper: %s: transparent pixels are laid over white\n", path);
        }
        return 0;
    }
    const char* why = code == -2 ? "not enough memory, or the picture is too large"
                      : code == -4 && format == Format::jpg ? "its colours are neither grey nor RGB"
                      : code == -5 ? "a bitmap layout that is not read (8 or 24 bits, uncompressed, is)"
                      : code == -6 ? "its colour boxes are damaged or do not fit its code stream"
                                   : "the file is damaged or cut short";
    std::fprintf(stderr, "jasper: cannot read %s: %s (error %d)\n", path, why, code);
    return 1;
}

// 0 after handing the image to the output; 1 after printing why it cannot be written.
int write_output(const Request& request, const PlanarImage* image, FILE* output)
{
    int code = 0;
    switch (request.format) {
    case Format::jp2:
    case Format::j2k: {
        uint8_t* bytes = nullptr;
        const int64_t produced =
            encode_jpeg2000_lossless(image, kResolutions, request.format == Format::j2k ? 1 : 0, &bytes);
        if (produced > 0) {
            // A failed write shows when the output is committed.
            std::fwrite(bytes, 1, static_cast<size_t>(produced), output);
            std::free(bytes);
            return 0;
        }
        std::fprintf(stderr, "jasper: cannot code %s as JPEG 2000: %s\n", request.output,
                     produced == -2 ? "not enough memory" : "the coder refused the image");
        return 1;
    }
    case Format::bmp:
        code = write_bmp(output, image);
        break;
    case Format::jpg:
        code = write_jpeg(output, image, kJpegQuality);
        break;
    case Format::png:
        code = write_png(output, image);
        break;
    case Format::unknown:
        return 1;
    }
    if (code == 0) {
        return 0;
    }
    const char* why = code == -4 ? "only one 8-bit grey plane or three 8-bit colour planes without subsampling fit"
                      : code == -2 ? "not enough memory"
                                   : "writing failed";
    std::fprintf(stderr, "jasper: cannot write %s: %s (error %d)\n", request.output, why, code);
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            print_help();
            return 0;
        }
    }
    Request request;
    if (!parse_request(argc, argv, &request)) {
        return 1;
    }
    PlanarImage* read = nullptr;
    if (read_input(request.input, &read) != 0) {
        return 1;
    }
    const ImageOwner image(read);

    OutputFile output;
    if (!output.open(request.output)) {
        std::fprintf(stderr, "jasper: cannot open %s for writing: %s\n", request.output, std::strerror(errno));
        return 1;
    }
    buffer_output_stream(output.stream());
    if (write_output(request, image.get(), output.stream()) != 0) {
        return 1;
    }
    if (!output.commit()) {
        std::fprintf(stderr, "jasper: cannot write %s: %s\n", request.output, std::strerror(errno));
        return 1;
    }
    return 0;
}
