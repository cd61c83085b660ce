// libFuzzer harness for the JPEG reader. The library's fatal errors come back as -1
// (the program itself would end there), so the fuzzer keeps going.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "jpeg_codec.h"

namespace {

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
    const int code = read_jpeg_recoverable(file, &image, kFuzzMaxPixels);
    std::fclose(file);
    if ((code == 0) != (image != nullptr)) {
        std::abort();
    }
    free_image(image);
    return 0;
}
