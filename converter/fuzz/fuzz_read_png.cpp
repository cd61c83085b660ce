// libFuzzer harness for the PNG reader: any bytes either give an image whose planes
// hold 8-bit samples, or a negative code; never a crash, a leak or an escaped jump.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "limited_readers.h"
#include "png_codec.h"

namespace {

// Small enough for the fuzzer's memory limit, large enough for every row-length path.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    PlanarImage* image = nullptr;
    bool composited = false;
    const int code = read_png_limited(file, &image, &composited, kFuzzMaxPixels);
    std::fclose(file);
    if ((code == 0) != (image != nullptr) || (code != 0 && composited)) {
        std::abort();
    }
    if (image != nullptr) {
        const int64_t count = int64_t{image->x_end} * image->y_end;
        for (int32_t p = 0; p < image->plane_count; ++p) {
            for (int64_t i = 0; i < count; ++i) {
                if (image->planes[p].samples[i] < 0 || image->planes[p].samples[i] > 255) {
                    std::abort();
                }
            }
        }
        free_image(image);
    }
    return 0;
}
