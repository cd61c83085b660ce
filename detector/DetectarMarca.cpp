/*
 * Compares an original and a marked picture block by block and counts the blocks whose estimated
 * mark agrees with the mark read from a file. Both pictures become luminance strips eight rows
 * high; each block is transformed, reduced to a zigzag vector and turned into an estimate, which
 * is scored against the next row of the mark. Blocks run left to right and top to bottom, and the
 * mark file must follow that order because it is read once, in sequence. Results are written only
 * after the last block, so a mark that ends early writes no output.
 */
#include "DetectarMarca.h"

#include "Ficheros.h"
#include "Geometria.h"
#include "LectorMarca.h"
#include "Planos.h"
#include "SalidaAtomica.h"
#include "Tdc.h"
#include "Volcados.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

// Solves zm = zo * (1 + kAlfa * e) for e. With zo = 100 and zm = 110 that is 10 / (100 * kAlfa),
// or 0.1 / kAlfa. A zero zo gives an infinity or a NaN, which goes on into the block's score.
void EstimarMarca(const double zo[kTamZigzag], const double zm[kTamZigzag], double e[kTamZigzag])
{
    for (int j = 0; j < kTamZigzag; ++j) {
        e[j] = (zm[j] - zo[j]) / (kAlfa * zo[j]);
    }
}

bool BloqueDetectado(const double m[kTamZigzag], const double e[kTamZigzag])
{
    double s = 0;
    for (int j = 0; j < kTamZigzag; ++j) {
        s = s + m[j] * e[j];
    }
    // For a positive s this equals the square root of s, so the threshold applies to that root. A
    // zero or negative s gives a NaN.
    const double q = s / std::sqrt(s);
    return q >= kUmbralDeteccion;  // false for a NaN
}

// Scores blocks whose vectors are already in memory. M and E must each hold at least R rows, and D
// + N equals R on return.
Recuento ContarDetecciones(const std::vector<FilaMarca>& M, const std::vector<FilaMarca>& E, size_t R)
{
    Recuento r;
    for (size_t k = 0; k < R; ++k) {
        if (BloqueDetectado(M[k].data(), E[k].data())) {
            ++r.D;
        } else {
            ++r.N;
        }
    }
    return r;
}

namespace {

// Text dumps of the centre block, kept from the moment it is processed until all the files are
// written at the end.
struct VolcadosCentro {
    std::string bloque0, bloque1, bloque2, bloque3, zig0, zig1, mbloque;
};

}  // namespace

ResultadoDeteccion DetectarMarca(int32_t W, int32_t H, const uint8_t* original, const uint8_t* marcada)
{
    ResultadoDeteccion res;
    const Geometria g = CalcularGeometria(W, H);
    // Set before anything can fail, so the caller has the block count even with an error.
    res.R = static_cast<int32_t>(g.R);

    const FicheroAbierto fichero(std::fopen(kFicheroMarca, "rb"));
    if (!fichero) {
        res.error = std::string("no se puede abrir ") + kFicheroMarca + ": " + std::strerror(errno);
        return res;
    }
    LectorMarca marca(fichero.get());

    // One block row of the two luminance planes at a time: every block is
    // transformed and estimated on its own, so the numbers are those of the
    // whole planes.
    Plano o = Franja(g.PW);
    // Both strips are allocated once and refilled for each block row, so memory grows with the
    // width of the picture and not with its height.
    Plano k = Franja(g.PW);
    VolcadosCentro centro;
    double zo[kTamZigzag], zm[kTamZigzag], e[kTamZigzag], m[kTamZigzag];
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        RgbAYCbCrFranja(original, W, H, y0, o, nullptr, nullptr);
        RgbAYCbCrFranja(marcada, W, H, y0, k, nullptr, nullptr);
        for (size_t x = 0; x < g.PW; x += 8) {
            // CY and CX are compared with the block's top left corner in the whole picture,
            // whereas the calls on the strips use row 0.
            const bool esCentro = y0 == g.CY && x == g.CX;
            if (esCentro) {
                // Taken before the transform, which works in place and replaces these samples;
                // bloque2 and bloque3 read the same positions afterwards.
                centro.bloque0 = VolcarBloque(o, 0, x);
                centro.bloque1 = VolcarBloque(k, 0, x);
            }
            AplicarITDC(o, 0, x);
            AplicarITDC(k, 0, x);
            if (esCentro) {
                centro.bloque2 = VolcarBloque(o, 0, x);
                centro.bloque3 = VolcarBloque(k, 0, x);
            }
            ExtraerZigzag(o, 0, x, zo);
            ExtraerZigzag(k, 0, x, zm);
            EstimarMarca(zo, zm, e);
            // Takes one row for each block, so skipping a block would pair all later blocks with
            // the wrong rows.
            if (!marca.LeerFila(m)) {
                res.error = std::string(kFicheroMarca) + ": ";
                // An empty error text means the numbers ran out, not that one was bad. For 10
                // blocks the message asks for 10 * 22 = 220.
                if (marca.Error().empty()) {
                    res.error += "tiene " + std::to_string(marca.Leidos()) + " numeros y se esperan " +
                                 std::to_string(g.R * kTamZigzag) + " (22 por cada uno de los " +
                                 std::to_string(g.R) + " bloques)";
                } else {
                    res.error += marca.Error();
                }
                return res;
            }
            if (BloqueDetectado(m, e)) {
                ++res.recuento.D;
            } else {
                ++res.recuento.N;
            }
            if (esCentro) {
                centro.mbloque = VolcarVector(e);
                centro.zig0 = VolcarVector(zo);
                centro.zig1 = VolcarVector(zm);
            }
        }
    }

    SalidaAtomica salida;
    // The chain stops at the first failure, so Confirmar is reached only when all eight files have
    // been written.
    const bool escrito = salida.Escribir("res.txt", TextoResultado(res.recuento.D, res.recuento.N, res.R)) &&
                         salida.Escribir("bloque0e.txt", centro.bloque0) &&
                         salida.Escribir("bloque1e.txt", centro.bloque1) &&
                         salida.Escribir("bloque2e.txt", centro.bloque2) &&
                         salida.Escribir("bloque3e.txt", centro.bloque3) &&
                         salida.Escribir("zig0e.txt", centro.zig0) && salida.Escribir("zig1e.txt", centro.zig1) &&
                         salida.Escribir("mbloquee.txt", centro.mbloque) && salida.Confirmar();
    if (!escrito) {
        res.error = salida.Error();
        return res;
    }
    // Set last: hecho is true only if every block was scored and the output confirmed.
    res.hecho = true;
    return res;
}
