// Mark insertion: C' = C + Alfa x C x M on the 22 zigzag positions of every
// block of the luminance's forward transform, then the inverse transform and
// back to pixels. Writes the mark file mtotal.txt, the dumps of the central
// block (bloque0i..3i, zig0i, zig1i, mbloquei) and param.txt.
#pragma once

#include "DetectarMarca.h"
#include "SalidaAtomica.h"
#include "Zigzag.h"

#include <cstdint>
#include <vector>

// z[j] = z[j] + (alfa x m[j]) x z[j]; the strength alfa is Alfa (0.1) unless
// the embedder is asked for another.
void MarcarZigzag(double z[kTamZigzag], const double m[kTamZigzag], double alfa = kAlfa);

// Marks the W x H image `original` into `destino` (24-bit rows of the same
// size; its padding bytes are left alone) with the mark of seed `semilla`, and
// writes mtotal.txt, the seven dumps and param.txt into `salida`, which the
// caller confirms. Works one block row at a time. Returns true, or false with
// salida.Error() naming the file that could not be written.
bool InsertarMarca(int32_t W, int32_t H, const uint8_t* original, uint8_t* destino, uint32_t semilla,
                   SalidaAtomica& salida, double alfa = kAlfa);

// Marks the W x H image `original` into `destino` as InsertarMarca does, with
// the mark rows M (one per block, at least R of them) at strength `alfa`, and
// writes no file: the marking of a mark already drawn, in memory.
void MarcarConFilas(int32_t W, int32_t H, const uint8_t* original, uint8_t* destino, const std::vector<FilaMarca>& M,
                    double alfa);
