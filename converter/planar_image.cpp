#include "planar_image.h"

#include <cstdlib>
#include <sys/mman.h>

void* alloc_zeroed(size_t size)
{
    // calloc(0) may return null or a unique pointer; ask for one byte so an empty
    // plane is still a valid, releasable block.
    return std::calloc(size == 0 ? 1 : size, 1);
}

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}

void prefer_huge_pages(void* block, size_t bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (block != nullptr && last >= first + 2 * kHugePage) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

// Large arrays ask for huge pages. The pages still arrive only when first written,
// so a file that claims a big picture and ends early costs little.
int32_t* alloc_samples(size_t count)
{
    if (count > SIZE_MAX / sizeof(int32_t)) {
        return nullptr;
    }
    const size_t bytes = count * sizeof(int32_t);
    void* block = alloc_zeroed(bytes);
    prefer_huge_pages(block, bytes);
    return static_cast<int32_t*>(block);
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
