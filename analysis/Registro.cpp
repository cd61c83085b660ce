#include "Registro.h"

#include "DibImagen.h"
#include "Geometria.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLadoGrueso = 256;
constexpr int kLadoFino = 512;
constexpr double kNinguna = 0.05;  // pixels of the fine scale: a smaller move is no transform

using M3 = cv::Matx33d;

M3 De(const cv::Matx23d& a) { return M3(a(0, 0), a(0, 1), a(0, 2), a(1, 0), a(1, 1), a(1, 2), 0, 0, 1); }
cv::Matx23d A23(const M3& m) { return cv::Matx23d(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2)); }

// Pixel centres of a side of n pixels onto one of m: u = (m / n)(x + 1/2) - 1/2.
M3 Escalar(double fx, double fy) { return M3(fx, 0, 0.5 * fx - 0.5, 0, fy, 0.5 * fy - 0.5, 0, 0, 1); }

// The mirror of a w x h picture.
M3 Espejo(char e, int w, int h)
{
    if (e == 'h') {
        return M3(-1, 0, w - 1, 0, 1, 0, 0, 0, 1);
    }
    if (e == 'v') {
        return M3(1, 0, 0, 0, -1, h - 1, 0, 0, 1);
    }
    return M3::eye();
}

// The grey picture resized to w x h, as float.
cv::Mat Reducir(const cv::Mat& gris, int w, int h)
{
    cv::Mat r, f;
    if (w == gris.cols && h == gris.rows) {
        r = gris;
    } else {
        cv::resize(gris, r, cv::Size(w, h), 0, 0, w < gris.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    r.convertTo(f, CV_32F);
    return f;
}

double Factor(int32_t W, int32_t H, int lado) { return std::min(1.0, static_cast<double>(lado) / std::max(W, H)); }

int Lado(int n, double f) { return std::max(8, static_cast<int>(std::lround(n * f))); }

// The shift of `copia` against `original` (both float) by phase correlation:
// the copy is laid on a canvas of the original's size, filled with its mean.
cv::Point2d Desplazamiento(const cv::Mat& original, const cv::Mat& copia)
{
    cv::Mat lienzo(original.size(), CV_32F, cv::Scalar(cv::mean(copia)[0]));
    const cv::Rect zona(0, 0, std::min(copia.cols, original.cols), std::min(copia.rows, original.rows));
    copia(zona).copyTo(lienzo(zona));
    cv::Mat o = original - cv::mean(original)[0];
    lienzo -= cv::mean(lienzo)[0];
    return cv::phaseCorrelate(o, lienzo);
}

// The affine fit by enhanced correlation from `a`; the correlation reached, or -1.
double Ajustar(const cv::Mat& original, const cv::Mat& copia, cv::Matx23d* a, int iteraciones, double eps)
{
    cv::Mat w(*a);
    w.convertTo(w, CV_32F);
    try {
        const double cc = cv::findTransformECC(original, copia, w, cv::MOTION_AFFINE,
                                               cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS,
                                                                iteraciones, eps),
                                               cv::noArray(), 1);
        cv::Mat d;
        w.convertTo(d, CV_64F);
        *a = cv::Matx23d(d.ptr<double>());
        return std::isfinite(cc) ? cc : -1;
    } catch (const cv::Exception&) {
        return -1;
    }
}

// The luminance of a colour picture, shrunk first to w x h when that is smaller.
cv::Mat Gris(const cv::Mat& copia, bool deAbajoArriba, int w, int h)
{
    cv::Mat gris;
    if (w < copia.cols || h < copia.rows) {
        cv::Mat menor;
        cv::resize(copia, menor, cv::Size(w, h), 0, 0, cv::INTER_AREA);
        cv::cvtColor(menor, gris, cv::COLOR_BGR2GRAY);
    } else {
        cv::cvtColor(copia, gris, cv::COLOR_BGR2GRAY);
    }
    if (deAbajoArriba) {
        cv::flip(gris, gris, 0);
    }
    return gris;
}

}  // namespace

namespace {

// v with `decimales` digits after a point whatever the locale, never "-0.0".
std::string Fijo(double v, int decimales)
{
    const double p = std::pow(10.0, decimales);
    double r = std::round(v * p) / p;
    if (r == 0) {
        r = 0;
    }
    char t[64];
    const auto fin = std::to_chars(t, t + sizeof t, r, std::chars_format::fixed, decimales);
    return std::string(t, fin.ptr);
}

}  // namespace

