/*
 * Runs DetectarMarca on pixel buffers and checks the counts it returns and the text files it
 * leaves in the working folder. The mark reaches it through a file, so a test writes that file
 * first, then calls DetectarMarca with the original and marked pixels, and reads the dumps back.
 * Expected values come from a reference implementation, from the lower-level transform and zigzag
 * functions, or from marks built to give a known answer. The remaining tests cover the decision
 * rule for one block and failures that must leave existing files as they were.
 */
#include "Ayuda.h"
#include "DetectarMarca.h"
#include "GenerarMarca.h"
#include "Geometria.h"
#include "Planos.h"
#include "Referencia.h"
#include "Tdc.h"
#include "Volcados.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

const char* const kSalidas[] = {"res.txt",   "bloque0e.txt", "bloque1e.txt", "bloque2e.txt",
                                "bloque3e.txt", "zig0e.txt", "zig1e.txt",    "mbloquee.txt"};

// Rows go out in vector order and row b is the mark of block b, so M needs one row per block of
// the image. The name is relative: a CarpetaDeTrabajo must exist by then.
void EscribirMarca(const std::vector<FilaMarca>& M)
{
    std::string t;
    for (const FilaMarca& f : M) {
        AnadirFilaMarca(t, f.data());
    }
    EscribirFichero(kFicheroMarca, t);
}

// The fixed seed makes a run repeatable. The expectations do not depend on particular values,
// since the sequence a standard distribution produces may differ between libraries.
std::vector<FilaMarca> MarcaAzar(size_t R, uint32_t semilla)
{
    std::mt19937 g(semilla);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<FilaMarca> M(R);
    for (FilaMarca& f : M) {
        for (double& v : f) {
            v = d(g);
        }
    }
    return M;
}

// Splitting on whitespace drops blanks and CRLF alike, so callers compare the numbers as printed,
// whatever the line layout.
std::vector<std::string> Tokens(const std::string& texto)
{
    std::istringstream s(texto);
    std::vector<std::string> t;
    for (std::string x; s >> x;) {
        t.push_back(x);
    }
    return t;
}

std::string UltimaLinea(const std::string& texto)
{
    const std::vector<std::string> l = Lineas(texto);
    // back() on an empty vector is undefined, so an empty text gives an empty line and the
    // caller's comparison fails normally.
    return l.empty() ? "" : l.back();
}

// One block row at a time must give byte for byte what the whole planes give,
// on sizes with padding in both directions and several block rows.
TEST(DetectarMarca, WritesWhatTheWholePlaneAlgorithmWrites)
{
    struct Caso {
        int32_t W, H;
        // True: the marked image comes from the reference marker and the file holds that same
        // mark. False: two unrelated random images with a random mark, so agreement is also tested
        // where no mark was embedded.
        bool marcadaDeVerdad;
    };
    // The sizes give 1, 2, 20 and 64 blocks; 37x29, for example, is 5 x 4 blocks after rounding
    // up.
    for (const Caso c : {Caso{8, 8, true}, Caso{13, 7, true}, Caso{37, 29, true}, Caso{64, 64, true},
                         Caso{37, 29, false}, Caso{64, 64, false}}) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        CarpetaDeTrabajo carpeta;
        const Geometria g = CalcularGeometria(c.W, c.H);
        const std::vector<uint8_t> original = PixelesAzar(c.W, c.H, 11);
        std::vector<uint8_t> marcada;
        std::vector<FilaMarca> M;
        if (c.marcadaDeVerdad) {
            marcada = MarcarReferencia(c.W, c.H, original.data(), original, 5).pixeles;
            // The seed must equal the one given to MarcarReferencia, or the file would describe a
            // different mark from the one in the pixels.
            M = GenerarMarca(g.R, 5);
        } else {
            marcada = PixelesAzar(c.W, c.H, 12);
            M = MarcaAzar(g.R, 13);
        }
        EscribirMarca(M);

        const ResultadoDeteccion r = DetectarMarca(c.W, c.H, original.data(), marcada.data());
        ASSERT_TRUE(r.hecho) << r.error;
        EXPECT_EQ(r.R, static_cast<int32_t>(g.R));
        // Each block ends up in exactly one of the two counters, including those whose estimate is
        // not finite.
        EXPECT_EQ(r.recuento.D + r.recuento.N, r.R);
        // The reference takes M from memory, while DetectarMarca has to read it back from the text
        // file.
        const Ficheros esperado = DeteccionReferencia(c.W, c.H, original.data(), marcada.data(), M);
        for (const auto& [nombre, contenido] : esperado) {
            EXPECT_EQ(LeerFichero(nombre), contenido) << nombre;
        }
    }
}

