// libFuzzer harness over the JP2 box walk and the decoder; images that decode
// small are coded again, so odd geometries and depths reach the encoder too.
#include <cstdint>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<int64_t>(size);
    find_jp2_codestream(data, length);
    PlanarImage* image = nullptr;
    if (decode_jpeg2000_limited(data, length, &image, int64_t{1} << 22) <= 0) {
        return 0;
    }
    int64_t samples = 0;
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& p = image->planes[i];
        samples += int64_t{(image->x_end - image->x_origin + p.x_step - 1) / p.x_step} *
                   ((image->y_end - image->y_origin + p.y_step - 1) / p.y_step);
    }
    if (samples <= 65536) {
        std::vector<uint8_t> out(4096);
        for (int32_t lossy : {0, 1}) {
            const Jpeg2000Params params{4096, lossy, 6, 1, lossy};
            encode_jpeg2000(image, out.data(), 4096, &params);
        }
    }
    free_image(image);
    return 0;
}
