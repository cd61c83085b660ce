/*
 * Runs the detection for a window: its own image serves as the original, the marked one is read
 * from disk, and both go to DetectarMarca. The window is modified only after that call succeeds,
 * so each earlier exit leaves it as it was.
 */
#include "HazTansforma.h"

#include "Avisos.h"
#include "DetectarMarca.h"
#include "LeerBmp.h"

#include <chrono>

bool HazTansforma(Ventana& v, int operacion, std::FILE* err)
{
    if (operacion != kOperacionT5Coseno || !v.imagen) {
        return false;
    }
    const auto inicio = std::chrono::steady_clock::now();

    LecturaBmp marcada = LeerBmp(kFicheroMarcada);
    if (!marcada.imagen) {
        AvisarFalloBmp(err, kFicheroMarcada, marcada);
        return false;
    }
    const DibImagen& src = *v.imagen;
    const DibImagen& dest = *marcada.imagen;
    const int32_t W = src.Ancho();
    const int32_t H = src.Alto();
    // DetectarMarca takes one W and H for both pixel buffers, so a different size would misplace
    // rows or run past the end.
    if (dest.Ancho() != W || dest.Alto() != H) {
        Avisar(err, kDesmarca, std::string(kFicheroMarcada) + " mide " + std::to_string(dest.Ancho()) + "x" +
                        std::to_string(dest.Alto()) + " y el original " + std::to_string(W) + "x" +
                        std::to_string(H));
        return false;
    }
    const ResultadoDeteccion r = DetectarMarca(W, H, src.Pixeles(), dest.Pixeles());
    if (!r.hecho) {
        Avisar(err, kDesmarca, r.error);
        return false;
    }

    // Must follow the detection, because src refers to the image replaced here.
    v.imagen = std::move(marcada.imagen);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    AnotarTiempo(v, static_cast<long>(ms.count()));
    return true;
}
