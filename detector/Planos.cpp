#include "Planos.h"

#include "DibImagen.h"

#include <algorithm>

namespace {

// trunc(v) + 128 clamped to 0..255. Beyond +-1000 every value clamps alike, and
// inside that range the conversion to int truncates toward zero as trunc does;
// in this form the loop vectorises. A NaN, which finite pixels never give, becomes 0.
inline uint8_t Saturar(double v)
{
    v = v > -1000.0 ? v : -1000.0;
    v = v < 1000.0 ? v : 1000.0;
    const int t = static_cast<int>(v) + 128;
    return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
}

// Each product of a byte with its weight, worked out once: the sums below add
// exactly the products the formulas name, in the same order.
struct Productos {
    double yR[256], yG[256], yB[256];
    double cbR[256], cbG[256], cbB[256];
    double crR[256], crG[256], crB[256];
    Productos()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i - 128;
            yR[i] = 0.299 * c;
            yG[i] = 0.587 * c;
            yB[i] = 0.114 * c;
            cbR[i] = -0.1687 * c;
            cbG[i] = 0.3313 * c;
            cbB[i] = 0.5 * c;
            crR[i] = 0.5 * c;
            crG[i] = 0.4187 * c;
            crB[i] = 0.0813 * c;
        }
    }
};
const Productos kP;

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
            // Y = 0.299 r + 0.587 g + 0.114 b, Cb = -0.1687 r - 0.3313 g + 0.5 b + 16,
            // Cr = 0.5 r - 0.4187 g - 0.0813 b + 16, with r = R - 128 and so on.
            for (size_t x = 0; x < ancho; ++x) {
                const uint8_t b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
                fy[x] = kP.yR[r] + kP.yG[g] + kP.yB[b];
            }
            if (fcb != nullptr) {
                for (size_t x = 0; x < ancho; ++x) {
                    const uint8_t b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
                    fcb[x] = kP.cbR[r] - kP.cbG[g] + kP.cbB[b] + 16;
                    fcr[x] = kP.crR[r] - kP.crG[g] - kP.crB[b] + 16;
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
