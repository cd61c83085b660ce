// libFuzzer harness for the bitmap reader: any bytes either give an image whose
// planes hold 8-bit samples, or a negative code; never a crash or a leak.
#include "limited_readers.h"
#include "reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run_reader(
        data, size, [](FILE* file, PlanarImage** image) { return read_bmp_limited(file, image, kFuzzMaxPixels); },
        255);
    return 0;
}
