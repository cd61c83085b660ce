// Moving a row of 8-bit pixels between interleaved bytes and 32-bit sample planes,
// the inner loops of the bitmap and JPEG coders.
#pragma once

#include <cstdint>

// Byte 3i, 3i+1, 3i+2 of `bytes` into first[i], second[i], third[i], for i < count.
void split_pixels(const uint8_t* bytes, int32_t count, int32_t* first, int32_t* second, int32_t* third);

// The low 8 bits of first[i], second[i], third[i] into bytes 3i, 3i+1, 3i+2.
void join_pixels(uint8_t* bytes, int32_t count, const int32_t* first, const int32_t* second, const int32_t* third);

// bytes[i] into samples[i].
void widen_bytes(const uint8_t* bytes, int32_t count, int32_t* samples);

// The low 8 bits of samples[i] into bytes[i].
void narrow_samples(const int32_t* samples, int32_t count, uint8_t* bytes);
