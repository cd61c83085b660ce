// Colour planes of an image and the conversions between 24-bit pixel rows and
// the planes Y (luminance shifted down by 128), Cb and Cr.
//
// A Plano may hold a whole padded image or a strip of its rows: the
// conversions take the plane row of the plano's first row, so the detection and
// the insertion can work one block row (8 plane rows) at a time and still
// compute every sample exactly as on the whole plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Plano {
    Plano() = default;
    // `paso` (at least `ancho`) is the distance between rows in samples.
    Plano(size_t alto, size_t ancho, size_t paso = 0)
        : alto(alto), ancho(ancho), paso(paso < ancho ? ancho : paso), muestras(alto * this->paso, 0.0)
    {
    }
    double* Fila(size_t y) { return muestras.data() + y * paso; }
    const double* Fila(size_t y) const { return muestras.data() + y * paso; }
    double& En(size_t y, size_t x) { return muestras[y * paso + x]; }
    double En(size_t y, size_t x) const { return muestras[y * paso + x]; }

    size_t alto = 0;
    size_t ancho = 0;
    size_t paso = 0;
    std::vector<double> muestras;  // row-major, plane row 0 (the image's top row) first
};

// A strip of 8 plane rows of width `ancho`. Its rows are not a power of two
// apart, so the 8 rows of a block do not all fall into one cache set.
inline Plano Franja(size_t ancho) { return Plano(8, ancho, ancho + 8); }

// Three planes of PH rows of PW samples.
struct PlanosYCbCr {
    PlanosYCbCr(size_t alto, size_t ancho) : y(alto, ancho), cb(alto, ancho), cr(alto, ancho) {}
    Plano y, cb, cr;
};

// Fills the plano rows 0 .. y.alto - 1 as the plane rows y0 .. of the W x H
// image `pixeles` (24-bit rows, bottom-up): Y always, Cb and Cr when given
// (same size as y). Samples outside the image become 0 in every plane.
void RgbAYCbCrFranja(const uint8_t* pixeles, int32_t W, int32_t H, size_t y0, Plano& y, Plano* cb, Plano* cr);

// Fills the three whole planes of the W x H image.
void RgbAYCbCr(int32_t W, int32_t H, const uint8_t* pixeles, PlanosYCbCr& planos);

// Writes the pixels of the plane rows y0 .. y0 + y.alto - 1 that lie inside the
// W x H image into `pixeles`, truncating toward zero and clamping to 0..255;
// padding bytes and samples outside the image are left alone.
void YCbCrARgbFranja(const Plano& y, const Plano& cb, const Plano& cr, int32_t W, int32_t H, size_t y0,
                     uint8_t* pixeles);

// Writes the whole image from its three planes.
void YCbCrARgb(const PlanosYCbCr& planos, int32_t W, int32_t H, uint8_t* pixeles);
