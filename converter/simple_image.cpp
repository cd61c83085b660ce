/*
 * Builds the plain 8-bit images that the readers fill, and tells the writers whether an image is
 * of that kind. The builder leaves the origin at the zeros of its allocation, while the test
 * accepts other origins and judges the extent alone.
 */
#include "simple_image.h"

#include <cstdint>

PlanarImage* make_simple_image(int32_t width, int32_t height, int32_t plane_count)
{
    auto* image = static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage)));
    if (image == nullptr) {
        return nullptr;
    }
    // From here on each failure hands the partly built image to free_image, so a caller gets
    // either a whole image or null.
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * plane_count));
    if (image->planes == nullptr) {
        free_image(image);
        return nullptr;
    }
    image->x_end = width;
    image->y_end = height;
    image->plane_count = plane_count;
    const size_t sample_count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (int32_t i = 0; i < plane_count; ++i) {
        ImagePlane& plane = image->planes[i];
        plane.x_step = 1;
        plane.y_step = 1;
        plane.precision = 8;
        plane.is_signed = 0;
        plane.samples = alloc_samples(sample_count);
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
    // Must come before the loop, which reads through this pointer.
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
    // Only the difference counts: an origin of 4 and an end of 8 make a width of 4.
    const int64_t width = int64_t{image->x_end} - image->x_origin;
    const int64_t height = int64_t{image->y_end} - image->y_origin;
    return width >= 1 && height >= 1 && width * height <= kMaxImagePixels;
}
