/*
 * Turns argv into a Settings value in one pass over the options. parse_settings first puts every
 * field back to its default, then hands the arguments of -q, -r and -s to setters that may refuse
 * them, and one refusal ends the parse. The size and ratio setters each look at the other's field,
 * so whichever option comes second is refused.
 */
#include "settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "bsd_getopt.h"

namespace {

// Reads an integer from the start of `text` the way "%d" does (leading blanks, an
// optional sign, digits). false when there is none; values beyond 64 bits saturate.
bool read_leading_integer(const char* text, int64_t* value)
{
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (!std::isdigit(static_cast<unsigned char>(*text))) {
        return false;
    }
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Digits are skipped once the value reaches INT64_MAX / 10, so the multiplication cannot
        // overflow; what is kept is still far beyond 32 bits, and the callers' range checks see it
        // as too large.
        if (magnitude < INT64_MAX / 10) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

bool set_quality(const char* argument, Settings* settings)
{
    if (strcasecmp(argument, "lossless") == 0) {
        settings->quality = -1;
        return true;
    }
    int64_t quality = 0;
    // Negative numbers are refused here, so -1 can only come from the word "lossless".
    if (!read_leading_integer(argument, &quality) || quality < 0) {
        return false;
    }
    // The JPEG library clamps qualities above 100 anyway.
    settings->quality = quality > INT32_MAX ? INT32_MAX : static_cast<int32_t>(quality);
    return true;
}

bool set_ratio(const char* argument, Settings* settings)
{
    const double ratio = std::strtod(argument, nullptr);
    // strtod gives 0.0 for text without a number, so "abc" is refused together with "0"; a
    // negative ratio passes.
    if (settings->size != -1 || ratio == 0.0) {
        return false;
    }
    settings->ratio = ratio;
    return true;
}

bool set_size(const char* argument, Settings* settings)
{
    int64_t size = 0;
    if (settings->ratio != -1.0 || !read_leading_integer(argument, &size)) {
        return false;
    }
    int64_t unit = 1;
    // The text has at least one digit by now, so the index is never below 0. "15k" gives 15 x 1024
    // = 15360.
    const char last = argument[std::strlen(argument) - 1];
    if (last == 'k' || last == 'K') {
        unit = 1024;
    } else if (last == 'm' || last == 'M') {
        unit = 1048576;
    }
    // A size that does not fit the 32-bit setting would wrap into a different budget.
    if (size > INT32_MAX / unit || size < INT32_MIN / unit) {
        return false;
    }
    settings->size = static_cast<int32_t>(size * unit);
    return true;
}

}  // namespace

bool parse_settings(int argc, char* argv[], Settings* settings)
{
    *settings = Settings{};
    bsd::optind = 1;
    bsd::optreset = 1;
    bool first = true;
    for (;;) {
        const int letter = bsd::getopt(argc, argv, "i:o:s:r:q:");
        if (letter == -1) {
            // No option at the very first call: an empty command line or a plain word in front.
            if (first) {
                return false;
            }
            break;
        }
        first = false;
        bool accepted = true;
        switch (letter) {
        case 'i':
            settings->input_path = bsd::optarg;
            break;
        case 'o':
            settings->output_path = bsd::optarg;
            break;
        case 'q':
            accepted = set_quality(bsd::optarg, settings);
            break;
        case 'r':
            accepted = set_ratio(bsd::optarg, settings);
            break;
        case 's':
            accepted = set_size(bsd::optarg, settings);
            break;
        default:
            accepted = false;
            break;
        }
        if (!accepted) {
            return false;
        }
    }
    return settings->input_path != nullptr && settings->output_path != nullptr;
}