TEST(DetectarMarca, EightByEightDumpsDescribeItsOnlyBlock)
{
    CarpetaDeTrabajo carpeta;
    const std::vector<uint8_t> original = PixelesAzar(8, 8, 21);
    const std::vector<uint8_t> marcada = PixelesAzar(8, 8, 22);
    EscribirMarca(MarcaAzar(1, 1));
    ASSERT_TRUE(DetectarMarca(8, 8, original.data(), marcada.data()).hecho);

    EXPECT_EQ(Lineas(LeerFichero("res.txt"))[6], "Bloques analizados: 1");
    PlanosYCbCr p(8, 8);
    RgbAYCbCr(8, 8, original.data(), p);
    // This dump is the luma of the original before any transform, which is why p.y is compared
    // untouched.
    EXPECT_EQ(LeerFichero("bloque0e.txt"), VolcarBloque(p.y, 0, 0));
    const std::vector<std::string> bloque2 = Tokens(LeerFichero("bloque2e.txt"));
    const std::vector<std::string> zig0 = Tokens(LeerFichero("zig0e.txt"));
    const std::vector<std::string> bloque3 = Tokens(LeerFichero("bloque3e.txt"));
    const std::vector<std::string> zig1 = Tokens(LeerFichero("zig1e.txt"));
    // The sizes are asserted first because the loop below indexes these vectors directly.
    ASSERT_EQ(bloque2.size(), 64u);
    ASSERT_EQ(zig0.size(), 22u);
    for (int j = 0; j < kTamZigzag; ++j) {
        // The block dump lists 64 values row by row, so row 1, column 2 is token 1 * 8 + 2 = 10.
        // Each zigzag value must be the same text as the coefficient it was picked from: zig0e
        // from bloque2e, zig1e from bloque3e.
        const size_t at = kZigzag[j].fila * 8u + kZigzag[j].columna;
        EXPECT_EQ(zig0[j], bloque2[at]) << j;
        EXPECT_EQ(zig1[j], bloque3[at]) << j;
    }
    const std::string z = LeerFichero("zig0e.txt");
    EXPECT_EQ(Lineas(z).size(), 5u);
    // The last line has no line end, unlike rows that are followed by another.
    EXPECT_NE(z.substr(z.size() - 2), "\r\n");
}

TEST(DetectarMarca, IdenticalImagesAndMidGreyOriginalsAreNeverDetected)
{
    CarpetaDeTrabajo carpeta;
    const std::vector<uint8_t> foto = PixelesAzar(24, 16, 31);
    EscribirMarca(MarcaAzar(6, 2));
    // The same buffer serves as original and marked image, so there is no difference from which to
    // estimate a mark; 24x16 gives the 6 blocks the mark file was written for.
    ResultadoDeteccion r = DetectarMarca(24, 16, foto.data(), foto.data());
    ASSERT_TRUE(r.hecho) << r.error;
    EXPECT_EQ(r.recuento.D, 0);
    EXPECT_EQ(r.recuento.N, 6);
    EXPECT_EQ(UltimaLinea(LeerFichero("res.txt")), "Porcentaje de deteccion: 0.000000 ");
    for (const std::string& t : Tokens(LeerFichero("mbloquee.txt"))) {
        // Zero may print with either sign, and nan is allowed as well; none of these may lead to a
        // detection.
        EXPECT_TRUE(t == "0.000000" || t == "-0.000000" || t == "nan") << t;
    }

    // A mid-grey original has zero coefficients: its estimates are not finite.
    const std::vector<uint8_t> gris = PixelesConstantes(24, 16, 128);
    // Runs in the same folder with the same mark file; the dumps of the first run are replaced, so
    // the tokens read next belong to this one.
    r = DetectarMarca(24, 16, gris.data(), foto.data());
    ASSERT_TRUE(r.hecho) << r.error;
    EXPECT_EQ(r.recuento.D, 0);
    for (const std::string& t : Tokens(LeerFichero("mbloquee.txt"))) {
        EXPECT_TRUE(t == "inf" || t == "-inf" || t == "nan") << t;
    }
}

