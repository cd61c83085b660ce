// Helpers of the JPEG 2000 tests: images made in the test, raw PGM/PPM files, the
// corpus folder and OpenJPEG's own decoder as the reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planar_image.h"

// An image of `planes` unsigned planes with steps 1, each sample from `value`
// (plane, x, y).
ImageOwner make_image(int32_t width, int32_t height, int32_t planes, int32_t precision,
                    const std::function<int32_t(int32_t, int32_t, int32_t)>& value);

// A photo-like 8-bit picture: smooth shading, edges and some grain.
ImageOwner make_photo(int32_t width, int32_t height, int32_t planes);

// The 8-bit planes of a binary PGM (one plane) or PPM (three), or null.
ImageOwner read_pnm(const std::filesystem::path& path);

// True when both images have the same area, planes and samples.
bool same_pixels(const PlanarImage& a, const PlanarImage& b);

// A picture of the corpus as an image, through ImageMagick-free means: the corpus
// bitmaps are read with a minimal reader of 8- and 24-bit bottom-up files. Null
// when the corpus or the file is absent.
ImageOwner read_corpus_bitmap(const std::string& relative);

// Absolute path of a corpus file, or empty when the corpus is absent.
std::filesystem::path corpus_path(const std::string& relative);

// opj_decompress's picture of `input` (8-bit PGM/PPM output), or null when the
// tool is missing or fails.
ImageOwner reference_decode(const std::filesystem::path& input, const std::filesystem::path& work_dir);

// true when opj_decompress decodes `input`, whatever its planes.
bool reference_decodes(const std::filesystem::path& input, const std::filesystem::path& work_dir);

bool have_reference_decoder();

std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const uint8_t* data, size_t size);

// A bitmap file read with the converter's reader, or null.
ImageOwner read_bitmap(const std::filesystem::path& path);

// The image written with the converter's bitmap writer; false when it fails.
bool write_bitmap(const std::filesystem::path& path, const PlanarImage& image);

struct RunResult {
    int status;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long peak_kib = 0;  // the most resident memory the program had (its getrusage)
};

// Runs `program` (convertir, jasper or analiza, by absolute path) with `args` in
// `folder`, with the variables `environment` ("NAME=VALUE") added to its
// environment and, when address_space > 0, that many bytes of address space at most.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const std::vector<std::string>& environment = {},
                      int64_t address_space = 0);

// A JPEG 2000 code stream of one resolution and empty packets: a valid stream of
// any size, mid-grey, in 80 bytes and a few more per component. With a tile size,
// the image is cut into such tiles, of which only the first is there.
std::vector<uint8_t> empty_packet_stream(uint32_t width, uint32_t height, uint16_t components,
                                         uint32_t tile_width = 0, uint32_t tile_height = 0);

// Names of the entries of a folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// A fresh empty folder for one test, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
