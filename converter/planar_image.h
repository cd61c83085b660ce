// The converter's one in-memory image form: a rectangle on a reference grid and
// one plane of 32-bit samples per component (the JPEG 2000 image model). Every
// reader makes one, every writer takes one.
//
// Bitmap and JPEG images are the simple case: origin (0,0), one plane (grey) or
// three planes (red, green, blue), steps 1, precision 8, unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct ImagePlane {
    int32_t x_step;     // horizontal subsampling step on the reference grid (XRsiz)
    int32_t y_step;     // vertical subsampling step (YRsiz)
    int32_t precision;  // bits per sample
    int32_t is_signed;  // 1 signed, 0 unsigned
    int32_t* samples;   // row-major, top row first, ceil(width/x_step) x ceil(height/y_step)
};

struct PlanarImage {
    int32_t x_end;       // right edge, exclusive (Xsiz)
    int32_t y_end;       // bottom edge, exclusive (Ysiz)
    int32_t x_origin;    // left edge (XOsiz)
    int32_t y_origin;    // top edge (YOsiz)
    int32_t plane_count;
    ImagePlane* planes;  // plane_count records
};

// a / b rounded up, for a >= 0 and b >= 1: the samples of a plane row or column.
constexpr int64_t ceil_div(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

// A zero-filled block of `size` bytes, or null.
void* alloc_zeroed(size_t size);

// A zero-filled sample array of `count` samples (released with free_image), or null.
int32_t* alloc_samples(size_t count);

// Asks the kernel for transparent huge pages over the whole 2 MiB pages within
// block[0, bytes), for blocks of several megabytes: faulting in a big picture
// 4 KiB at a time costs a good part of a conversion, in virtual machines above
// all. Changes neither the contents nor how the block is released.
void prefer_huge_pages(void* block, size_t bytes);

// Releases the image, its planes and their samples; accepts null and null samples.
void free_image(PlanarImage* image);

// Owns an image and releases it with free_image.
struct ImageDeleter {
    void operator()(PlanarImage* image) const { free_image(image); }
};
using ImageOwner = std::unique_ptr<PlanarImage, ImageDeleter>;
