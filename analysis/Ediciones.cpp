/*
 * Checks the parameter of an edit and applies that edit to a picture held in memory. LeerEdicion
 * turns the command-line text into ataque->valor and enforces each family's range; AplicarEdicion
 * then picks the operation by type and relies on those ranges without checking them again. The
 * source picture is left unchanged, and the result has its own pixels. Crops, scales and row
 * removal can return another size, while the other edits keep it.
 */
#include "Ediciones.h"

#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The seed of the noise: every run draws the same.
constexpr uint64_t kSemillaRuido = 20211;

std::string NoValido(TipoAtaque tipo, const std::string& texto, const char* esperado)
{
    return "--" + std::string(NombreAtaque(tipo)) + ": \"" + texto + "\" no vale (se espera " + esperado + ")";
}

bool Real(const std::string& texto, double* v)
{
    // strtod skips leading blanks, so they have to be refused beforehand.
    if (texto.empty() || texto.find_first_of(" \t\n") != std::string::npos) {
        return false;
    }
    char* fin = nullptr;
    errno = 0;
    *v = std::strtod(texto.c_str(), &fin);
    // The whole text must be consumed, which refuses "0.5x"; errno catches overflow such as 1e999,
    // and isfinite the "inf" and "nan" that strtod accepts.
    return *fin == '\0' && errno == 0 && std::isfinite(*v);
}

bool Entero(const std::string& texto, double* v)
{
    // Digits only, at most six of them, so the value stays within 999999 and later casts to int
    // cannot overflow.
    if (texto.empty() || texto.size() > 6 || texto.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *v = std::strtod(texto.c_str(), nullptr);
    return true;
}

cv::Mat Tabla(double (*f)(double, double), double p)
{
    cv::Mat tabla(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        // saturate_cast rounds to the nearest level and clips to 0..255.
        tabla.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(f(i, p));
    }
    return tabla;
}

cv::Mat Ruido(const cv::Mat& imagen, double sigma)
{
    cv::Mat copia(imagen.size(), imagen.type());
    // A new generator per call makes the draws independent of which edits ran before.
    cv::RNG azar(kSemillaRuido);
    cv::Mat ruido(1, imagen.cols * 3, CV_32F);
    for (int y = 0; y < imagen.rows; ++y) {
        // Refilled for each row, continuing the same sequence, so rows get different noise while
        // only one row of floats is held.
        azar.fill(ruido, cv::RNG::NORMAL, 0.0, sigma);
        const uint8_t* o = imagen.ptr<uint8_t>(y);
        uint8_t* c = copia.ptr<uint8_t>(y);
        const float* r = ruido.ptr<float>();
        for (int i = 0; i < imagen.cols * 3; ++i) {
            c[i] = cv::saturate_cast<uint8_t>(o[i] + r[i]);
        }
    }
    return copia;
}

cv::Mat QuitarFilas(const cv::Mat& imagen, int n)
{
    // Row i is removed when it is floor((k + 1/2) H / n) for some k; the same for columns.
    const auto quedan = [n](int lado) {
        std::vector<int> q;
        int k = 0;
        for (int i = 0; i < lado; ++i) {
            // With lado = 10 and n = 2 the targets are 2.5 and 7.5, so indices 2 and 7 go. Targets
            // lie at least one apart while n <= lado, so none coincide. Testing k < n first also
            // avoids dividing by zero when n is 0.
            if (k < n && i == static_cast<int>((k + 0.5) * lado / n)) {
                ++k;
            } else {
                q.push_back(i);
            }
        }
        return q;
    };
    const std::vector<int> filas = quedan(imagen.rows), columnas = quedan(imagen.cols);
    cv::Mat copia(static_cast<int>(filas.size()), static_cast<int>(columnas.size()), imagen.type());
    for (int y = 0; y < copia.rows; ++y) {
        const cv::Vec3b* o = imagen.ptr<cv::Vec3b>(filas[static_cast<size_t>(y)]);
        cv::Vec3b* c = copia.ptr<cv::Vec3b>(y);
        for (int x = 0; x < copia.cols; ++x) {
            c[x] = o[columnas[static_cast<size_t>(x)]];
        }
    }
    return copia;
}

}  // namespace

int LadoNuevo(int lado, double factor) { return std::max(1, static_cast<int>(std::lround(factor * lado))); }

int OffsetRecorte(int lado, int conservado)
{
    const int offset = (lado - conservado) / 2;
    // A side of 512 cut to 384 gives 64, a multiple of 8, so 63 is used; stepping down keeps the
    // crop inside the picture.
    return offset > 0 && offset % 8 == 0 ? offset - 1 : offset;
}

