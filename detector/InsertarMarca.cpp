/*
 * Embeds a mark in the luminance of an image, one strip of eight rows at a time. Each strip is
 * split into three planes; only y is transformed, marked and transformed back, and then the strip
 * is written to destino with its chroma planes as they were. InsertarMarca draws the mark as it
 * goes and records it and the central block through salida, while MarcarConFilas applies rows it
 * is given. Both visit blocks left to right and top to bottom, which ties each block to its row of
 * the mark.
 */
#include "InsertarMarca.h"

#include "DetectarMarca.h"
#include "GenerarMarca.h"
#include "Geometria.h"
#include "Planos.h"
#include "Tdc.h"
#include "Volcados.h"

#include <vector>

// Scales each coefficient by 1 + alfa x m: with alfa 0.1 and m = -0.5, 50 becomes 47.5. A zero
// coefficient stays zero.
void MarcarZigzag(double z[kTamZigzag], const double m[kTamZigzag], double alfa)
{
    for (int j = 0; j < kTamZigzag; ++j) {
        z[j] = z[j] + (alfa * m[j]) * z[j];
    }
}

bool InsertarMarca(int32_t W, int32_t H, const uint8_t* original, uint8_t* destino, uint32_t semilla,
                   SalidaAtomica& salida, double alfa)
{
    const Geometria g = CalcularGeometria(W, H);
    std::FILE* fichMarca = salida.Abrir(kFicheroMarca);
    if (fichMarca == nullptr) {
        return false;
    }
    // The draws do not depend on the image, so each block takes its row of M
    // as it comes and the mark file is written as it grows.
    GeneradorMarca generador(semilla);
    constexpr size_t kLote = 1 << 16;
    // The extra line of room is needed because the flush comes after the append: enLote is below
    // kLote before each line, so a whole line still fits.
    std::vector<char> lote(kLote + kMaxLineaMarca);
    size_t enLote = 0;

    Plano y = Franja(g.PW), cb = Franja(g.PW), cr = Franja(g.PW);
    std::string bloque0, bloque1, bloque2, bloque3, zig0, zig1, mbloque;
    double z[kTamZigzag], m[kTamZigzag];
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        RgbAYCbCrFranja(original, W, H, y0, y, &cb, &cr);
        for (size_t x = 0; x < g.PW; x += 8) {
            // The block is transformed in place, so each dump has to be taken between two steps. A
            // 20x12 image pads to 24x16 and its central block is at x = 8, y0 = 8.
            const bool esCentro = y0 == g.CY && x == g.CX;
            if (esCentro) {
                bloque0 = VolcarBloque(y, 0, x);
            }
            AplicarTDC(y, 0, x);
            if (esCentro) {
                bloque1 = VolcarBloque(y, 0, x);
            }
            enLote += generador.SiguienteFila(m, lote.data() + enLote);
            if (enLote >= kLote) {
                std::fwrite(lote.data(), 1, enLote, fichMarca);  // a failure shows at Confirmar
                enLote = 0;
            }
            ExtraerZigzag(y, 0, x, z);
            if (esCentro) {
                mbloque = VolcarVector(m);
                zig0 = VolcarVector(z);
            }
            MarcarZigzag(z, m, alfa);
            ReintegrarZigzag(y, 0, x, z);
            if (esCentro) {
                zig1 = VolcarVector(z);
                bloque2 = VolcarBloque(y, 0, x);
            }
            AplicarITDC(y, 0, x);
            if (esCentro) {
                bloque3 = VolcarBloque(y, 0, x);
            }
        }
        YCbCrARgbFranja(y, cb, cr, W, H, y0, destino);
    }
    // Writes the lines left below kLote, without which the mark file would lose its tail.
    std::fwrite(lote.data(), 1, enLote, fichMarca);

    return salida.Escribir("bloque0i.txt", bloque0) && salida.Escribir("bloque1i.txt", bloque1) &&
           salida.Escribir("bloque2i.txt", bloque2) && salida.Escribir("bloque3i.txt", bloque3) &&
           salida.Escribir("zig0i.txt", zig0) && salida.Escribir("zig1i.txt", zig1) &&
           salida.Escribir("mbloquei.txt", mbloque) && salida.Escribir("param.txt", TextoParametros(g));
}

void MarcarConFilas(int32_t W, int32_t H, const uint8_t* original, uint8_t* destino, const std::vector<FilaMarca>& M,
                    double alfa)
{
    const Geometria g = CalcularGeometria(W, H);
    Plano y = Franja(g.PW), cb = Franja(g.PW), cr = Franja(g.PW);
    double z[kTamZigzag];
    size_t k = 0;
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        RgbAYCbCrFranja(original, W, H, y0, y, &cb, &cr);
        // k runs on across strips: in an image three blocks wide, x = 8 in the second strip uses
        // M[4].
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            AplicarTDC(y, 0, x);
            ExtraerZigzag(y, 0, x, z);
            MarcarZigzag(z, M[k].data(), alfa);
            ReintegrarZigzag(y, 0, x, z);
            AplicarITDC(y, 0, x);
        }
        YCbCrARgbFranja(y, cb, cr, W, H, y0, destino);
    }
}
