// desmarca: detects a watermark; see Desmarca.h.
#include "Desmarca.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The usage text, which is also the manual page of the package.
const char kAyuda[] =
    "desmarca: reconoce la marca de agua de una imagen marcada\n"
    "\n"
    "uso: desmarca ORIGINAL.bmp\n"
    "\n"
    "En la carpeta actual compara, bloque a bloque, la imagen marcada out.bmp con\n"
    "la original ORIGINAL.bmp frente a la marca mtotal.txt (mapas de bits de 24\n"
    "bits del mismo tamano) y escribe:\n"
    "  res.txt          bloques con la marca detectada, sin detectar y analizados,\n"
    "                   y el porcentaje de deteccion\n"
    "  bloque0e.txt .. bloque3e.txt, zig0e.txt, zig1e.txt, mbloquee.txt\n"
    "                   los pasos del bloque central\n"
    "El nombre de la original se corta en el primer blanco y tiene como mucho 127\n"
    "caracteres. Si no se puede leer, escribe derror.txt; mientras derror.txt\n"
    "exista no se detecta nada.\n"
    "\n"
    "  --help           muestra este texto\n"
    "\n"
    "Estado de salida: 0 si se ha hecho la deteccion; 1 si no (con un mensaje);\n"
    "2 si la linea de ordenes no es valida.\n";

} // namespace

// A lone --help is answered here; other command lines go to EjecutarDesmarca, whose return value
// becomes the exit status.
int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kAyuda, stdout);
        // Buffered output may fail only when it is flushed, so the flush result decides the
        // status; without this check, help text lost on a full disk would still report success.
        return std::fflush(stdout) == 0 ? kSalidaDeteccionHecha : kSalidaSinDeteccion;
    }
    try {
        return EjecutarDesmarca(argc, argv, stderr);
    } catch (const std::bad_alloc&) {
        // Running out of memory ends in a message and the status for no detection instead of an
        // uncaught exception. Other exception types are not caught here.
        std::fputs("desmarca: sin memoria\n", stderr);
        return kSalidaSinDeteccion;
    }
}
