// marca: embeds a watermark; see Marca.h.
#include "Marca.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The usage text, which is also the manual page of the package.
const char kAyuda[] =
    "marca: inserta una marca de agua invisible en un mapa de bits de 24 bits\n"
    "\n"
    "uso: marca [--semilla N] [--alfa A] IMAGEN.bmp\n"
    "\n"
    "Marca IMAGEN.bmp (el resto de la linea de ordenes, unido con blancos, es su\n"
    "ruta): a 22 coeficientes de frecuencia media de cada bloque 8x8 de la\n"
    "transformada del coseno de la luminancia les suma la marca pseudoaleatoria M\n"
    "segun C' = C + Alfa*C*M, con Alfa 0,1 (o la de --alfa). Escribe en la carpeta\n"
    "actual:\n"
    "  out.bmp          la imagen marcada, del tamano de la original\n"
    "  mtotal.txt       la marca: una linea de 22 valores por bloque\n"
    "  bloque0i.txt .. bloque3i.txt, zig0i.txt, zig1i.txt, mbloquei.txt\n"
    "                   los pasos del bloque central\n"
    "  param.txt        alto y ancho, los mismos redondeados a multiplos de 8, y\n"
    "                   la fila y la columna del bloque central\n"
    "Los ficheros se sustituyen todos juntos y solo cuando estan completos.\n"
    "\n"
    "  --semilla N      semilla de la marca (por omision, la hora en segundos)\n"
    "  --alfa A         fuerza de la marca, 0 < A <= 1 (por omision 0,1): mas\n"
    "                   fuerza resiste mas y se ve mas\n"
    "  --help           muestra este texto\n"
    "\n"
    "Estado de salida: 0 si la imagen queda marcada; 1 si un fichero no se puede\n"
    "leer o escribir (con un mensaje); 2 si la linea de ordenes no es valida.\n";

} // namespace

// Answers a lone --help and passes other command lines to EjecutarMarca, giving it stderr for its
// messages and returning its result as the exit status.
int main(int argc, char** argv)
{
    // The test needs exactly one argument. With more, as in "marca --help foto.bmp", the whole
    // line goes to EjecutarMarca, which decides what it means.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kAyuda, stdout);
        // A write to a buffered stdout can fail as late as the flush, so its result chooses
        // between the success and the failure status.
        return std::fflush(stdout) == 0 ? kSalidaMarcado : kSalidaFalloMarca;
    }
    try {
        return EjecutarMarca(argc, argv, stderr);
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere below EjecutarMarca that is not handled there arrives
        // here and becomes the ordinary failure status. The message is a fixed string, so no text
        // has to be built while memory is short.
        std::fputs("marca: sin memoria\n", stderr);
        return kSalidaFalloMarca;
    }
}
