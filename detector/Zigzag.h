// The zigzag of a block: the 22 mid-frequency positions (row, column) on the
// anti-diagonals row + column = 3, 4, 5 and 6, walked in alternating directions.
#pragma once

#include "Planos.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kTamZigzag = 22;

struct PosicionZigzag {
    uint8_t fila;
    uint8_t columna;
};

inline constexpr PosicionZigzag kZigzag[kTamZigzag] = {
    {3, 0}, {2, 1}, {1, 2}, {0, 3},                                  // row + column = 3
    {0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0},                          // 4
    {5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5},                  // 5
    {0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0},          // 6
};

// Copies the 22 zigzag values of the block at (y, x) into z, in index order.
void ExtraerZigzag(const Plano& p, size_t y, size_t x, double z[kTamZigzag]);

// Writes z back to the 22 zigzag positions of the block at (y, x); no other sample changes.
void ReintegrarZigzag(Plano& p, size_t y, size_t x, const double z[kTamZigzag]);
