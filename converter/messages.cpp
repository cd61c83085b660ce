/*
 * Prints the tool's usage text and the explanations of its negative result codes, all on standard
 * output. Lines are left-aligned and padded with spaces to a fixed column width, one for the usage
 * and a narrower one for the messages. Two lines carry numbers and are made in two passes: the
 * text with its %d is padded first, then used as the format itself.
 */
#include "messages.h"

#include <cstdio>

namespace {

// Where users are asked to report internal errors.
constexpr const char* kSupportAddress = "support@kestrelion.example";

// Padding does not cut: a plain line longer than its width is printed whole and sticks out. The
// buffers for padded formats are one larger, for the terminating null.
constexpr int kUsageWidth = 62;
constexpr int kMessageWidth = 58;

// These are printed through %s, so a percent sign here needs no doubling, unlike in the title.
// Empty entries come out as 62 spaces.
const char* const kUsageLines[] = {
    "==============================================================",
    "-i: Input file name, the following types are allowed",
    "    *.bmp: Windows Bitmap",
    "    *.jpg: old JPEG file",
    "    *.jp2: JPEG2000 file",
    "    *.j2k: JPEG2000 codestream",
    "",
    "-o: Output file name, the following types are allowed",
    "    *.bmp: Windows Bitmap",
    "    *.jpg: old JPEG file",
    "    *.j2k: JPEG2000 codestream",
    "    *.jp2: JPEG2000 file",
    "    *.png: PNG image, also allowed as input file",
    "",
    "--------------------------------------------------------------",
    "JPEG2000 RELATED PARAMETERS",
    "--------------------------------------------------------------",
    "",
    "-s  <integer>[k/m] specify the size of the output JPEG2000",
    "    file. The character following the integer defines",
    "    none:  The size is given in bytes",
    "    'k':   The size is given in kilobytes",
    "    'm':   The size is given in megabytes",
    "",
    "-r  <float> specify the compression ratio of the output",
    "    JPEG2000 file relative to the input image file.",
    "",
    "NOTE: IF NEITHER -r NOR -s ARE GIVEN, LOSSLESS ENCODING IS",
    "      ENFORCED AND THE RESULTING JPEG2000 IMAGE MAY BECOME",
    "      LARGER THAN THE INPUT FILE.",
    "",
    "--------------------------------------------------------------",
    "JPEG RELATED PARAMETERS",
    "--------------------------------------------------------------",
    "-q  <integer> specify the image quality between 1...100 of",
    "    the output JPEG file (requires *.jpg as output file name)",
    "",
    "-q  [lossless] lossless JPEG compression is enforced.",
    "",
    "NOTE: IF -q IS NOT GIVEN, THE DEFAULT QUALITY OF 90 IS USED.",
    "      IF LOSSLESS ENCODING IS ENFORCED THE RESULTING JPEG",
    "      IMAGE MAY BECOME LARGER THAN THE INPUT FILE.",
    "",
};

}  // namespace

void print_usage()
{
    std::printf("\nrvx_cnv.exe -i infile -o outfile [options]\n\n");
    // The title is a format padded to the width before the version is filled in,
    // so the printed line is two characters shorter than the others.
    char title[kUsageWidth + 1];
    // Passed as an argument, the text keeps its %d for the next call. It is exactly 62 characters
    // long, so it fills the buffer without padding, and a longer title would lose its end here.
    std::snprintf(title, sizeof title, "%-*s", kUsageWidth,
                  "Kestrelion JPEG2000 compression / decompression tool (v.%d.%d)");
    std::printf(title, 1, 0);
    std::printf("\n");
    for (const char* line : kUsageLines) {
        std::printf("%-*s\n", kUsageWidth, line);
    }
}

void print_code_message(int code)
{
    // Codes without a case, 0 among them, print nothing.
    switch (code) {
    case -1:
        std::printf("%-*s\n", kMessageWidth, "Invalid parameter given. Please refer the documentation");
        std::printf("%-*s\n", kMessageWidth, "for correct settings and values of the parameters!");
        break;
    // These three share one text, so the number printed in it is what tells them apart in a user's
    // report.
    case -2:
    case -10:
    case -11: {
        // Like the usage title, this line is a padded format: the code comes after the padding.
        char format[kMessageWidth + 1];
        // The text has 55 characters and gets 3 spaces. As -2 is as long as %d the line stays 58
        // wide, while -10 and -11 make it 59.
        std::snprintf(format, sizeof format, "%-*s", kMessageWidth,
                      "Internal decoding error %d. Please report this error to");
        std::printf(format, code);
        std::printf("\n");
        std::printf("%-*s\n", kMessageWidth, "Kestrelion together with the source image sending an email");
        // Room for 73 characters, of which "to", the space and the quotes take 5; an address above
        // 68 would be cut, and one above 53 already passes the message width.
        char line[kMessageWidth + 16];
        std::snprintf(line, sizeof line, "to \"%s\"", kSupportAddress);
        std::printf("%-*s\n", kMessageWidth, line);
        break;
    }
    case -3:
    case -4:
        std::printf("%-*s\n", kMessageWidth, "The input file seems to be corrupt. If you have downloaded");
        std::printf("%-*s\n", kMessageWidth, "the file from the internet please check the download");
        std::printf("%-*s\n", kMessageWidth, "settings.");
        break;
    default:
        break;
    }
}
