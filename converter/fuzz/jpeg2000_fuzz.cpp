// libFuzzer harness over the JP2 box walk, the decoder and the colour boxes;
// images that decode small are coded again, so odd geometries and depths reach the
// encoder too, and the lossless coding of them must give the same samples back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jp2_boxes.h"
#include "jp2_colour.h"
#include "jpeg2000.h"
#include "limited_readers.h"

namespace {

int64_t plane_samples(const PlanarImage* image, const ImagePlane& p)
{
    return ceil_div(image->x_end - image->x_origin, p.x_step) * ceil_div(image->y_end - image->y_origin, p.y_step);
}

// The lossless code stream of `image` decodes to its very samples (up to 16 bits,
// where the reversible transforms stay exact in the library's 32-bit arithmetic).
void check_lossless(const PlanarImage* image)
{
    uint8_t* bytes = nullptr;
    const int64_t produced = encode_jpeg2000_lossless(image, 6, 1, &bytes);
    if (produced <= 0) {
        return;
    }
    PlanarImage* back = nullptr;
    if (decode_jpeg2000(bytes, produced, &back) <= 0 || back->plane_count != image->plane_count) {
        std::abort();
    }
    std::free(bytes);
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& a = image->planes[i];
        const ImagePlane& b = back->planes[i];
        if (a.precision > 16) {
            continue;
        }
        if (a.precision != b.precision || a.is_signed != b.is_signed || a.x_step != b.x_step ||
            a.y_step != b.y_step) {
            std::abort();
        }
        for (int64_t k = 0; k < plane_samples(image, a); ++k) {
            if (a.samples[k] != b.samples[k]) {
                std::abort();
            }
        }
    }
    free_image(back);
}

}  // namespace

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
        samples += plane_samples(image, image->planes[i]);
    }
    if (samples <= 65536) {
        std::vector<uint8_t> out(4096);
        for (int32_t lossy : {0, 1}) {
            const Jpeg2000Params params{4096, lossy, 6, 1, lossy};
            encode_jpeg2000(image, out.data(), 4096, &params);
        }
        check_lossless(image);
    }
    // The colour boxes either give an image or release this one.
    Jp2Colour colour = Jp2Colour::as_coded;
    if ((apply_jp2_colour(data, length, &image, &colour) == 0) != (image != nullptr)) {
        std::abort();
    }
    free_image(image);
    return 0;
}
