// The settings of one convertir run and how the command line sets them.
#pragma once

#include <cstdint>

struct Settings {
    const char* input_path = nullptr;   // -i
    const char* output_path = nullptr;  // -o
    int32_t size = -1;                  // -s: JPEG 2000 output bytes; -1 not given
    double ratio = -1.0;                // -r: JPEG 2000 compression ratio; -1.0 not given
    int64_t input_file_size = 0;        // bytes of the input file, measured once it is open
    int32_t quality = 90;               // -q: JPEG quality; -1 lossless
};

// true and the settings of the options in argv; false when the usage text must be
// shown (bad option, missing argument, refused value, no option at all, or a missing
// -i or -o). Parser messages go to the error stream. Restarts the parser.
bool parse_settings(int argc, char* argv[], Settings* settings);
