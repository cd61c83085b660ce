// What every reader harness does with the fuzzer's bytes: hand them to the reader
// as a file and check that its result keeps the readers' contract.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "planar_image.h"

// The most pixels the harnesses let a header ask for: small enough for the fuzzer's
// memory limit, large enough for every row-length path.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

// Runs read(FILE*, PlanarImage**) on a stream over the bytes and aborts when a code
// of 0 comes without an image or a failure with one, or, for max_sample >= 0, when a
// sample lies outside 0..max_sample.
template <typename Read>
void run_reader(const uint8_t* data, size_t size, Read read, int32_t max_sample)
{
    if (size == 0) {
        return;
    }
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return;
    }
    PlanarImage* image = nullptr;
    const int code = read(file, &image);
    std::fclose(file);
    if ((code == 0) != (image != nullptr)) {
        std::abort();
    }
    if (image != nullptr && max_sample >= 0) {
        const int64_t count = int64_t{image->x_end} * image->y_end;
        for (int32_t p = 0; p < image->plane_count; ++p) {
            for (int64_t i = 0; i < count; ++i) {
                if (image->planes[p].samples[i] < 0 || image->planes[p].samples[i] > max_sample) {
                    std::abort();
                }
            }
        }
    }
    free_image(image);
}
