// The edits: what people do to a picture besides compressing it, each a
// family with one parameter, applied in memory to the marked image with
// OpenCV's imgproc, deterministic (the noise comes from a fixed seed).
//
//   ruido S           additive Gaussian noise of standard deviation S grey
//                     levels, the same draws on every run
//   desenfoque S      Gaussian blur of sigma S pixels
//   mediana N         median filter over an N x N window (N odd)
//   enfoque A         unsharp masking: I + A (I - blur of sigma 1)
//   brillo B          B added to every sample
//   contraste F       F (I - 128) + 128: the factor about mid grey
//   gamma G           255 (I / 255)^(1 / G): above 1 lighter
//   desplazamiento N  N pixels right and down, the uncovered edge repeated
//   recorte F         round(F W) x round(F H) kept, from the offset of
//                     OffsetRecorte (never a multiple of 8 but for 0)
//   escala S          resized to round(S W) x round(S H) (area averaging to
//                     shrink, bicubic to enlarge)
//   rotacion D        D degrees anticlockwise about the centre, the same
//                     size, the corners filled by reflection
//   volteo h|v        mirrored left to right (h) or top to bottom (v)
//   filas N           N rows and N columns removed, spread evenly
//
// Results are rounded and clipped to 0..255.
#pragma once

#include "Ataques.h"

#include <opencv2/core.hpp>
#include <string>

// Reads the parameter `texto` of an edit of family `tipo` into `ataque`
// (valor and texto); the reason when it is not one, else "".
std::string LeerEdicion(TipoAtaque tipo, const std::string& texto, Ataque* ataque);

// The edited copy of `imagen` (8-bit BGR, rows top to bottom).
cv::Mat AplicarEdicion(const cv::Mat& imagen, const Ataque& ataque);

// The first column (row) kept by a crop to `conservado` of `lado` pixels:
// half of what is cut, rounded down, one less when that is a non-zero
// multiple of 8 (so the copy's blocks never fall on the original's).
int OffsetRecorte(int lado, int conservado);

// The side kept by a crop or a scale of `lado` by `factor`: round(factor x lado), at least 1.
int LadoNuevo(int lado, double factor);
