// libFuzzer harness for the JPEG reader. The library's fatal errors come back as -1
// (the program itself would end there), so the fuzzer keeps going.
#include "jpeg_codec.h"
#include "reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Samples keep the file's precision (up to 16 bits), so their range is not checked.
    run_reader(
        data, size, [](FILE* file, PlanarImage** image) { return read_jpeg_recoverable(file, image, kFuzzMaxPixels); },
        -1);
    return 0;
}
