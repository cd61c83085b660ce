/*
 * Checks the marking of whole images and the random rows the mark is made of. Marcar runs
 * InsertarMarca, confirms its output files and returns pixels and files together, which the tests
 * compare with MarcarReferencia or with the marking rule itself. A CarpetaDeTrabajo has to exist
 * before Marcar is called, because Marcar picks up whatever files the current folder holds. The
 * GenerarMarca tests need no folder: they pin down the random sequence and how a row is built from
 * it.
 */
#include "Ayuda.h"
#include "GenerarMarca.h"
#include "Geometria.h"
#include "InsertarMarca.h"
#include "Referencia.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Marcado {
    std::vector<uint8_t> pixeles;
    Ficheros ficheros;
};

// Runs InsertarMarca in the current folder on a destination whose padding
// bytes are 0xAA, and collects what it wrote.
Marcado Marcar(int32_t W, int32_t H, const std::vector<uint8_t>& original, uint32_t semilla)
{
    Marcado m;
    m.pixeles.assign(original.size(), 0xAA);
    SalidaAtomica salida;
    EXPECT_TRUE(InsertarMarca(W, H, original.data(), m.pixeles.data(), semilla, salida)) << salida.Error();
    EXPECT_TRUE(salida.Confirmar()) << salida.Error();
    // The files are listed after Confirmar, so the map holds what the run left under the final
    // names.
    for (const std::string& nombre : FicherosEn(".")) {
        m.ficheros[nombre] = LeerFichero(nombre);
    }
    return m;
}

TEST(InsertarMarca, WritesWhatTheWholePlaneAlgorithmWrites)
{
    struct Caso {
        int32_t W, H;
        const char* param;
    };
    // The parameters are height and width, both rounded up to multiples of 8, and then the row and
    // column of the central block. For 37 x 29 that is 32 and 40, or 4 x 5 blocks; halving the
    // counts gives block (2, 2), which starts at 16 16.
    for (const Caso c : {Caso{8, 8, "8 8 8 8 0 0"}, Caso{13, 7, "7 13 8 16 0 8"}, Caso{37, 29, "29 37 32 40 16 16"},
                         Caso{64, 64, "64 64 64 64 32 32"}}) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        CarpetaDeTrabajo carpeta;
        const std::vector<uint8_t> original = PixelesAzar(c.W, c.H, 61);
        const Marcado m = Marcar(c.W, c.H, original, 99);
        const InsercionReferencia ref =
            MarcarReferencia(c.W, c.H, original.data(), std::vector<uint8_t>(original.size(), 0xAA), 99);
        EXPECT_EQ(m.ficheros, ref.ficheros);
        EXPECT_EQ(m.pixeles, ref.pixeles);
        EXPECT_NE(m.pixeles, original);
        EXPECT_EQ(m.ficheros.at("param.txt"), c.param);
        EXPECT_EQ(Lineas(m.ficheros.at("mtotal.txt")).size(), CalcularGeometria(c.W, c.H).R);
        // A row has padding when 3 * W is not a multiple of 4, which is when W is not. For W = 13
        // the 39 pixel bytes are followed by one padding byte, at index 39, and it must keep the
        // 0xAA from before the call.
        for (int32_t y = 0; y < c.H && c.W % 4 != 0; ++y) {
            EXPECT_EQ(m.pixeles[y * Paso(c.W) + Paso(c.W) - 1], 0xAA) << "padding of row " << y;
        }
    }
}

