// How large a picture a reader lets a file describe, checked before the reader
// allocates anything for its samples.
//
// A header may claim any size. Some formats cannot code a picture in fewer bytes
// than a known minimum, and their readers refuse at once a header that the rest of
// the file cannot back (a bitmap's rows, a Huffman-coded JPEG's one bit per block,
// a PNG's rows, which deflate packs at most 1032 to a byte). Others can: a JPEG 2000
// code stream of empty packets or an arithmetic-coded JPEG describes a flat picture
// of any size in a hundred bytes, and a decoder fills in what a cut-short JPEG
// lacks. So every reader also keeps a ceiling that grows with its file: at most
// kSamplesPerFileByte samples (all planes together) for each byte, and never less
// than kSamplesFromAnyFile whatever the file's length. That floor is a 4096 x 4096
// colour picture with room to spare: a white page of that size is a JP2 file of
// some 600 bytes and a PNG file of some 60 KB, and both must read back. 1032
// samples a byte is deflate's own limit and several times what any JPEG photograph
// takes (about 160 at the lowest quality). A file of a hundred bytes can then ask
// for 2^26 samples at most, and one of 1 MB for 2^30 only if it is a picture of
// that size coded at 1032:1.
#pragma once

#include <cstdint>
#include <cstdio>

// Samples any file may describe: 2^26, a 4096 x 4096 colour picture and a third more.
constexpr int64_t kSamplesFromAnyFile = int64_t{1} << 26;

// Samples each byte of a file may describe, where that comes to more: deflate's
// best, 1032 bytes out of one.
constexpr int64_t kSamplesPerFileByte = 1032;

// The most samples (all planes together) a reader accepts from a file of
// `file_bytes` bytes; kSamplesFromAnyFile when the length is unknown (negative).
int64_t samples_allowed(int64_t file_bytes);

// Whether a file of `file_bytes` bytes (negative: unknown) may describe a picture
// of `samples` samples whose format needs at least `coded / kSamplesPerFileByte`
// bytes for it (a PNG's filtered rows, say): always within kSamplesFromAnyFile.
bool claim_backed(int64_t samples, int64_t coded, int64_t file_bytes);

// Bytes of `file` from its current position to its end, the position kept; -1
// when the file cannot be measured (a pipe, say).
int64_t bytes_left_in(FILE* file);