std::string LeerEdicion(TipoAtaque tipo, const std::string& texto, Ataque* ataque)
{
    ataque->tipo = tipo;
    ataque->texto = texto;
    // Bound to valor, so the parsers write straight into the attack; after a non-empty return the
    // attack has been modified and must not be applied.
    double& v = ataque->valor;
    switch (tipo) {
    case TipoAtaque::Ruido:
        return Real(texto, &v) && v > 0 && v <= 255 ? "" : NoValido(tipo, texto, "una desviación de más de 0 a 255");
    case TipoAtaque::Desenfoque:
        // Sigma must be above 0 because the blur derives its window from it.
        return Real(texto, &v) && v > 0 && v <= 100 ? "" : NoValido(tipo, texto, "una sigma de más de 0 a 100");
    case TipoAtaque::Mediana:
        return Entero(texto, &v) && v >= 3 && v <= 99 && static_cast<int>(v) % 2 == 1
                   ? ""
                   : NoValido(tipo, texto, "un lado impar de 3 a 99");
    case TipoAtaque::Enfoque:
        return Real(texto, &v) && v > 0 && v <= 10 ? "" : NoValido(tipo, texto, "una cantidad de más de 0 a 10");
    case TipoAtaque::Brillo:
        return Real(texto, &v) && v >= -255 && v <= 255 && v != 0 ? ""
                                                                 : NoValido(tipo, texto, "un número de -255 a 255, no 0");
    case TipoAtaque::Contraste:
        return Real(texto, &v) && v > 0 && v <= 10 ? "" : NoValido(tipo, texto, "un factor de más de 0 a 10");
    case TipoAtaque::Gamma:
        return Real(texto, &v) && v > 0 && v <= 10 ? "" : NoValido(tipo, texto, "una gamma de más de 0 a 10");
    case TipoAtaque::Desplazamiento:
        return Entero(texto, &v) && v >= 1 ? "" : NoValido(tipo, texto, "un entero de píxeles de 1 en adelante");
    case TipoAtaque::Recorte:
        return Real(texto, &v) && v > 0 && v < 1 ? "" : NoValido(tipo, texto, "una fracción de más de 0 y menos de 1");
    case TipoAtaque::Escala:
        return Real(texto, &v) && v >= 0.1 && v <= 4 && v != 1 ? ""
                                                               : NoValido(tipo, texto, "un factor de 0.1 a 4, no 1");
    case TipoAtaque::Rotacion:
        return Real(texto, &v) && std::fabs(v) <= 360 && v != 0 ? ""
                                                                : NoValido(tipo, texto, "grados de -360 a 360, no 0");
    case TipoAtaque::Volteo:
        // Other texts also set 0 here, but the next line refuses them.
        v = texto == "v" ? 1 : 0;
        return texto == "h" || texto == "v" ? "" : NoValido(tipo, texto, "h o v");
    case TipoAtaque::Filas:
        return Entero(texto, &v) && v >= 1 ? "" : NoValido(tipo, texto, "un entero de 1 en adelante");
    default:
        return "no es una edición";
    }
}

cv::Mat AplicarEdicion(const cv::Mat& imagen, const Ataque& ataque)
{
    const double v = ataque.valor;
    const int W = imagen.cols, H = imagen.rows;
    cv::Mat copia;
    switch (ataque.tipo) {
    case TipoAtaque::Ruido:
        return Ruido(imagen, v);
    case TipoAtaque::Desenfoque:
        cv::GaussianBlur(imagen, copia, cv::Size(), v, v, cv::BORDER_REFLECT_101);
        return copia;
    case TipoAtaque::Mediana:
        cv::medianBlur(imagen, copia, static_cast<int>(v));
        return copia;
    case TipoAtaque::Enfoque: {
        cv::Mat borrosa;
        cv::GaussianBlur(imagen, borrosa, cv::Size(), 1, 1, cv::BORDER_REFLECT_101);
        // Equals I + v (I - blur) in one step, so clipping happens only on the final sum: v = 1, I
        // = 200 and blur 180 give 220.
        cv::addWeighted(imagen, 1 + v, borrosa, -v, 0, copia);
        return copia;
    }
    case TipoAtaque::Brillo:
        imagen.convertTo(copia, -1, 1, v);
        return copia;
    case TipoAtaque::Contraste:
        // The offset keeps 128 fixed: with v = 2 it is -128, so 128 stays 128 and 200 becomes 272,
        // clipped to 255.
        imagen.convertTo(copia, -1, v, 128 * (1 - v));
        return copia;
    case TipoAtaque::Gamma:
        // The table is computed once per call and applied to all channels; with gamma 2, level 64
        // becomes 128.
        cv::LUT(imagen, Tabla([](double i, double g) { return 255 * std::pow(i / 255, 1 / g); }, v), copia);
        return copia;
    case TipoAtaque::Desplazamiento: {
        // From max(W, H) on, the visible window is entirely the repeated corner pixel, so a larger
        // shift would change nothing but the size of the temporary picture.
        const int n = static_cast<int>(std::min<double>(v, std::max(W, H)));
        cv::Mat mayor;
        cv::copyMakeBorder(imagen, mayor, n, 0, n, 0, cv::BORDER_REPLICATE);
        return mayor(cv::Rect(0, 0, W, H)).clone();
    }
    case TipoAtaque::Recorte: {
        const int w = LadoNuevo(W, v), h = LadoNuevo(H, v);
        // The rectangle alone would share the source's pixels; clone gives the crop its own.
        return imagen(cv::Rect(OffsetRecorte(W, w), OffsetRecorte(H, h), w, h)).clone();
    }
    case TipoAtaque::Escala:
        cv::resize(imagen, copia, cv::Size(LadoNuevo(W, v), LadoNuevo(H, v)), 0, 0,
                   v < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
        return copia;
    case TipoAtaque::Rotacion: {
        // Pixel centres have whole coordinates, so the middle of 5 columns is (5 - 1) / 2 = 2.
        const cv::Mat giro = cv::getRotationMatrix2D(cv::Point2f((W - 1) / 2.0f, (H - 1) / 2.0f), v, 1);
        cv::warpAffine(imagen, copia, giro, imagen.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
        return copia;
    }
    case TipoAtaque::Volteo:
        // OpenCV's flip code runs opposite to valor: 1 mirrors left to right, 0 top to bottom.
        cv::flip(imagen, copia, v == 0 ? 1 : 0);
        return copia;
    case TipoAtaque::Filas:
        // The cap leaves at least one row and one column; for a side of 1 it is 0 and nothing is
        // removed.
        return QuitarFilas(imagen, static_cast<int>(std::min<double>(v, std::min(W, H) - 1)));
    default:
        return imagen.clone();
    }
}
