// Putting a copy back on the original's grid, from the original and the copy
// alone (never the mark): the copy may be shifted, cropped, scaled, rotated,
// mirrored or of another size.
//
// The transform A takes a pixel (x, y) of the original (rows top to bottom,
// the top-left pixel's centre at 0, 0) to where it lies in the copy. It is
// estimated on the luminance (OpenCV's BGR to grey), first at a coarse scale
// (the longer side at most 256 pixels) for every hypothesis: the copy as it
// is and, when that fits with a correlation below 0.95, mirrored left to right
// and mirrored top to bottom, each at scale 1 (a
// crop, a shift) and, when the copy has another size, at the ratio of the
// sizes (a resize). For each, the copy is brought to the original's coarse
// scale, the shift found by phase correlation, then an affine fit by
// enhanced correlation (findTransformECC) started from it; the hypothesis of
// the highest correlation is then refined the same way at the fine scale (the
// longer side at most 512 pixels: the original's own size below that). A
// transform that moves no pixel of the original by 0.05 pixel of the fine
// scale (0.2 pixel at 2048 x 2048) or more away
// from none (or from the bare mirror) is taken as exactly that, so a copy
// that needs no registration is left exactly as it is (or only mirrored).
//
// The copy is then warped back (bilinear) to the original's size; a block of
// the original counts as covered when all its pixels fall within the copy.
#pragma once

#include "Analisis.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

struct Transformacion {
    cv::Matx23d A = cv::Matx23d(1, 0, 0, 0, 1, 0);
    char espejo = '0';   // '0' none, 'h' left to right, 'v' top to bottom
    double dx = 0, dy = 0;  // where the original's centre lands in the copy, less where it was
    double escala = 1;
    double angulo = 0;   // degrees, anticlockwise as the copy is seen
    bool ninguna = true; // no registration: the copy stands as it is

    // "dx=3.0 dy=0.0 escala=1.000 angulo=0.00 espejo=0"
    std::string Texto() const;
};

struct CopiaRegistrada {
    Filas24 pixeles;              // W x H, rows bottom-up
    std::vector<uint8_t> usados;  // per block, in block order: 1 when the copy covers it
    Transformacion t;
};

class Registro {
public:
    // From the original's 24-bit rows (bottom-up).
    Registro(const uint8_t* original, int32_t W, int32_t H);

    // Estimates the transform of `copia` (8-bit BGR; rows bottom-up when
    // `deAbajoArriba`, as the detector holds them).
    Transformacion Estimar(const cv::Mat& copia, bool deAbajoArriba) const;

    // Estimates and warps the copy back.
    CopiaRegistrada Registrar(const cv::Mat& copia, bool deAbajoArriba) const;

    // Warps the copy back by a transform already estimated.
    CopiaRegistrada Aplicar(const cv::Mat& copia, bool deAbajoArriba, const Transformacion& t) const;

private:
    int32_t W_, H_;
    double fGruesa_, fFina_;      // the two scales
    cv::Mat gruesa_, fina_;       // the original's luminance at them, float
};
