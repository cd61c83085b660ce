/*
 * Caps the samples a header may claim by the length of its file, and measures what is left of a
 * stream.
 */
#include "read_limits.h"

#include <algorithm>

int64_t samples_allowed(int64_t file_bytes)
{
    // An unknown length (-1) also takes this branch; the floor holds up to 65027 bytes, since 2^26
    // / 1032 rounds down to that.
    if (file_bytes <= kSamplesFromAnyFile / kSamplesPerFileByte) {
        return kSamplesFromAnyFile;
    }
    // No product overflows: a file of 2^55 bytes still gets a ceiling in range.
    return std::min(file_bytes, INT64_MAX / kSamplesPerFileByte) * kSamplesPerFileByte;
}

bool claim_backed(int64_t samples, int64_t coded, int64_t file_bytes)
{
    return samples <= kSamplesFromAnyFile || (file_bytes >= 0 && coded / kSamplesPerFileByte < file_bytes);
}

int64_t bytes_left_in(FILE* file)
{
    const off_t at = ftello(file);
    if (at < 0 || fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t end = ftello(file);
    if (fseeko(file, at, SEEK_SET) != 0 || end < at) {
        return -1;
    }
    return end - at;
}