std::string Transformacion::Texto() const
{
    std::string t = "dx=";
    t.append(Fijo(dx, 1)).append(" dy=").append(Fijo(dy, 1)).append(" escala=").append(Fijo(escala, 3));
    t.append(" angulo=").append(Fijo(angulo, 2)).append(" espejo=").push_back(espejo);
    return t;
}

Registro::Registro(const uint8_t* original, int32_t W, int32_t H)
    : W_(W), H_(H), fGruesa_(Factor(W, H, kLadoGrueso)), fFina_(Factor(W, H, kLadoFino))
{
    const cv::Mat filas(H, W, CV_8UC3, const_cast<uint8_t*>(original), static_cast<size_t>(PasoFila(W)));
    const cv::Mat gris = Gris(filas, true, Lado(W, fFina_), Lado(H, fFina_));
    gruesa_ = Reducir(gris, Lado(W, fGruesa_), Lado(H, fGruesa_));
    fina_ = Reducir(gris, Lado(W, fFina_), Lado(H, fFina_));
}

Transformacion Registro::Estimar(const cv::Mat& copia, bool deAbajoArriba) const
{
    // The copy's luminance at the fine scale at most: the coarse one is made from it.
    const int cw = copia.cols, ch = copia.rows;
    const cv::Mat gris = Gris(copia, deAbajoArriba, Lado(cw, fFina_), Lado(ch, fFina_));
    const M3 originalGrueso = Escalar(static_cast<double>(gruesa_.cols) / W_, static_cast<double>(gruesa_.rows) / H_);

    std::vector<double> escalas{1};
    const double razon = std::sqrt(static_cast<double>(cw) / W_ * ch / H_);
    if (std::fabs(razon - 1) > 0.005) {
        escalas.push_back(razon);
    }
    double mejor = -2;
    Transformacion t;
    M3 A = M3::eye();
    const auto probar = [&](const cv::Mat& c, char espejo, cv::Matx23d a) {
        const double cc = Ajustar(gruesa_, c, &a, 60, 1e-4);
        if (cc > mejor) {
            mejor = cc;
            t.espejo = espejo;
            A = Escalar(static_cast<double>(cw) / c.cols, static_cast<double>(ch) / c.rows) *
                Espejo(espejo, c.cols, c.rows) * De(a) * originalGrueso;
        }
    };
    std::vector<std::pair<cv::Mat, char>> copias;
    for (const char espejo : {'0', 'h', 'v'}) {
        // The mirrors only when the copy as it is fits poorly.
        if (espejo != '0' && mejor >= 0.95) {
            break;
        }
        for (const double s : escalas) {
            // The copy at the original's coarse scale, mirrored back.
            cv::Mat c = Reducir(gris, Lado(cw, fGruesa_ / s), Lado(ch, fGruesa_ / s));
            if (espejo != '0') {
                cv::flip(c, c, espejo == 'h' ? 1 : 0);
            }
            const cv::Point2d d = Desplazamiento(gruesa_, c);
            probar(c, espejo, cv::Matx23d(1, 0, d.x, 0, 1, d.y));
            if (espejo == '0') {
                copias.emplace_back(c, espejo);
            }
        }
    }
    // Phase correlation finds no rotation: when the fit is poor, it starts
    // again from copies turned about the centre.
    if (mejor < 0.9) {
        const cv::Point2f centro((gruesa_.cols - 1) / 2.0f, (gruesa_.rows - 1) / 2.0f);
        for (const auto& [c, espejo] : copias) {
            for (const double angulo : {8.0, -8.0, 16.0, -16.0, 30.0, -30.0, 45.0, -45.0}) {
                probar(c, espejo, cv::Matx23d(cv::getRotationMatrix2D(centro, angulo, 1)));
            }
        }
    }
    // Refined at the fine scale, from the coarse fit.
    const M3 originalFino = Escalar(static_cast<double>(fina_.cols) / W_, static_cast<double>(fina_.rows) / H_);
    const int w = Lado(cw, fFina_), h = Lado(ch, fFina_);
    const M3 copiaFina = Escalar(static_cast<double>(w) / cw, static_cast<double>(h) / ch);
    cv::Matx23d a = A23(copiaFina * A * originalFino.inv());
    if (Ajustar(fina_, Reducir(gris, w, h), &a, 40, 1e-5) > 0) {
        A = copiaFina.inv() * De(a) * originalFino;
    }

    // A transform that moves no pixel by kNinguna from no transform at all, or
    // from the bare mirror, is taken as exactly that.
    const M3 espejo = Espejo(t.espejo, W_, H_);
    double movido = 0;
    for (const double x : {0.0, W_ - 1.0}) {
        for (const double y : {0.0, H_ - 1.0}) {
            const cv::Vec3d p = A * cv::Vec3d(x, y, 1), q = espejo * cv::Vec3d(x, y, 1);
            movido = std::max(movido, std::hypot(p[0] - q[0], p[1] - q[1]));
        }
    }
    if (cw == W_ && ch == H_ && movido < kNinguna / fFina_) {
        A = espejo;
    }
    t.ninguna = A == M3::eye();

    // What it is: the mirror taken off, a similarity about the original's centre.
    t.A = A23(A);
    const double cx = (W_ - 1) / 2.0, cy = (H_ - 1) / 2.0;
    t.dx = A(0, 0) * cx + A(0, 1) * cy + A(0, 2) - cx;
    t.dy = A(1, 0) * cx + A(1, 1) * cy + A(1, 2) - cy;
    const M3 L = Espejo(t.espejo, 1, 1) * A;  // the linear part, mirrored back
    t.escala = std::sqrt(std::fabs(L(0, 0) * L(1, 1) - L(0, 1) * L(1, 0)));
    t.angulo = std::atan2(L(0, 1) - L(1, 0), L(0, 0) + L(1, 1)) * 180 / CV_PI;
    return t;
}

