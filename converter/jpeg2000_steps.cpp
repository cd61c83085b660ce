/*
 * Works out the quantiser step of each wavelet band, LL first and then three bands per further
 * resolution, and packs it as an 11-bit mantissa and an exponent. The step is 2 divided by the
 * band's norm when lossy is 1, and exactly 1 otherwise. The caller's array needs room for 3 *
 * resolutions - 2 entries; rejected arguments leave it untouched.
 */
#include <cmath>

#include "jpeg2000.h"

namespace {

// Norms of the 9/7 synthesis basis functions, by orientation (LL, HL, LH, HH) and
// decomposition level. Deeper levels reuse the deepest value.
constexpr double kNorms[4][10] = {
    {1.000, 1.965, 4.177, 8.403, 16.90, 33.84, 67.69, 135.3, 270.6, 540.9},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0, 549.0},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0, 549.0},
    {2.080, 3.865, 8.307, 17.18, 34.71, 69.59, 139.3, 278.6, 557.2, 557.2},
};

double band_norm(int32_t orientation, int32_t level)
{
    const int32_t deepest = orientation == 0 ? 9 : 8;
    return kNorms[orientation][level < deepest ? level : deepest];
}

int32_t floor_log2(int32_t value)
{
    int32_t p = 0;
    while (value > 1) {
        value >>= 1;
        ++p;
    }
    return p;
}

}  // namespace

int compute_step_sizes(int32_t resolutions, int32_t precision, int32_t lossy, Jpeg2000Step* steps)
{
    if (steps == nullptr || resolutions < 1 || resolutions > kJpeg2000MaxResolutions) {
        return -1;
    }
    const int32_t bands = 3 * resolutions - 2;
    for (int32_t b = 0; b < bands; ++b) {
        // With 6 resolutions, band 5 is orientation 2 of resolution 2, at level 3; level 0 is the
        // finest.
        const int32_t resolution = b == 0 ? 0 : (b - 1) / 3 + 1;
        const int32_t orientation = b == 0 ? 0 : (b - 1) % 3 + 1;
        const int32_t level = resolutions - 1 - resolution;
        int32_t gain = 0;
        if (lossy != 1) {
            gain = orientation == 0 ? 0 : (orientation == 3 ? 2 : 1);
        }
        double step = 1.0;
        if (lossy == 1) {
            step = static_cast<double>(1 << (gain + 1)) / band_norm(orientation, level);
        }
        const auto s = static_cast<int32_t>(std::floor(step * 8192.0));
        const int32_t p = floor_log2(s);
        // Moves the leading one to bit 11, where the mask drops it: s = 484 has p = 8, so 3872
        // leaves mantissa 1824 and exponent precision + 5.
        const int32_t shifted = p > 11 ? s >> (p - 11) : s << (11 - p);
        steps[b].mantissa = shifted & 0x7FF;
        steps[b].exponent = precision + gain - p + 13;
    }
    return bands;
}
