/*
 * Computes in memory the files that a detection or a marking should produce, using the same block
 * operations as the programs but one whole pass at a time. Both functions pad the image to whole
 * blocks, convert it to planes, and visit the blocks row by row, so the running index k pairs each
 * block with its row of the mark. Texts for the central block are taken between the steps, which
 * makes their place in the code part of the result. EscribirEntradasDesmarca chains the marking
 * and the bitmap helpers to prepare a detection.
 */
#include "Referencia.h"

#include "Ayuda.h"
#include "GenerarMarca.h"
#include "Geometria.h"
#include "InsertarMarca.h"
#include "Planos.h"
#include "Tdc.h"
#include "Volcados.h"

Ficheros DeteccionReferencia(int32_t W, int32_t H, const uint8_t* original, const uint8_t* marcada,
                             const std::vector<FilaMarca>& M)
{
    const Geometria g = CalcularGeometria(W, H);
    PlanosYCbCr O(g.PH, g.PW), K(g.PH, g.PW);
    RgbAYCbCr(W, H, original, O);
    RgbAYCbCr(W, H, marcada, K);
    Ficheros f;
    for (size_t y = 0; y < g.PH; y += 8) {
        for (size_t x = 0; x < g.PW; x += 8) {
            const bool c = y == g.CY && x == g.CX;
            if (c) {
                // The samples are dumped before the transform, which overwrites the block in
                // place; the next pair of dumps shows the same block afterwards.
                f["bloque0e.txt"] = VolcarBloque(O.y, y, x);
                f["bloque1e.txt"] = VolcarBloque(K.y, y, x);
            }
            AplicarITDC(O.y, y, x);
            AplicarITDC(K.y, y, x);
            if (c) {
                f["bloque2e.txt"] = VolcarBloque(O.y, y, x);
                f["bloque3e.txt"] = VolcarBloque(K.y, y, x);
            }
        }
    }
    std::vector<FilaMarca> E(g.R);
    size_t k = 0;
    for (size_t y = 0; y < g.PH; y += 8) {
        // k advances with x and is not reset for a new block row: in a 24 x 16 image the block at
        // (8, 0) has k = 3.
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            double zo[kTamZigzag], zm[kTamZigzag];
            ExtraerZigzag(O.y, y, x, zo);
            ExtraerZigzag(K.y, y, x, zm);
            // Each estimate goes to its own row of E, so the count below can compare it with the
            // row of M for the same block.
            EstimarMarca(zo, zm, E[k].data());
            if (y == g.CY && x == g.CX) {
                f["mbloquee.txt"] = VolcarVector(E[k].data());
                f["zig0e.txt"] = VolcarVector(zo);
                f["zig1e.txt"] = VolcarVector(zm);
            }
        }
    }
    const Recuento r = ContarDetecciones(M, E, g.R);
    f["res.txt"] = TextoResultado(r.D, r.N, static_cast<int32_t>(g.R));
    return f;
}

// Runs forward transform, marking, inverse transform and conversion back to pixels, each over the
// whole plane. `destino` is taken by value, so the caller's buffer stays as it was; it must hold
// Paso(W) x H bytes.
InsercionReferencia MarcarReferencia(int32_t W, int32_t H, const uint8_t* original, std::vector<uint8_t> destino,
                                     uint32_t semilla)
{
    const Geometria g = CalcularGeometria(W, H);
    PlanosYCbCr P(g.PH, g.PW);
    RgbAYCbCr(W, H, original, P);
    InsercionReferencia ref;
    Ficheros& f = ref.ficheros;
    for (size_t y = 0; y < g.PH; y += 8) {
        for (size_t x = 0; x < g.PW; x += 8) {
            const bool c = y == g.CY && x == g.CX;
            if (c) {
                f["bloque0i.txt"] = VolcarBloque(P.y, y, x);
            }
            AplicarTDC(P.y, y, x);
            if (c) {
                f["bloque1i.txt"] = VolcarBloque(P.y, y, x);
            }
        }
    }
    const std::vector<FilaMarca> M = GenerarMarca(g.R, semilla);
    for (const FilaMarca& fila : M) {
        // Indexing the map creates the empty text on the first row, and later rows are appended to
        // it.
        AnadirFilaMarca(f["mtotal.txt"], fila.data());
    }
    size_t k = 0;
    for (size_t y = 0; y < g.PH; y += 8) {
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            double z[kTamZigzag];
            ExtraerZigzag(P.y, y, x, z);
            const bool c = y == g.CY && x == g.CX;
            if (c) {
                f["mbloquei.txt"] = VolcarVector(M[k].data());
                // z is dumped here as extracted and again after MarcarZigzag, which changes the
                // array itself.
                f["zig0i.txt"] = VolcarVector(z);
            }
            MarcarZigzag(z, M[k].data());
            // The marked values must be back in the plane before bloque2i is dumped and before the
            // inverse pass reads the block.
            ReintegrarZigzag(P.y, y, x, z);
            if (c) {
                f["zig1i.txt"] = VolcarVector(z);
                f["bloque2i.txt"] = VolcarBloque(P.y, y, x);
            }
        }
    }
    for (size_t y = 0; y < g.PH; y += 8) {
        for (size_t x = 0; x < g.PW; x += 8) {
            AplicarITDC(P.y, y, x);
            if (y == g.CY && x == g.CX) {
                f["bloque3i.txt"] = VolcarBloque(P.y, y, x);
            }
        }
    }
    // Needs the inverse transform of all blocks to be finished. Cb and Cr still hold what
    // RgbAYCbCr gave them, as just P.y has been changed.
    YCbCrARgb(P, W, H, destino.data());
    f["param.txt"] = TextoParametros(g);
    ref.pixeles = std::move(destino);
    return ref;
}

void EscribirEntradasDesmarca()
{
    const std::vector<uint8_t> original = PixelesAzar(24, 16, 5);
    EscribirFichero("imagOriginal.bmp", BytesBmp(24, 16, original));
    EscribirFichero("out.bmp", BytesBmp(24, 16, MarcarReferencia(24, 16, original.data(), original, 8).pixeles));
    std::string marca;
    // A 24 x 16 image has 3 x 2 = 6 blocks, and 8 is the seed used for out.bmp above. Both numbers
    // must follow any change there, or mtotal.txt would no longer be the mark inside the image.
    for (const FilaMarca& f : GenerarMarca(6, 8)) {
        AnadirFilaMarca(marca, f.data());
    }
    EscribirFichero("mtotal.txt", marca);
}
