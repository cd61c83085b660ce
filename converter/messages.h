// The fixed texts convertir prints on standard output.
#pragma once

// Prints the usage text.
void print_usage();

// Prints the message of a JPEG 2000 encoder result code; nothing for codes without one.
void print_code_message(int code);
