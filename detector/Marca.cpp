/*
 * Runs one marking from the command line to a set of replaced files. The arguments are parsed
 * first, then the bitmap is read, a second image of the same size is created, and the insertion
 * fills it from the original's pixels. One output set is shared by the insertion and the final
 * bitmap, and nothing replaces an older file until that set is confirmed at the end. Each earlier
 * return destroys the set, which removes its temporaries.
 */
#include "Marca.h"

#include "Avisos.h"
#include "EscribirBmp.h"
#include "InsertarMarca.h"
#include "LeerBmp.h"
#include "SalidaAtomica.h"

#include <charconv>
#include <cstring>
#include <ctime>

ArgumentosMarca LeerArgumentosMarca(int argc, char** argv)
{
    ArgumentosMarca a;
    int i = 1;
    // The options stand before the path, each at most once, in any order.
    for (bool otra = true; otra && i < argc;) {
        const char* valor = i + 1 < argc ? argv[i + 1] : "";
        const char* fin = valor + std::strlen(valor);
        // A repeated option fails this test and starts the path: "--semilla 1 --semilla 2 a.bmp"
        // gives seed 1 and path "--semilla 2 a.bmp".
        if (std::strcmp(argv[i], "--semilla") == 0 && !a.semilla) {
            uint32_t semilla = 0;
            const auto r = std::from_chars(valor, fin, semilla);
            // An option standing last gets the empty text and is refused here, as are "-1", "12x"
            // (parsing stops at the x) and 4294967296 (out of range).
            if (*valor == '\0' || r.ec != std::errc{} || r.ptr != fin) {
                a.error = "la semilla debe ser un entero de 0 a 4294967295";
                return a;
            }
            a.semilla = semilla;
            i += 2;
        } else if (std::strcmp(argv[i], "--alfa") == 0 && !a.alfa) {
            double alfa = 0;
            const auto r = std::from_chars(valor, fin, alfa);
            // The range test is negated so that "nan", which from_chars accepts, is refused too.
            if (*valor == '\0' || r.ec != std::errc{} || r.ptr != fin || !(alfa > 0 && alfa <= 1)) {
                a.error = "la fuerza alfa debe ser un numero mayor que 0 y no mayor que 1 (como 0.1)";
                return a;
            }
            a.alfa = alfa;
            i += 2;
        } else {
            otra = false;
        }
    }
    for (; i < argc; ++i) {
        if (!a.ruta.empty()) {
            a.ruta += ' ';
        }
        a.ruta += argv[i];
    }
    if (a.ruta.empty()) {
        a.error = "falta la imagen a marcar";
    }
    return a;
}

int EjecutarMarca(int argc, char** argv, std::FILE* err)
{
    const ArgumentosMarca a = LeerArgumentosMarca(argc, argv);
    if (!a.error.empty()) {
        Avisar(err, kMarca, a.error);
        std::fprintf(err, "uso: marca [--semilla N] [--alfa A] IMAGEN.bmp\n");
        return kSalidaUsoMarca;
    }
    // Testing presence rather than value keeps an explicit seed 0. Without the option, two runs
    // within the same second share a seed.
    const uint32_t semilla = a.semilla ? *a.semilla : static_cast<uint32_t>(std::time(nullptr));

    LecturaBmp lectura = LeerBmp(a.ruta);
    if (!lectura.imagen) {
        const char* sufijo = lectura.fallo == FalloBmp::No24Bpp ? " (solo se marcan mapas de bits de 24 bpp)" : "";
        Avisar(err, kMarca, a.ruta + ": " + lectura.causa + sufijo);
        return kSalidaFalloMarca;
    }
    const DibImagen& original = *lectura.imagen;
    const int32_t W = original.Ancho();
    const int32_t H = original.Alto();
    std::optional<DibImagen> destino = CrearDib24(W, H);
    if (!destino) {
        Avisar(err, kMarca, "out.bmp: sin memoria para " + std::to_string(W) + "x" + std::to_string(H));
        return kSalidaFalloMarca;
    }

    SalidaAtomica salida;
    if (!InsertarMarca(W, H, original.Pixeles(), destino->Pixeles(), semilla, salida, a.alfa.value_or(kAlfa))) {
        Avisar(err, kMarca, salida.Error());
        return kSalidaFalloMarca;
    }
    // The set owns this stream and Confirmar closes it, so it must not be closed here.
    std::FILE* f = salida.Abrir("out.bmp");
    if (f == nullptr) {
        Avisar(err, kMarca, salida.Error());
        return kSalidaFalloMarca;
    }
    // A write that fails leaves its cause in the set, and the confirmation fails.
    if (EscribirBmpEn(&*destino, f) != kBmpEscrito || !salida.Confirmar()) {
        Avisar(err, kMarca, salida.Error());
        return kSalidaFalloMarca;
    }
    return kSalidaMarcado;
}
