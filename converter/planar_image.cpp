#include "planar_image.h"

#include <cstdlib>

void* alloc_zeroed(size_t size)
{
    // calloc(0) may return null or a unique pointer; ask for one byte so an empty
    // plane is still a valid, releasable block.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void free_image(PlanarImage* image)
{
    if (image == nullptr) {
        return;
    }
    if (image->planes != nullptr) {
        for (int32_t i = 0; i < image->plane_count; ++i) {
            std::free(image->planes[i].samples);
        }
        std::free(image->planes);
    }
    std::free(image);
}
