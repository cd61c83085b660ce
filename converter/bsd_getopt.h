// The classic BSD command-line option parser, kept apart from the C library's own
// (which permutes the arguments and words its messages differently).
#pragma once

namespace bsd {

extern int opterr;    // print messages for bad options; starts at 1
extern int optind;    // index of the next word to look at; starts at 1
extern int optopt;    // the option letter last looked at
extern int optreset;  // set to 1 (with optind = 1) to parse a new argument list
extern char* optarg;  // argument of the option just returned

// The next option letter; '?' for a letter not in `options` or a missing argument
// (':' for the latter when `options` begins with ':'); -1 at the end of the options.
int getopt(int argc, char* const argv[], const char* options);

}  // namespace bsd
