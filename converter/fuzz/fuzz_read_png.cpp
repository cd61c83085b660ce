// libFuzzer harness for the PNG reader: any bytes either give an image whose planes
// hold 8-bit samples, or a negative code; never a crash, a leak or a jump that
// escapes the reader.
#include <cstdlib>

#include "limited_readers.h"
#include "reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run_reader(
        data, size,
        [](FILE* file, PlanarImage** image) {
            bool composited = false;
            const int code = read_png_limited(file, image, &composited, kFuzzMaxPixels);
            if (code != 0 && composited) {
                std::abort();  // a failed read says nothing about transparency
            }
            return code;
        },
        255);
    return 0;
}
