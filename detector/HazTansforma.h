// The one-image operation driver of the detector's window. The only operation
// is "T5 Coseno": the detection of the window's image (the original) against
// the marked image out.bmp and the mark mtotal.txt of the working folder.
#pragma once

#include "Ventana.h"

#include <cstdio>

inline constexpr int kOperacionT5Coseno = 40012;
inline constexpr char kFicheroMarcada[] = "out.bmp";

// Runs operation `operacion` on the image of window `v`. On success out.bmp
// becomes the window's image and the elapsed time goes to its status text;
// returns true. Returns false with the cause on `err` and the window unchanged
// when the window has no image, out.bmp cannot be read or differs in size, or
// the detection fails.
bool HazTansforma(Ventana& v, int operacion, std::FILE* err);
