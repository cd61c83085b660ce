#include "simple_image.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// A zeroed sample array. For arrays of several huge pages the kernel is asked for
// transparent huge pages: faulting in 4 KiB pages one by one costs more than the
// conversion itself, above all in virtual machines. The pages still arrive only when
// first written, so a file that claims a big picture and ends early costs little.
// The advice changes neither the contents nor who frees the block.
int32_t* alloc_samples(size_t bytes)
{
    void* block = alloc_zeroed(bytes);
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (block != nullptr && last >= first + 2 * kHugePage) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return static_cast<int32_t*>(block);
}

}  // namespace

PlanarImage* make_simple_image(int32_t width, int32_t height, int32_t plane_count)
{
    auto* image = static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage)));
    if (image == nullptr) {
        return nullptr;
    }
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * plane_count));
    if (image->planes == nullptr) {
        free_image(image);
        return nullptr;
    }
    image->x_end = width;
    image->y_end = height;
    image->plane_count = plane_count;
    const size_t sample_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(int32_t);
    for (int32_t i = 0; i < plane_count; ++i) {
        ImagePlane& plane = image->planes[i];
        plane.x_step = 1;
        plane.y_step = 1;
        plane.precision = 8;
        plane.is_signed = 0;
        plane.samples = alloc_samples(sample_bytes);
        if (plane.samples == nullptr) {
            free_image(image);
            return nullptr;
        }
    }
    return image;
}

bool is_simple_image(const PlanarImage* image)
{
    if (image->plane_count != 1 && image->plane_count != 3) {
        return false;
    }
    if (image->planes == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < image->plane_count; ++i) {
        const ImagePlane& plane = image->planes[i];
        if (plane.precision != 8 || plane.is_signed != 0 || plane.x_step != 1 || plane.y_step != 1 ||
            plane.samples == nullptr) {
            return false;
        }
    }
    const int64_t width = int64_t{image->x_end} - image->x_origin;
    const int64_t height = int64_t{image->y_end} - image->y_origin;
    return width >= 1 && height >= 1 && width * height <= kMaxImagePixels;
}
