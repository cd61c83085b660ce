/*
 * Keeps the window record in step with events: one function installs an image and builds its
 * title, the other turns an elapsed time into status text and history.
 */
#include "Ventana.h"

#include <algorithm>
#include <string>

void PonerImagen(Ventana& v, DibImagen imagen, const std::string& nombre)
{
    // The header is copied before the move, because the title still needs its sizes afterwards.
    const CabeceraDib c = imagen.Cabecera();
    v.imagen = std::move(imagen);
    v.titulo = std::string(kTituloPrograma) + " - (" + std::to_string(v.numero) + ": " + std::to_string(c.biWidth) +
               "X" + std::to_string(c.biHeight) + "X" + std::to_string(c.biBitCount) + "),  " + nombre;
}

void AnotarTiempo(Ventana& v, long ms)
{
    const std::string tiempo = std::to_string(ms);
    if (v.historial.empty()) {
        v.textoEstado = "  " + tiempo + " msegundos";
        v.historial = "  " + tiempo;
    } else {
        // The status uses the history as it was before ms joins it: after 12, a time of 7 gives "
        // 7 msegundos,     12".
        v.textoEstado = "  " + tiempo + " msegundos,   " + v.historial;
        v.historial = tiempo + ", " + v.historial;
    }
    v.textoEstado.resize(std::min(v.textoEstado.size(), kMaxTextoEstado));
    v.historial.resize(std::min(v.historial.size(), kMaxHistorial));
}
