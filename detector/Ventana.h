// Window 1 of the detector, kept as plain data: the program has no window
// system, but the image it holds, its title, its status text and the history
// of the timed operations behave as the window's would.
#pragma once

#include "DibImagen.h"

#include <optional>
#include <string>

inline constexpr char kTituloPrograma[] = "Desmarca";
// The status bar text is formatted into 52 characters including the final zero.
inline constexpr size_t kMaxTextoEstado = 51;
inline constexpr size_t kMaxHistorial = 90;

struct Ventana {
    int numero = 1;
    std::string nombrePendiente;  // the file the next open command reads, used once
    std::optional<DibImagen> imagen;
    std::string titulo = kTituloPrograma;
    std::string textoEstado;
    std::string historial;  // elapsed times of the timed operations, newest first
};

// Gives the window its new image, named `nombre`, and the title
// "Desmarca - (n: WXHX24),  nombre".
void PonerImagen(Ventana& v, DibImagen imagen, const std::string& nombre);

// Records an operation that took `ms` milliseconds: the status text becomes
// "  ms msegundos" followed by ",   " and the older history when there is one;
// the history gets the new time in front, cut to 90 characters.
void AnotarTiempo(Ventana& v, long ms);
