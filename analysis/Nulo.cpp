/*
 * Computes how often a random mark would be detected, by formula (NuloCalculado) or by counting
 * drawn marks (NuloAzar). Both take the estimates block by block through Bloque, then turn their
 * running totals into percentages in Resultado. The formula path rests on
 * ProbabilidadDeteccionAzar, which chooses between two quadratures according to how far the
 * largest term dominates. R must be the number of blocks accumulated, and not zero, as it is the
 * divisor.
 */
#include "Nulo.h"

#include <cmath>

namespace {

constexpr double kS = kUmbralDeteccion * kUmbralDeteccion;  // s >= 0.01 is q >= 0.1
constexpr double kPi = 3.14159265358979323846;
constexpr double kDominante = 3;  // r_1 / sigma from which the largest term is kept whole
constexpr int kChebyshev = 24;

// Positive nodes and weights of the 20-point Gauss-Hermite rule (weight e^-x^2);
// the rule is symmetric.
constexpr double kHermite[10][2] = {
    {0.24534070830090124, 0.46224366960061009},   {0.73747372854539439, 0.28667550536283415},
    {1.2340762153953231, 0.10901720602002329},    {1.7385377121165861, 0.024810520887463643},
    {2.2549740020892757, 0.0032437733422378567},  {2.7888060584281305, 0.00022833863601635365},
    {3.3478545673832163, 7.8025564785320599e-06}, {3.9447640401156252, 1.0860693707692782e-07},
    {4.6036824495507442, 4.3993409922731747e-10}, {5.3874808900112328, 2.2293936455341447e-13},
};

// Gauss-Chebyshev nodes cos((2i - 1) pi / 2n): the mean of f(sin U) over a
// uniform U is the plain mean of f at these points.
struct NodosChebyshev {
    double x[kChebyshev];
    NodosChebyshev()
    {
        for (int i = 0; i < kChebyshev; ++i) {
            x[i] = std::cos((2 * i + 1) * kPi / (2 * kChebyshev));
        }
    }
};
const NodosChebyshev kNodos;

// P(r sin U >= a).
inline double ColaSeno(double a, double r)
{
    // These two limits keep a / r strictly inside (-1, 1) for asin and avoid dividing by a zero r.
    // Between them, a = r / 2 gives 1/2 - 1/6 = 1/3.
    if (a >= r) {
        return 0;
    }
    if (a <= -r) {
        return 1;
    }
    return 0.5 - std::asin(a / r) / kPi;
}

// P(N(0, sigma^2) >= a).
inline double ColaNormal(double a, double sigma) { return 0.5 * std::erfc(a / (sigma * std::sqrt(2.0))); }

}  // namespace

double ProbabilidadDeteccionAzar(const double e[kTamZigzag])
{
    double r1 = 0, suma = 0, cuadrados = 0;
    for (int j = 0; j < kTamZigzag / 2; ++j) {
        // Entries j and 21 - j share one angle, so they merge into a single sine of amplitude r.
        const double a = e[j], b = e[kTamZigzag - 1 - j];
        if (!std::isfinite(a) || !std::isfinite(b)) {
            return 0;
        }
        const double r2 = a * a + b * b;
        const double r = std::sqrt(r2);
        r1 = r > r1 ? r : r1;
        suma += r;
        cuadrados += r2;
    }
    if (suma < kS) {
        return 0;
    }
    const double resto = cuadrados - r1 * r1;
    // Only one term matters here, and the exact sine tail applies. The relative limit also absorbs
    // a slightly negative remainder from rounding, which would spoil the square root below.
    if (resto <= 1e-24 * cuadrados) {
        return ColaSeno(kS, r1);
    }
    const double sigma = std::sqrt(resto / 2);
    double p = 0;
    if (r1 >= kDominante * sigma) {
        // The rule's weight is e^-x^2, so a normal value is sigma * sqrt(2) * x and the sum is
        // divided by sqrt(pi). Each stored node serves for both signs.
        const double escala = sigma * std::sqrt(2.0);
        for (const auto& nodo : kHermite) {
            p += nodo[1] * (ColaSeno(kS - escala * nodo[0], r1) + ColaSeno(kS + escala * nodo[0], r1));
        }
        return p / std::sqrt(kPi);
    }
    for (const double x : kNodos.x) {
        p += ColaNormal(kS - r1 * x, sigma);
    }
    return p / kChebyshev;
}

Nulo NuloCalculado::Resultado(size_t R) const
{
    // For two blocks with p = 0.5 and 0.1 the sums are 0.6 and 0.34, giving a mean of 30 and a
    // deviation of about 29.2.
    const double escala = 100.0 / static_cast<double>(R);
    return {escala * suma_, escala * std::sqrt(sumaVar_)};
}

NuloAzar::NuloAzar(int marcas, int cuantas)
    : cuantas_(cuantas), detectados_(static_cast<size_t>(marcas) * cuantas, 0)
{
    generadores_.reserve(static_cast<size_t>(marcas));
    for (int i = 0; i < marcas; ++i) {
        generadores_.emplace_back(SemillaAzar(i + 1));
    }
}

void NuloAzar::Bloque(const double* const e[])
{
    double m[kTamZigzag];
    int32_t* d = detectados_.data();
    for (GeneradorMarca& g : generadores_) {
        // Each generator advances one row per block, and that row is tested against every
        // transform, so their counts come from the same marks.
        g.SiguienteFila(m, nullptr);
        for (int i = 0; i < cuantas_; ++i) {
            d[i] += BloqueDetectado(m, e[i]) ? 1 : 0;
        }
        d += cuantas_;
    }
}

Nulo NuloAzar::Resultado(int i, size_t R) const
{
    const size_t n = generadores_.size();
    if (n == 0) {
        return {};
    }
    double suma = 0;
    for (size_t k = 0; k < n; ++k) {
        suma += 100.0 * detectados_[k * cuantas_ + i] / static_cast<double>(R);
    }
    const double media = suma / static_cast<double>(n);
    double cuadrados = 0;
    for (size_t k = 0; k < n; ++k) {
        const double d = 100.0 * detectados_[k * cuantas_ + i] / static_cast<double>(R) - media;
        cuadrados += d * d;
    }
    // Marks reaching 10 and 14 percent give a mean of 12 and a deviation of sqrt(8 / 1), about
    // 2.83; a single mark has no spread to measure and gets 0.
    return {media, n > 1 ? std::sqrt(cuadrados / static_cast<double>(n - 1)) : 0.0, true};
}
