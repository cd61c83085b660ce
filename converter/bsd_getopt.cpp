#include "bsd_getopt.h"

#include <cstdio>
#include <cstring>

namespace bsd {

int opterr = 1;
int optind = 1;
int optopt = 0;
int optreset = 0;
char* optarg = nullptr;

namespace {

char empty_word[] = "";
char* place = empty_word;  // rest of the current word of grouped option letters

}  // namespace

int getopt(int argc, char* const argv[], const char* options)
{
    if (optreset != 0 || *place == '\0') {
        optreset = 0;
        // Options stop at the first word that is not one: no permutation.
        if (optind >= argc || argv[optind][0] != '-') {
            place = empty_word;
            return -1;
        }
        place = argv[optind] + 1;
        if (place[0] == '\0') {  // a lone "-" is a plain word
            place = empty_word;
            return -1;
        }
        if (place[0] == '-' && place[1] == '\0') {  // "--" ends the options and is consumed
            ++optind;
            place = empty_word;
            return -1;
        }
    }
    optopt = static_cast<unsigned char>(*place++);
    const char* letter = optopt == ':' ? nullptr : std::strchr(options, optopt);
    if (letter == nullptr) {
        if (*place == '\0') {
            ++optind;
        }
        if (opterr != 0 && options[0] != ':') {
            std::fprintf(stderr, "%s: illegal option -- %c\n", argv[0], optopt);
        }
        return '?';
    }
    if (letter[1] != ':') {
        optarg = nullptr;
        if (*place == '\0') {
            ++optind;
        }
        return optopt;
    }
    if (*place != '\0') {  // argument glued to the letter
        optarg = place;
    } else if (++optind >= argc) {
        place = empty_word;
        if (options[0] == ':') {
            return ':';
        }
        if (opterr != 0) {
            std::fprintf(stderr, "%s: option requires an argument -- %c\n", argv[0], optopt);
        }
        return '?';
    } else {
        optarg = argv[optind];  // the next word, whatever it begins with
    }
    place = empty_word;
    ++optind;
    return optopt;
}

}  // namespace bsd
