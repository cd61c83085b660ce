/*
 * Draws two pictures over the original's pixel grid: the signed difference from a marked copy, and
 * the original tinted by block state. Both read 24-bit rows through Muestra, which hides their
 * bottom-up order, and write planes whose rows run top to bottom. The result is a null Imagen when
 * the picture cannot be allocated, so callers must test it.
 */
#include "Dibujos.h"

#include "DibImagen.h"
#include "simple_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The sample of plane c (0 red, 1 green, 2 blue) at image row y, column x of
// 24-bit rows of the original's size.
inline int Muestra(const Referencia& ref, const uint8_t* pixeles, size_t paso, int c, size_t y, size_t x)
{
    // Red is stored last in each pixel, hence 2 - c; with H = 4, image row 0 is stored row 3.
    return pixeles[(static_cast<size_t>(ref.g.H) - 1 - y) * paso + 3 * x + (2 - c)];
}

inline int Muestra(const Referencia& ref, size_t paso, int c, size_t y, size_t x)
{
    return Muestra(ref, ref.pixeles.data(), paso, c, y, x);
}

}  // namespace

Imagen DibujoDiferencia(const Referencia& ref, const uint8_t* marcada, double* factor)
{
    const size_t W = static_cast<size_t>(ref.g.W), H = static_cast<size_t>(ref.g.H);
    const size_t paso = static_cast<size_t>(PasoFila(ref.g.W));
    // The maximum spans the three channels, so a single factor keeps their differences comparable.
    int maximo = 0;
    for (int c = 0; c < 3; ++c) {
        for (size_t y = 0; y < H; ++y) {
            for (size_t x = 0; x < W; ++x) {
                maximo = std::max(maximo, std::abs(Muestra(ref, marcada, paso, c, y, x) - Muestra(ref, paso, c, y, x)));
            }
        }
    }
    *factor = maximo > 0 ? 127.0 / maximo : 1.0;
    Imagen dibujo(make_simple_image(ref.g.W, ref.g.H, 3));
    if (!dibujo) {
        return dibujo;
    }
    for (int c = 0; c < 3; ++c) {
        int32_t* d = dibujo->planes[c].samples;
        for (size_t y = 0; y < H; ++y) {
            for (size_t x = 0; x < W; ++x) {
                const int dif = Muestra(ref, marcada, paso, c, y, x) - Muestra(ref, paso, c, y, x);
                // With a largest difference of 5 the factor is 25.4, and a difference of -2 gives
                // 128 - 51 = 77.
                d[y * W + x] = 128 + static_cast<int32_t>(std::lround(dif * *factor));
            }
        }
    }
    return dibujo;
}

Imagen DibujoMapa(const Referencia& ref, const std::vector<EstadoBloque>& estados)
{
    // Colours told apart with any colour vision (Okabe and Ito's palette).
    static constexpr int32_t kColores[4][3] = {
        {230, 159, 0},    // not detected: orange
        {0, 114, 178},    // detected: blue
        {128, 128, 128},  // never detectable: grey
        {204, 121, 167},  // not covered (a registered copy's only): reddish purple
    };
    const size_t W = static_cast<size_t>(ref.g.W), H = static_cast<size_t>(ref.g.H);
    const size_t paso = static_cast<size_t>(PasoFila(ref.g.W));
    const size_t bloquesFila = ref.g.PW / 8;
    Imagen dibujo(make_simple_image(ref.g.W, ref.g.H, 3));
    if (!dibujo) {
        return dibujo;
    }
    for (size_t y = 0; y < H; ++y) {
        for (size_t x = 0; x < W; ++x) {
            // The state's numeric value indexes kColores, and estados must cover partial blocks at
            // the right and bottom edges too. With PW = 64, pixel y = 9, x = 17 reads state 1 * 8
            // + 2 = 10.
            const auto estado = static_cast<size_t>(estados[(y / 8) * bloquesFila + x / 8]);
            for (int c = 0; c < 3; ++c) {
                dibujo->planes[c].samples[y * W + x] = (Muestra(ref, paso, c, y, x) + kColores[estado][c]) / 2;
            }
        }
    }
    return dibujo;
}
