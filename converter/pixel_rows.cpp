#include "pixel_rows.h"

// Also built for AVX2 and chosen when the processor has it: the byte shuffles of
// three interleaved components vectorise only there, which halves these loops.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PIXEL_LOOP
#endif

PIXEL_LOOP
void split_pixels(const uint8_t* bytes, int32_t count, int32_t* first, int32_t* second, int32_t* third)
{
    for (int32_t i = 0; i < count; ++i) {
        first[i] = bytes[3 * i];
        second[i] = bytes[3 * i + 1];
        third[i] = bytes[3 * i + 2];
    }
}

PIXEL_LOOP
void join_pixels(uint8_t* bytes, int32_t count, const int32_t* first, const int32_t* second, const int32_t* third)
{
    for (int32_t i = 0; i < count; ++i) {
        bytes[3 * i] = static_cast<uint8_t>(first[i]);
        bytes[3 * i + 1] = static_cast<uint8_t>(second[i]);
        bytes[3 * i + 2] = static_cast<uint8_t>(third[i]);
    }
}

PIXEL_LOOP
void widen_bytes(const uint8_t* bytes, int32_t count, int32_t* samples)
{
    for (int32_t i = 0; i < count; ++i) {
        samples[i] = bytes[i];
    }
}

PIXEL_LOOP
void narrow_samples(const int32_t* samples, int32_t count, uint8_t* bytes)
{
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(samples[i]);
    }
}
