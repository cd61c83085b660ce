// Large buffers for the programs' input and output files: pixels then move in
// fewer, larger reads and writes, and system calls are dear, in virtual machines
// above all.
#pragma once

#include <cstdio>

// Gives `stream`, just opened, the one 256 KiB input buffer or the one output
// buffer. Each is static, so it outlives the stream even at exit; a program has
// one input and one output file open at a time.
void buffer_input_stream(FILE* stream);
void buffer_output_stream(FILE* stream);
