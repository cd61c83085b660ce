// Outputs that would be written over an input or over each other. An output
// names the same file as another name when both exist and are one file (the
// same device and inode: through "./", "..", symbolic or hard links), or when
// neither exists and both resolve to one path (the folder resolved, symbolic
// links followed as the output is opened: a dangling link names the file at
// its end).
#pragma once

#include "Argumentos.h"

#include <string>

// The first clash among the files of the command line, as a line naming both
// ("--csv m2.bmp es el mismo fichero que MARCADA m2.bmp"), or "". Standard
// output (--csv -) clashes with nothing.
std::string ChoqueDeFicheros(const Argumentos& a);
