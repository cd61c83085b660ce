// How large a picture a reader lets a file describe, checked before the reader
// allocates anything for its samples.
//
// A header may claim any size. Some formats cannot code a picture in fewer bytes
// than a known minimum, and their readers refuse at once a header that the rest of
// the file cannot back (a bitmap's rows, a Huffman-coded JPEG's one bit per block).
// Others can: a JPEG 2000 code stream of empty packets or an arithmetic-coded JPEG
// describes a flat picture of any size in a hundred bytes, and a decoder fills in
// what a cut-short JPEG lacks. So every reader also keeps a ceiling that grows
// with its file: at most kSamplesPerFileByte samples (all planes together) for
// each byte, and never less than kSamplesFromAnyFile whatever the file's length.
// 256 samples a byte is more than photographs take at the lowest JPEG quality or
// at JPEG 2000 ratios of 100 to 200; a file of 100 bytes can then ask for 64 MiB
// of samples at most, and one of 1 MB for 1 GiB only if it is a picture of that
// size coded at 256:1.
#pragma once

#include <cstdint>
#include <cstdio>

// Samples any file may describe: a 4096 x 4096 grey picture (64 MiB of samples).
constexpr int64_t kSamplesFromAnyFile = int64_t{1} << 24;

// Samples each byte of a file may describe, where that comes to more.
constexpr int64_t kSamplesPerFileByte = 256;

// The most samples (all planes together) a reader accepts from a file of
// `file_bytes` bytes; kSamplesFromAnyFile when the length is unknown (negative).
int64_t samples_allowed(int64_t file_bytes);

// Bytes of `file` from its current position to its end, the position kept; -1
// when the file cannot be measured (a pipe, say).
int64_t bytes_left_in(FILE* file);
