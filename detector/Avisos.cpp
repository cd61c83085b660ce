/*
 * Both functions print to the stream they are given; a No24Bpp failure alone puts a fixed warning
 * before the usual line.
 */
#include "Avisos.h"

void Avisar(std::FILE* err, const char* programa, const std::string& texto)
{
    std::fprintf(err, "%s: %s\n", programa, texto.c_str());
}

void AvisarFalloBmp(std::FILE* err, const std::string& nombre, const LecturaBmp& lectura)
{
    if (lectura.fallo == FalloBmp::No24Bpp) {
        std::fprintf(err, "Error: %s\n", kAvisoBpp);
    }
    Avisar(err, kDesmarca, nombre + ": " + lectura.causa);
}