TEST(DetectarMarca, CountsOneOfThreeBlocks)
{
    CarpetaDeTrabajo carpeta;
    // One row of three blocks, starting at columns 0, 8 and 16.
    const int32_t W = 24, H = 8;
    const std::vector<uint8_t> original = PixelesAzar(W, H, 41);
    const std::vector<uint8_t> marcada = PixelesAzar(W, H, 42);
    // The mark is the estimate itself in block 1 (s > 0) and its opposite in
    // blocks 0 and 2 (s < 0).
    PlanosYCbCr o(8, W), k(8, W);
    RgbAYCbCr(W, H, original.data(), o);
    RgbAYCbCr(W, H, marcada.data(), k);
    std::vector<FilaMarca> M(3);
    for (size_t b = 0; b < 3; ++b) {
        // The transform works in place on the plane, so it must come before ExtraerZigzag, which
        // reads the coefficients from that same plane.
        AplicarITDC(o.y, 0, 8 * b);
        AplicarITDC(k.y, 0, 8 * b);
        double zo[kTamZigzag], zm[kTamZigzag];
        ExtraerZigzag(o.y, 0, 8 * b, zo);
        ExtraerZigzag(k.y, 0, 8 * b, zm);
        EstimarMarca(zo, zm, M[b].data());
        for (double& v : M[b]) {
            // An estimate that is not finite would spoil the construction, because changing its
            // sign does not turn a detected block into an undetected one.
            ASSERT_TRUE(std::isfinite(v));
            // With the mark equal to the estimate, s is a sum of squares and positive; with the
            // sign changed, the same sum is negative.
            v = b == 1 ? v : -v;
        }
    }
    EscribirMarca(M);
    const ResultadoDeteccion r = DetectarMarca(W, H, original.data(), marcada.data());
    ASSERT_TRUE(r.hecho) << r.error;
    EXPECT_EQ(r.recuento.D, 1);
    EXPECT_EQ(r.recuento.N, 2);
    // One block of three is 100 / 3, printed with six decimals; the trailing blank is part of the
    // line.
    EXPECT_EQ(UltimaLinea(LeerFichero("res.txt")), "Porcentaje de deteccion: 33.333333 ");
}

TEST(DetectarMarca, DecidesOnQNotOnANorm)
{
    double m[kTamZigzag] = {}, e[kTamZigzag] = {};
    // With a single nonzero mark value of 1, s is simply e[0]. Then 0.0101 / sqrt(0.0101) is about
    // 0.1005, above 0.1, and 0.0099 gives about 0.0995, below it. A correlation divided by the
    // norms would be 1 for both. For 0, -5, NAN and INFINITY the quotient is not a number, and the
    // comparison must come out as not detected.
    m[0] = 1;
    const struct {
        double e0;
        bool detectado;
    } casos[] = {{0.0101, true}, {0.0099, false}, {0, false}, {-5, false}, {NAN, false}, {INFINITY, false},
                 // s = 0.01 itself falls short: 0.01 / sqrt(0.01) rounds to just below 0.1.
                 {0.01, false}};
    for (const auto& c : casos) {
        e[0] = c.e0;
        EXPECT_EQ(BloqueDetectado(m, e), c.detectado) << c.e0;
    }
}

TEST(DetectarMarca, BadMarkFileOrUnwritableOutputWritesNothing)
{
    const std::vector<uint8_t> a = PixelesAzar(16, 16, 51);
    const std::vector<uint8_t> b = PixelesAzar(16, 16, 52);
    std::string cuatro;
    // A 16x16 image has 4 blocks, so this text holds the 88 numbers needed. The table keeps a
    // pointer into it, so cuatro must not change while casos is in use.
    for (const FilaMarca& f : MarcaAzar(4, 3)) {
        AnadirFilaMarca(cuatro, f.data());
    }
    struct Caso {
        const char* nombre;
        const char* marca;  // null: no mark file
        bool resEsCarpeta;
        const char* error;
    };
    const Caso casos[] = {
        {"no mark file", nullptr, false, "no se puede abrir mtotal.txt: No such file or directory"},
        {"too few numbers", "1 2 3\r\n", false, "mtotal.txt: tiene 3 numeros y se esperan 88 (22 por cada uno de los 4 bloques)"},
        {"not a number", "1 2 tres 4", false, "mtotal.txt: el valor 3 (linea 1), \"tres\", no es un numero"},
        {"res.txt cannot be written", cuatro.c_str(), true, "no se puede escribir res.txt: Is a directory"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaDeTrabajo carpeta;
        std::vector<std::string> antes;
        if (c.marca != nullptr) {
            EscribirFichero(kFicheroMarca, c.marca);
        }
        if (c.resEsCarpeta) {
            // Here the mark is valid, so the failure comes from the output side; in the other
            // cases res.txt is an ordinary older file.
            std::filesystem::create_directory("res.txt");
        } else {
            EscribirFichero("res.txt", "de antes");
        }
        EscribirFichero("zig0e.txt", "de antes");
        antes = FicherosEn(".");
        const ResultadoDeteccion r = DetectarMarca(16, 16, a.data(), b.data());
        EXPECT_FALSE(r.hecho);
        EXPECT_EQ(r.error, c.error);
        // No output may appear and none may vanish, whether the failure came from reading the mark
        // or from writing res.txt.
        EXPECT_EQ(FicherosEn("."), antes);
        // The listing compares names alone, so the content of an older dump is checked separately
        // to show that it was not overwritten.
        EXPECT_EQ(LeerFichero("zig0e.txt"), "de antes");
    }
}

}  // namespace