CopiaRegistrada Registro::Registrar(const cv::Mat& copia, bool deAbajoArriba) const
{
    return Aplicar(copia, deAbajoArriba, Estimar(copia, deAbajoArriba));
}

CopiaRegistrada Registro::Aplicar(const cv::Mat& copia, bool deAbajoArriba, const Transformacion& t) const
{
    CopiaRegistrada r;
    r.t = t;
    const Geometria g = CalcularGeometria(W_, H_);
    const size_t paso = static_cast<size_t>(PasoFila(W_));
    r.pixeles = Filas24(paso * static_cast<size_t>(H_));
    cv::Mat destino(H_, W_, CV_8UC3, r.pixeles.data(), paso);
    if (r.t.ninguna && deAbajoArriba && copia.cols == W_ && copia.rows == H_) {
        for (int y = 0; y < H_; ++y) {
            std::memcpy(destino.ptr(y), copia.ptr(y), static_cast<size_t>(W_) * 3);
        }
    } else {
        // Both pictures as stored: the original's rows bottom-up, the copy's as given.
        const M3 arribaOriginal(1, 0, 0, 0, -1, H_ - 1, 0, 0, 1);
        const M3 arribaCopia = deAbajoArriba ? M3(1, 0, 0, 0, -1, copia.rows - 1, 0, 0, 1) : M3::eye();
        const cv::Matx23d m = A23(arribaCopia * De(r.t.A) * arribaOriginal);
        cv::warpAffine(copia, destino, cv::Mat(m), destino.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
    }
    for (size_t y = 0; y < static_cast<size_t>(H_); ++y) {
        std::fill(r.pixeles.data() + y * paso + 3 * static_cast<size_t>(W_), r.pixeles.data() + (y + 1) * paso,
                  uint8_t{0});
    }
    // The blocks whose every pixel lies within the copy.
    r.usados.assign(g.R, 0);
    const cv::Matx23d& A = r.t.A;
    const double margen = 1e-6;
    size_t k = 0;
    for (size_t by = 0; by < g.PH; by += 8) {
        for (size_t bx = 0; bx < g.PW; bx += 8, ++k) {
            bool dentro = true;
            for (const double x : {static_cast<double>(bx), static_cast<double>(std::min<size_t>(bx + 7, W_ - 1))}) {
                for (const double y : {static_cast<double>(by), static_cast<double>(std::min<size_t>(by + 7, H_ - 1))}) {
                    const double u = A(0, 0) * x + A(0, 1) * y + A(0, 2), v = A(1, 0) * x + A(1, 1) * y + A(1, 2);
                    dentro = dentro && u >= -margen && v >= -margen && u <= copia.cols - 1 + margen &&
                             v <= copia.rows - 1 + margen;
                }
            }
            r.usados[k] = dentro ? 1 : 0;
        }
    }
    return r;
}
