/*
 * Moves rows of 8-bit pixels between packed bytes and 32-bit sample arrays. Each public function
 * asks has_avx2() which build to run, then calls either the AVX2 wrapper or the plain loop. Both
 * run the same inline loop body, so a change to the conversion belongs there and reaches both.
 * Nothing checks pointers or lengths: the caller provides count samples per array and, for three
 * components, 3 * count bytes.
 */
#include "pixel_rows.h"

// Each loop is also built for AVX2 and that build is taken when the processor has
// it: the byte shuffles of three interleaved components vectorise only there, which
// halves these loops. The results are the same integers either way.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PIXEL_ROWS_AVX2 1
#endif

namespace {

inline void split_loop(const uint8_t* bytes, int32_t count, int32_t* first, int32_t* second, int32_t* third)
{
    // The index 3 * i + 2 is computed in int32_t, so count may be at most 715827882. A count of
    // zero or less touches nothing.
    for (int32_t i = 0; i < count; ++i) {
        first[i] = bytes[3 * i];
        second[i] = bytes[3 * i + 1];
        third[i] = bytes[3 * i + 2];
    }
}

inline void join_loop(uint8_t* bytes, int32_t count, const int32_t* first, const int32_t* second,
                      const int32_t* third)
{
    for (int32_t i = 0; i < count; ++i) {
        // The cast wraps and does not clamp: 256 becomes 0 and -1 becomes 255, so samples must
        // already lie in 0..255 to keep their value.
        bytes[3 * i] = static_cast<uint8_t>(first[i]);
        bytes[3 * i + 1] = static_cast<uint8_t>(second[i]);
        bytes[3 * i + 2] = static_cast<uint8_t>(third[i]);
    }
}

inline void widen_loop(const uint8_t* bytes, int32_t count, int32_t* samples)
{
    for (int32_t i = 0; i < count; ++i) {
        samples[i] = bytes[i];
    }
}

inline void narrow_loop(const int32_t* samples, int32_t count, uint8_t* bytes)
{
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(samples[i]);
    }
}

#ifdef PIXEL_ROWS_AVX2
// The loop gains AVX2 code by being inlined here, under this function's target. Call it only after
// has_avx2() returned true, since other processors fault on these instructions.
__attribute__((target("avx2"))) void split_avx2(const uint8_t* bytes, int32_t count, int32_t* first,
                                                int32_t* second, int32_t* third)
{
    split_loop(bytes, count, first, second, third);
}

__attribute__((target("avx2"))) void join_avx2(uint8_t* bytes, int32_t count, const int32_t* first,
                                               const int32_t* second, const int32_t* third)
{
    join_loop(bytes, count, first, second, third);
}

__attribute__((target("avx2"))) void widen_avx2(const uint8_t* bytes, int32_t count, int32_t* samples)
{
    widen_loop(bytes, count, samples);
}

__attribute__((target("avx2"))) void narrow_avx2(const int32_t* samples, int32_t count, uint8_t* bytes)
{
    narrow_loop(samples, count, bytes);
}

bool has_avx2()
{
    // Asked once and kept, because the public functions check it on every call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

}  // namespace

void split_pixels(const uint8_t* bytes, int32_t count, int32_t* first, int32_t* second, int32_t* third)
{
#ifdef PIXEL_ROWS_AVX2
    if (has_avx2()) {
        split_avx2(bytes, count, first, second, third);
        return;
    }
#endif
    split_loop(bytes, count, first, second, third);
}

void join_pixels(uint8_t* bytes, int32_t count, const int32_t* first, const int32_t* second, const int32_t* third)
{
#ifdef PIXEL_ROWS_AVX2
    if (has_avx2()) {
        join_avx2(bytes, count, first, second, third);
        return;
    }
#endif
    join_loop(bytes, count, first, second, third);
}

void widen_bytes(const uint8_t* bytes, int32_t count, int32_t* samples)
{
#ifdef PIXEL_ROWS_AVX2
    if (has_avx2()) {
        widen_avx2(bytes, count, samples);
        return;
    }
#endif
    widen_loop(bytes, count, samples);
}

void narrow_samples(const int32_t* samples, int32_t count, uint8_t* bytes)
{
#ifdef PIXEL_ROWS_AVX2
    if (has_avx2()) {
        narrow_avx2(samples, count, bytes);
        return;
    }
#endif
    narrow_loop(samples, count, bytes);
}
