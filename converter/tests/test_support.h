// Shared helpers of the converter tests: temporary folders, files, running the real
// convertir, bitmap fixtures and in-memory images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "planar_image.h"

// A fresh folder under TMPDIR, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

struct RunResult {
    int status;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs convertir (as argv[0] "convertir") in `folder`; a file_size_limit >= 0 caps the
// size of every file it writes: writes beyond fail as on a full disk or, with
// size_signal, the process gets SIGXFSZ. `environment` ("NAME=VALUE") is added to
// its environment.
RunResult run_convertir(const std::string& folder, const std::vector<std::string>& args,
                        long file_size_limit = -1, bool size_signal = false,
                        const std::vector<std::string>& environment = {});

// Bitmap files laid out as convertir writes them (5904 pixels per metre, offset 54 or
// 1078). `pixels` holds the rows top row first without padding: palette indices for
// 8 bits, blue, green, red for 24. `palette` is 256 entries blue, green, red, 0.
std::string bmp_file(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                     const std::vector<uint8_t>& palette = {});

// How other programs lay a bitmap out: a longer information header (its extra bytes
// zero), a palette of as many entries as `palette` holds with that count in the
// colours-used field (0 when `count_field_zero`), and `gap` bytes of 0xEE between
// palette and pixels, the pixel data offset saying so.
struct BmpLayout {
    uint32_t info_header_bytes = 40;
    uint32_t gap = 0;
    bool count_field_zero = false;
};
std::string bmp_file_laid_out(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, const BmpLayout& layout);
std::vector<uint8_t> grey_palette();          // entry i = i, i, i
std::vector<uint8_t> reversed_grey_palette(); // entry i = 255 - i
void put_le32(std::string& bytes, size_t offset, uint32_t value);

// read_bmp of in-memory bytes; *code gets its result.
ImageOwner read_bmp_bytes(const std::string& bytes, int* code);

// A PNG written by libpng itself. `samples` holds the rows top row first, the
// channels of each pixel in turn (palette indices for a palette PNG), each within
// bit_depth bits; `palette` is red, green, blue per entry and `palette_alpha` the
// opacities of its first entries (tRNS).
struct PngFixture {
    uint32_t width = 0;
    uint32_t height = 0;
    int colour_type = 0;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> palette_alpha;
};
std::string png_file(const PngFixture& fixture);

// read_png of in-memory bytes; *code gets its result and *composited (when given)
// whether transparency was laid over white.
ImageOwner read_png_bytes(const std::string& bytes, int* code, bool* composited = nullptr);

// What a stream writer leaves in memory; *code gets its result.
std::string written_bytes(int (*writer)(FILE*, const PlanarImage*), const PlanarImage& image, int* code);
// The samples of plane `plane`, row by row.
std::vector<int32_t> samples(const PlanarImage& image, int plane);
// A width x height image of 8-bit planes whose samples are a fixed pseudo-random pattern.
ImageOwner pattern_image(int32_t width, int32_t height, int32_t plane_count);

// Corpus file path, or empty when the corpus is absent.
std::string corpus_file(const std::string& relative);
