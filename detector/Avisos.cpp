#include "Avisos.h"

void Avisar(std::FILE* err, const std::string& texto) { std::fprintf(err, "desmarca: %s\n", texto.c_str()); }

void AvisarFalloBmp(std::FILE* err, const std::string& nombre, const LecturaBmp& lectura)
{
    if (lectura.fallo == FalloBmp::No24Bpp) {
        std::fprintf(err, "Error: %s\n", kAvisoBpp);
    }
    Avisar(err, nombre + ": " + lectura.causa);
}
