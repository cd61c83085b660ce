#include "Visibilidad.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kRadio = 5;
constexpr int kVentana = 2 * kRadio + 1;
constexpr int kCantidades = 5;  // x, y, x*x, y*y, x*y
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

struct PesosGauss {
    double w[kVentana];
    PesosGauss()
    {
        double suma = 0;
        for (int k = 0; k < kVentana; ++k) {
            const double x = k - kRadio;
            w[k] = std::exp(-0.5 / (1.5 * 1.5) * x * x);
            suma += w[k];
        }
        for (double& v : w) {
            v /= suma;
        }
    }
};
const PesosGauss kPesos;

}  // namespace

double Psnr(double errorCuadraticoMedio)
{
    if (errorCuadraticoMedio <= 0) {
        return std::numeric_limits<double>::infinity();
    }
    return 10 * std::log10(255.0 * 255.0 / errorCuadraticoMedio);
}

SsimY::SsimY(int32_t ancho, int32_t alto)
    : ancho_(ancho), alto_(alto), columnas_(ancho >= kVentana && alto >= kVentana ? ancho - 2 * kRadio : 0)
{
    if (columnas_ > 0) {
        productos_.resize(static_cast<size_t>(kCantidades) * ancho_);
        anillo_.resize(static_cast<size_t>(kVentana) * kCantidades * columnas_);
    }
}

namespace {

// sum_k w[k] v[k] over the 11 taps, taken in pairs of equal weight around the centre.
inline double Ventana(const double* v, size_t paso)
{
    const double* w = kPesos.w;
    double s = w[kRadio] * v[kRadio * paso];
    for (int k = 0; k < kRadio; ++k) {
        s += w[k] * (v[k * paso] + v[(kVentana - 1 - k) * paso]);
    }
    return s;
}

// The horizontal pass of one quantity: h[c] is the window centred on v[c + 5].
__attribute__((target_clones("avx2", "default"))) void Horizontal(const double* __restrict v, double* __restrict h,
                                                                  size_t columnas)
{
    for (size_t c = 0; c < columnas; ++c) {
        h[c] = Ventana(v + c, 1);
    }
}

// The vertical pass over the 11 filtered rows (oldest first) and the sum of
// the SSIM map along the row, in stretches of columns that stay in cache.
__attribute__((target_clones("avx2", "default"))) double Vertical(const double* const* filas, size_t columnas)
{
    constexpr size_t kTramo = 256;
    double u[kCantidades][kTramo];
    double suma = 0;
    for (size_t c0 = 0; c0 < columnas; c0 += kTramo) {
        const size_t n = columnas - c0 < kTramo ? columnas - c0 : kTramo;
        for (int q = 0; q < kCantidades; ++q) {
            const double* f[kVentana];
            for (int k = 0; k < kVentana; ++k) {
                f[k] = filas[k] + q * columnas + c0;
            }
            const double* w = kPesos.w;
            double* __restrict uq = u[q];
            for (size_t c = 0; c < n; ++c) {
                double s = w[kRadio] * f[kRadio][c];
                for (int k = 0; k < kRadio; ++k) {
                    s += w[k] * (f[k][c] + f[kVentana - 1 - k][c]);
                }
                uq[c] = s;
            }
        }
        // The map values first (this loop vectorises), then their sum in order.
        double* __restrict mapa = u[0];
        for (size_t c = 0; c < n; ++c) {
            const double ux = u[0][c], uy = u[1][c];
            const double vx = u[2][c] - ux * ux;
            const double vy = u[3][c] - uy * uy;
            const double vxy = u[4][c] - ux * uy;
            mapa[c] = ((2 * ux * uy + kC1) * (2 * vxy + kC2)) / ((ux * ux + uy * uy + kC1) * (vx + vy + kC2));
        }
        for (size_t c = 0; c < n; ++c) {
            suma += mapa[c];
        }
    }
    return suma;
}

}  // namespace

void SsimY::Fila(const double* x, const double* y)
{
    if (columnas_ == 0) {
        return;
    }
    const size_t W = static_cast<size_t>(ancho_), C = static_cast<size_t>(columnas_);
    double* p = productos_.data();
    for (size_t i = 0; i < W; ++i) {
        p[i] = x[i];
        p[W + i] = y[i];
        p[2 * W + i] = x[i] * x[i];
        p[3 * W + i] = y[i] * y[i];
        p[4 * W + i] = x[i] * y[i];
    }
    // This row's slot of the ring: column c of the map is centred on image column c + 5.
    double* fila = anillo_.data() + static_cast<size_t>(filas_ % kVentana) * kCantidades * C;
    for (int q = 0; q < kCantidades; ++q) {
        Horizontal(p + q * W, fila + q * C, C);
    }
    ++filas_;
    if (filas_ < kVentana) {
        return;
    }
    // The map row centred on the row given 6 rows ago, from the last 11 rows
    // of the ring, oldest first.
    const double* filas[kVentana];
    for (int k = 0; k < kVentana; ++k) {
        filas[k] = anillo_.data() + static_cast<size_t>((filas_ + k) % kVentana) * kCantidades * C;
    }
    suma_ += Vertical(filas, C);
}

double SsimY::Valor() const
{
    if (columnas_ == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return suma_ / (static_cast<double>(columnas_) * (alto_ - 2 * kRadio));
}
