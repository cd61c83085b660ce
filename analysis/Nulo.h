// The null: how a mark that was never inserted fares in the detection of a
// pair. Such a mark is drawn as the embedder draws one: per block, 11 angles
// t_j from the 0..32767 generator, M[j] = sin t_j, M[21 - j] = cos t_j. The
// percentage it reaches is the sum over the blocks of independent yes/no
// outcomes, so its mean is 100/R times the sum of the per-block detection
// probabilities p_k, and its variance (100/R)^2 times the sum of p_k (1 - p_k).
//
// p_k depends only on the block's 22 estimates E: with r_j = hypot(E[j],
// E[21 - j]), s = sum_j M[j] E[j] = sum_j r_j sin(t_j + phi_j), a sum of 11
// independent terms r_j sin(U_j) with U_j uniform, and the block counts when
// s >= 0.01 (q = s / sqrt(s) >= 0.1). ProbabilidadDeteccionAzar computes
// P(s >= 0.01): the largest term r_1 is kept exactly and the sum of the others
// is taken as normal (variance sum r_j^2 / 2):
//   - r_1 >= 3 sigma: the mean over the normal rest (20-point Gauss-Hermite)
//     of P(r_1 sin U >= 0.01 - rest) = 1/2 - asin((0.01 - rest) / r_1) / pi;
//   - otherwise: the mean over U (24-point Gauss-Chebyshev in sin U) of
//     P(rest >= 0.01 - r_1 sin U), a normal tail.
// A block whose estimates are not all finite is never detected (p = 0); so is
// one whose terms cannot reach 0.01 (sum r_j < 0.01).
#pragma once

#include "DetectarMarca.h"
#include "GenerarMarca.h"

#include <cstdint>
#include <vector>

// P(a random mark is detected in a block with estimates e).
double ProbabilidadDeteccionAzar(const double e[kTamZigzag]);

// Mean and standard deviation of a detection percentage.
struct Nulo {
    double media = 0;
    double desviacion = 0;
    bool muestreado = false;  // from random marks (the sample deviation), not from the formula
};

// Sums of p and p (1 - p) over the blocks, turned into the null.
class NuloCalculado {
public:
    void Bloque(const double e[kTamZigzag])
    {
        const double p = ProbabilidadDeteccionAzar(e);
        suma_ += p;
        sumaVar_ += p * (1 - p);
    }
    Nulo Resultado(size_t R) const;

private:
    double suma_ = 0;
    double sumaVar_ = 0;
};

// The seed of random mark i (1..N). The seeds lie just below 2^31 (the first
// is 2^31 - 2^20 + 1), away from the small seeds people pick and from the
// calendar-time seeds the embedder takes until January 2038: a mark analysed
// must not be one of its own null. (Seeds that differ only in bit 31 give the
// same draws, so nothing above 2^31 is used either.)
inline uint32_t SemillaAzar(int i) { return (uint32_t{1} << 31) - (uint32_t{1} << 20) + static_cast<uint32_t>(i); }

// The null from N random marks (N at most 2^20 - 1), counted block by block.
// The marks' rows of one block are drawn once and tested against the
// estimates of every transform (`cuantas` estimate rows per block).
class NuloAzar {
public:
    NuloAzar(int marcas, int cuantas);
    // The estimate rows of the next block, one per transform.
    void Bloque(const double* const e[]);
    // The null of transform i after all R blocks.
    Nulo Resultado(int i, size_t R) const;

private:
    int cuantas_;
    std::vector<GeneradorMarca> generadores_;
    std::vector<int32_t> detectados_;  // marks x transforms
};
