// How visible a change is: PSNR over the three colour channels and over the
// luminance, SSIM of the luminance, and the largest absolute difference.
//
// The luminance is the detector's Y (0.299 R + 0.587 G + 0.114 B on samples
// shifted by -128) shifted back to the 0..255 scale. SSIM follows Wang et al.
// (2004) as scikit-image computes it with gaussian_weights=True,
// use_sample_covariance=False, data_range=255: local means, variances and
// covariance under an 11 x 11 Gaussian window (sigma 1.5, the separable
// weights exp(-k^2 / 4.5) for k = -5..5 normalised to sum 1), K1 0.01, K2 0.03,
// and the mean of the SSIM map without its 5-pixel border (the samples whose
// window lies wholly inside the image). Images smaller than 11 x 11 have no
// such samples: their SSIM is NaN.
#pragma once

#include <cstdint>
#include <vector>

struct Visibilidad {
    double psnr = 0;   // dB; +infinity for identical images
    double psnrY = 0;  // dB; +infinity for identical luminance
    double ssimY = 0;
    int maxDif = 0;    // largest |copy - original| over every channel and pixel
};

// PSNR of a mean squared error on the 0..255 scale: +infinity for 0.
double Psnr(double errorCuadraticoMedio);

// SSIM of the luminance, computed row by row: the rows of both images are
// given top to bottom, and only 11 rows of filtered values are kept.
class SsimY {
public:
    SsimY(int32_t ancho, int32_t alto);

    // The next row of each image, `ancho` luminance values on the 0..255 scale.
    void Fila(const double* original, const double* copia);

    // The mean SSIM once every row has been given; NaN below 11 x 11.
    double Valor() const;

private:
    int32_t ancho_, alto_, columnas_;  // columnas_: width of the map without its border
    int32_t filas_ = 0;                // rows given so far
    double suma_ = 0;
    std::vector<double> productos_;    // the 5 quantities of the current row
    std::vector<double> anillo_;       // 11 rows x 5 quantities x columnas_, horizontally filtered
};
