// Block geometry shared by detection, insertion, the mark file and the dumps:
// the image padded to multiples of 8, 8x8 blocks numbered row by row from the
// top left, and the central block whose intermediate values are dumped.
#pragma once

#include <cstddef>
#include <cstdint>

struct Geometria {
    int32_t W = 0;
    int32_t H = 0;
    size_t PW = 0;  // width rounded up to a multiple of 8
    size_t PH = 0;  // height rounded up to a multiple of 8
    size_t R = 0;   // number of blocks, (PH / 8) x (PW / 8)
    size_t CX = 0;  // plane column of the central block
    size_t CY = 0;  // plane row of the central block
};

// The geometry of a W x H image (W, H > 0).
inline Geometria CalcularGeometria(int32_t W, int32_t H)
{
    Geometria g;
    g.W = W;
    g.H = H;
    g.PW = W % 8 == 0 ? static_cast<size_t>(W) : static_cast<size_t>(W / 8) * 8 + 8;
    g.PH = H % 8 == 0 ? static_cast<size_t>(H) : static_cast<size_t>(H / 8) * 8 + 8;
    g.R = (g.PH / 8) * (g.PW / 8);
    g.CX = ((g.PW / 8) / 2) * 8;
    g.CY = ((g.PH / 8) / 2) * 8;
    return g;
}
