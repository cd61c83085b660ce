#include "Planos.h"

#include "DibImagen.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t Saturar(double v)
{
    const double t = std::trunc(v) + 128.0;
    if (!(t >= 0.0)) {  // also catches a NaN, which finite pixels never give
        return 0;
    }
    return t > 255.0 ? 255 : static_cast<uint8_t>(t);
}

}  // namespace

void RgbAYCbCrFranja(const uint8_t* pixeles, int32_t W, int32_t H, size_t y0, Plano& y, Plano* cb, Plano* cr)
{
    const size_t paso = static_cast<size_t>(PasoFila(W));
    const size_t ancho = static_cast<size_t>(W);
    for (size_t fila = 0; fila < y.alto; ++fila) {
        const size_t yy = y0 + fila;
        double* fy = y.Fila(fila);
        double* fcb = cb != nullptr ? cb->Fila(fila) : nullptr;
        double* fcr = cr != nullptr ? cr->Fila(fila) : nullptr;
        size_t dentro = 0;
        if (yy < static_cast<size_t>(H)) {
            dentro = ancho;
            const uint8_t* p = pixeles + (static_cast<size_t>(H) - 1 - yy) * paso;
            for (size_t x = 0; x < ancho; ++x) {
                const double b = p[3 * x] - 128;
                const double g = p[3 * x + 1] - 128;
                const double r = p[3 * x + 2] - 128;
                fy[x] = 0.299 * r + 0.587 * g + 0.114 * b;
            }
            if (fcb != nullptr) {
                for (size_t x = 0; x < ancho; ++x) {
                    const double b = p[3 * x] - 128;
                    const double g = p[3 * x + 1] - 128;
                    const double r = p[3 * x + 2] - 128;
                    fcb[x] = -0.1687 * r - 0.3313 * g + 0.5 * b + 16;
                    fcr[x] = 0.5 * r - 0.4187 * g - 0.0813 * b + 16;
                }
            }
        }
        std::fill(fy + dentro, fy + y.ancho, 0.0);
        if (fcb != nullptr) {
            std::fill(fcb + dentro, fcb + y.ancho, 0.0);
            std::fill(fcr + dentro, fcr + y.ancho, 0.0);
        }
    }
}

void RgbAYCbCr(int32_t W, int32_t H, const uint8_t* pixeles, PlanosYCbCr& planos)
{
    RgbAYCbCrFranja(pixeles, W, H, 0, planos.y, &planos.cb, &planos.cr);
}

void YCbCrARgbFranja(const Plano& y, const Plano& cb, const Plano& cr, int32_t W, int32_t H, size_t y0,
                     uint8_t* pixeles)
{
    const size_t paso = static_cast<size_t>(PasoFila(W));
    for (size_t fila = 0; fila < y.alto && y0 + fila < static_cast<size_t>(H); ++fila) {
        const double* fy = y.Fila(fila);
        const double* fcb = cb.Fila(fila);
        const double* fcr = cr.Fila(fila);
        uint8_t* p = pixeles + (static_cast<size_t>(H) - 1 - (y0 + fila)) * paso;
        for (size_t x = 0; x < static_cast<size_t>(W); ++x) {
            const double v = fy[x];
            const double u = fcb[x] - 16;
            const double w = fcr[x] - 16;
            p[3 * x] = Saturar(v + 1.772 * u);
            p[3 * x + 1] = Saturar(v - 0.34414 * u - 0.71414 * w);
            p[3 * x + 2] = Saturar(v + 1.402 * w);
        }
    }
}

void YCbCrARgb(const PlanosYCbCr& planos, int32_t W, int32_t H, uint8_t* pixeles)
{
    YCbCrARgbFranja(planos.y, planos.cb, planos.cr, W, H, 0, pixeles);
}
