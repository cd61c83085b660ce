// The command line of the real program: exit status, stream and exact text of every
// refusal and message.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Fills a line with blanks up to the width and ends it, so an empty line becomes a full row of
// blanks. The max keeps resize from cutting a line that is already longer.
std::string padded(std::string line, size_t width)
{
    line.resize(std::max(line.size(), width), ' ');
    return line + "\n";
}

// Builds the expected usage text character by character, trailing blanks included, since the cases
// compare the program's output for equality.
std::string usage_text()
{
    const std::vector<std::string> lines = {
        "Kestrelion JPEG2000 compression / decompression tool (v.1.0)",
        std::string(62, '='),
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
        std::string(62, '-'),
        "JPEG2000 RELATED PARAMETERS",
        std::string(62, '-'),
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
        std::string(62, '-'),
        "JPEG RELATED PARAMETERS",
        std::string(62, '-'),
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
    // The title line is a 62-character format whose "%d.%d" becomes "1.0": 60 characters.
    std::string text = "\nrvx_cnv.exe -i infile -o outfile [options]\n\n";
    for (const auto& line : lines) {
        // The title is recognised by its address, which works only because the loop variable is a
        // reference; with a copy no line would match, and the title would be padded like the
        // others.
        text += &line == &lines.front() ? line + "\n" : padded(line, 62);
    }
    return text;
}

// One run of the program: its arguments without the program name, and the exit status and complete
// contents of both streams it must produce.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has to stand before kCases: objects in one source file are initialised in order, and the cases
// copy this string.
const std::string kUsage = usage_text();

// A refused command line prints the usage on the output stream, and only the option parser's own
// complaints go to the error stream. Options after a plain word are not looked at, so a leading
// word, "-" or "--" counts as no option at all, while "-x" after "extra" does no harm. The size
// 3000000k is refused because 3000000 exceeds INT32_MAX / 1024 = 2097151. A size of 0 or a ratio
// of -2 passes the parser and is refused later, with a message of its own. A ratio of 1e-9 asks
// for 94 / 1e-9 = 94,000,000,000 bytes.
const CommandCase kCases[] = {
    {"NoArgument", {}, 1, kUsage, ""},
    {"PlainWordFirst", {"in.bmp", "-i", "in.bmp", "-o", "out.bmp"}, 1, kUsage, ""},
    {"LoneHyphenFirst", {"-", "-i", "in.bmp", "-o", "out.bmp"}, 1, kUsage, ""},
    {"DoubleHyphenFirst", {"--", "-i", "in.bmp", "-o", "out.bmp"}, 1, kUsage, ""},
    {"UnknownLetter", {"-i", "in.bmp", "-x", "-o", "out.bmp"}, 1, kUsage, "convertir: illegal option -- x\n"},
    {"Colon", {"-:"}, 1, kUsage, "convertir: illegal option -- :\n"},
    {"MissingArgument", {"-o", "out.bmp", "-i"}, 1, kUsage, "convertir: option requires an argument -- i\n"},
    {"NegativeQuality", {"-i", "in.bmp", "-o", "out.jpg", "-q", "-5"}, 1, kUsage, ""},
    {"WordQuality", {"-i", "in.bmp", "-o", "out.jpg", "-q", "high"}, 1, kUsage, ""},
    {"ZeroRatio", {"-i", "in.bmp", "-o", "out.j2k", "-r", "0"}, 1, kUsage, ""},
    {"WordRatio", {"-i", "in.bmp", "-o", "out.j2k", "-r", "abc"}, 1, kUsage, ""},
    {"SizeThenRatio", {"-i", "in.bmp", "-o", "out.j2k", "-s", "100", "-r", "2"}, 1, kUsage, ""},
    {"RatioThenSize", {"-i", "in.bmp", "-o", "out.j2k", "-r", "2", "-s", "100"}, 1, kUsage, ""},
    {"SizeWithoutNumber", {"-i", "in.bmp", "-o", "out.j2k", "-s", "k"}, 1, kUsage, ""},
    {"SizeBeyond32Bits", {"-i", "in.bmp", "-o", "out.j2k", "-s", "3000000k"}, 1, kUsage, ""},
    {"NoOutput", {"-i", "in.bmp"}, 1, kUsage, ""},
    {"NoInput", {"-o", "out.bmp", "-q", "50"}, 1, kUsage, ""},
    {"InputMissing", {"-i", "missing.bmp", "-o", "out.bmp"}, 1, "", "Cannot open input file missing.bmp\n"},
    {"ReaderFails", {"-i", "mb.bmp", "-o", "out.bmp"}, 1, "error -1 occured", ""},
    {"OutputFolderMissing", {"-i", "in.bmp", "-o", "nowhere/out.bmp"}, 1, "",
     "failed to open nowhere/out.bmp for writing\n"},
    {"UnknownInputType", {"-i", "in.gif", "-o", "out.bmp"}, 1, "",
     "Unknown input file type in.gif (use .bmp, .jpg, .j2k, .jp2 or .png)\n"},
    {"UnknownOutputType", {"-i", "in.bmp", "-o", "out.tif"}, 1, "",
     "Unknown output file type out.tif (use .bmp, .jpg, .j2k, .jp2 or .png)\n"},
    {"OutputWithoutDot", {"-i", "in.bmp", "-o", "result"}, 1, "",
     "Unknown output file type result (use .bmp, .jpg, .j2k, .jp2 or .png)\n"},
    {"Jpeg2000SizeZero", {"-i", "in.bmp", "-o", "out.j2k", "-s", "0"}, 1, "",
     "JPEG2000 output size 0 is not positive\n"},
    {"Jpeg2000NegativeRatio", {"-i", "in.bmp", "-o", "out.jp2", "-r", "-2"}, 1, "",
     "JPEG2000 output size -47 is not positive\n"},
    {"Jpeg2000RatioBeyond32Bits", {"-i", "in.bmp", "-o", "out.jp2", "-r", "1e-9"}, 1, "",
     "cannot allocate 94000000000 bytes for the JPEG2000 output\n"},
    {"Converts", {"-i", "in.bmp", "-o", "out.bmp"}, 0, "", ""},
    {"ExtraWordsIgnored", {"-i", "in.bmp", "-o", "out.bmp", "extra", "-x"}, 0, "", ""},
    {"GluedArguments", {"-iin.bmp", "-oout.bmp"}, 0, "", ""},
    {"ExtensionInCapitals", {"-i", "in.bmp", "-o", "out.BmP"}, 0, "", ""},
    {"QualityLossless", {"-i", "in.bmp", "-o", "out.Jpg", "-q", "LOSSLESS"}, 0, "", ""},
    // The library's own warning for quality 1 tables.
    {"QualityZero", {"-i", "in.bmp", "-o", "out.jpg", "-q", "0"}, 0, "",
     "Caution: quantization tables are too coarse for baseline JPEG\n"},
    {"QualityAbove100", {"-i", "in.bmp", "-o", "out.jpg", "-q", "250"}, 0, "", ""},
    {"QualityAndSizeForBitmap", {"-i", "in.bmp", "-o", "out.bmp", "-q", "7", "-s", "15k"}, 0, "", ""},
    {"SameInputAndOutput", {"-i", "in.bmp", "-o", "in.bmp"}, 0, "", ""},
};

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, StatusAndMessages)
{
    const CommandCase& c = GetParam();
    // Every case gets its own folder, since some overwrite files: one converts in.bmp onto itself.
    TempDir folder;
    // 13 x 1 colour pixels: a 94-byte file, so a ratio of -2 asks for -47 bytes.
    write_file(folder.file("in.bmp"), bmp_file(13, 1, 24, std::vector<uint8_t>(39, 7)));
    // Only the first two bytes are swapped, so the file opens normally and the failure comes from
    // the reader, whose code -1 appears in the message.
    write_file(folder.file("mb.bmp"), "MB" + bmp_file(1, 1, 24, {1, 2, 3}).substr(2));
    // The arguments name files without a folder, so the program has to run inside this one to find
    // them.
    const RunResult run = run_convertir(folder.path(), c.args);
    // Expectations, not assertions: when the status is wrong, the two streams are still compared
    // and their text shows why.
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

// The names become test names, so a new case needs a unique one of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