TEST(InsertarMarca, CentralDumpsAgreeWithTheMarkingRule)
{
    CarpetaDeTrabajo carpeta;
    const Marcado m = Marcar(37, 29, PixelesAzar(37, 29, 71), 7);
    const std::vector<double> zig0 = Numeros(m.ficheros.at("zig0i.txt"));
    const std::vector<double> zig1 = Numeros(m.ficheros.at("zig1i.txt"));
    const std::vector<double> mb = Numeros(m.ficheros.at("mbloquei.txt"));
    ASSERT_EQ(zig0.size(), 22u);
    ASSERT_EQ(zig1.size(), 22u);
    ASSERT_EQ(mb.size(), 22u);
    for (int j = 0; j < kTamZigzag; ++j) {
        // The dumps hold six decimals, so the rule holds to their rounding.
        EXPECT_NEAR(zig1[j], zig0[j] + 0.1 * mb[j] * zig0[j], 2e-6 * (1 + std::abs(zig0[j]))) << j;
    }
    // The central block's mark row is the one the mark file holds for it (block 2 * 5 + 2).
    EXPECT_EQ(Numeros(Lineas(m.ficheros.at("mtotal.txt"))[12]), mb);

    const std::vector<double> b1 = Numeros(m.ficheros.at("bloque1i.txt"));
    const std::vector<double> b2 = Numeros(m.ficheros.at("bloque2i.txt"));
    ASSERT_EQ(b1.size(), 64u);
    ASSERT_EQ(b2.size(), 64u);
    bool enZigzag[64] = {};
    for (const PosicionZigzag p : kZigzag) {
        enZigzag[p.fila * 8 + p.columna] = true;
    }
    int cambiados = 0;
    for (int i = 0; i < 64; ++i) {
        if (enZigzag[i]) {
            cambiados += b1[i] != b2[i];
        } else {
            EXPECT_EQ(b1[i], b2[i]) << i;
        }
    }
    // Fewer than the 22 marked positions may differ, since a change too small for six decimals
    // vanishes in the dump.
    EXPECT_GT(cambiados, 15);
}

// The rule adds a fraction of the coefficient itself, so a coefficient of zero stays zero whatever
// the mark.
TEST(InsertarMarca, MidGreyStaysMidGrey)
{
    CarpetaDeTrabajo carpeta;
    const std::vector<uint8_t> gris = PixelesConstantes(21, 11, 128);
    const Marcado m = Marcar(21, 11, gris, 3);
    for (int32_t y = 0; y < 11; ++y) {
        for (size_t x = 0; x < 63; ++x) {
            ASSERT_EQ(m.pixeles[y * Paso(21) + x], 128);
        }
    }
}

TEST(GenerarMarca, RowsAreSinesAndCosinesOfOneAngle)
{
    const std::vector<FilaMarca> M = GenerarMarca(2000, 12345);
    for (const FilaMarca& f : M) {
        // Positions j and 21 - j form a pair, so j from 0 to 10 covers all 22 values of a row.
        for (int j = 0; j <= 10; ++j) {
            ASSERT_LE(std::abs(f[j]), 1.0);
            ASSERT_LE(std::abs(f[21 - j]), 1.0);
            ASSERT_NEAR(f[j] * f[j] + f[21 - j] * f[21 - j], 1.0, 1e-15);
        }
    }
    // Row 2 is the same whether 3 or 2000 rows are asked for: the number of rows does not alter
    // the earlier ones.
    EXPECT_EQ(GenerarMarca(3, 12345)[2], M[2]);  // one seed, one mark
    EXPECT_NE(GenerarMarca(3, 12346)[2], M[2]);
}

TEST(GenerarMarca, DrawsFromThePortableRandOfTheCStandard)
{
    Azar azar(1);
    for (const int esperado : {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}) {
        EXPECT_EQ(azar.Siguiente(), esperado);
    }
    // Each row uses 22 draws and only every second one.
    Azar otro(1);
    otro.Siguiente();
    const int b = otro.Siguiente();
    // With seed 1 the first draw, 16838, is dropped and b is 5758, so theta is about 1.104. The
    // short 3.14159 matters, because the sine and cosine are compared exactly.
    const double theta = 2 * 3.14159 * (b / 32767.0);
    const FilaMarca fila = GenerarMarca(1, 1)[0];
    EXPECT_EQ(fila[0], std::sin(theta));
    EXPECT_EQ(fila[21], std::cos(theta));
}

}  // namespace
