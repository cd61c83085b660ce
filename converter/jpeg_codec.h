// JPEG files through libjpeg-turbo: decoding (baseline, progressive, arithmetic,
// lossless) into grey or red, green, blue planes of the file's data precision
// (8 bits, 12 for lossy, 2 to 16 for lossless), and encoding 8-bit planes at a
// quality or as lossless JPEG (predictor 1, point transform 1, no colour
// conversion).
//
// The library's standard error manager is used as it is: a fatal library error (not
// a JPEG file, corrupt markers, unsupported precision, a failed write) prints the
// library's message on the error stream and ends the program with status 1; of the
// warnings (such as data cut short) only the first is printed, and decoding goes on.
#pragma once

#include <cstdint>
#include <cstdio>

#include "planar_image.h"

// 0 and a new image in *out, whose planes have the file's data precision; -1 null
// arguments, or a Huffman-coded picture whose data cannot fit in the rest of the
// file (a bit for each 8 x 8 block of each component, each sample when lossless);
// -2 no memory, more than kMaxImagePixels pixels or more samples than the file's
// length allows (read_limits.h); -4 the decoded colour space is neither grey nor
// RGB (CMYK). Both limits are checked before anything is allocated for the picture.
int read_jpeg(FILE* file, PlanarImage** out);

// read_jpeg for callers that must go on after a damaged file (the fuzz harness,
// the analysis tool): prints nothing and gives -1 where the library would end the
// program; -2 also above max_pixels pixels.
int read_jpeg_recoverable(FILE* file, PlanarImage** out, int64_t max_pixels);

// 0; -3 null file or image; -4 not one or three 8-bit unsigned planes without
// subsampling (nothing written); -2 no memory. Quality -1 is lossless JPEG; any other
// goes through the library's quality scaling (0 or less acts as 1, above 100 as 100).
int write_jpeg(FILE* file, const PlanarImage* image, int32_t quality);
