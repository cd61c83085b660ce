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
std::vector<uint8_t> grey_palette();          // entry i = i, i, i
std::vector<uint8_t> reversed_grey_palette(); // entry i = 255 - i
void put_le32(std::string& bytes, size_t offset, uint32_t value);

// read_bmp of in-memory bytes; *code gets its result.
ImageOwner read_bmp_bytes(const std::string& bytes, int* code);
// The samples of plane `plane`, row by row.
std::vector<int32_t> samples(const PlanarImage& image, int plane);
// A width x height image of 8-bit planes whose samples are a fixed pseudo-random pattern.
ImageOwner pattern_image(int32_t width, int32_t height, int32_t plane_count);

// Corpus file path, or empty when the corpus is absent.
std::string corpus_file(const std::string& relative);
