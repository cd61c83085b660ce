// The mark: for every block 22 values between -1 and +1. For j = 0..10 two
// draws are taken; the first enters no value, the second, b, gives the angle
// 2 x 3.14159 x (b / 32767), whose cosine goes to M[21 - j] and sine to M[j].
//
// The draws come from our own generator, the portable rand of the C standard's
// example (next = next x 1103515245 + 12345 modulo 2^32, draw = (next / 65536)
// mod 32768), so every platform gives draws 0..32767 and, for one seed, the
// same mark.
#pragma once

#include "DetectarMarca.h"

#include <cstdint>
#include <string>
#include <vector>

class Azar {
public:
    explicit Azar(uint32_t semilla) : estado_(semilla) {}
    // The next draw, 0..32767.
    int Siguiente()
    {
        estado_ = estado_ * 1103515245u + 12345u;
        return static_cast<int>((estado_ / 65536) % 32768);
    }

private:
    uint32_t estado_;
};

// Room SiguienteFila needs for one mark-file line.
inline constexpr size_t kMaxLineaMarca = kTamZigzag * 16 + 2;

// The rows of M one block at a time, so a mark of any size costs no memory.
class GeneradorMarca {
public:
    explicit GeneradorMarca(uint32_t semilla) : azar_(semilla) {}
    // Fills the next block's row of M and, when `linea` is given, writes its
    // mark-file line there (room for kMaxLineaMarca bytes). Returns the line's length.
    size_t SiguienteFila(double m[kTamZigzag], char* linea);

private:
    Azar azar_;
};

// The R x 22 mark of the seed `semilla`.
std::vector<FilaMarca> GenerarMarca(size_t R, uint32_t semilla);
