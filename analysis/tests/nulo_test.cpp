// The null of marks never inserted: its formula against marks actually drawn
// (by analiza --azar, and by a plain simulation here), and the fixed seeds.
#include "Apoyo.h"
#include "Nulo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// P(sum_j r_j sin U_j >= 0.01) by drawing the angles.
double Simulada(const double e[kTamZigzag], int veces)
{
    std::mt19937_64 azar(12345);
    std::uniform_real_distribution<double> angulo(0, 2 * kPi);
    int aciertos = 0;
    for (int v = 0; v < veces; ++v) {
        double m[kTamZigzag];
        for (int j = 0; j < kTamZigzag / 2; ++j) {
            const double t = angulo(azar);
            m[j] = std::sin(t);
            m[kTamZigzag - 1 - j] = std::cos(t);
        }
        aciertos += BloqueDetectado(m, e) ? 1 : 0;
    }
    return static_cast<double>(aciertos) / veces;
}

struct CasoBloque {
    const char* nombre;
    std::vector<std::pair<int, double>> valores;  // (position, estimate); the others are 0
    double esperada;                              // exact; < 0: simulate
    double tolerancia;
};

TEST(ProbabilidadDeteccionAzar, CasosExactosYSimulados)
{
    const CasoBloque casos[] = {
        {"all zero: s is 0", {}, 0, 0},
        {"a NaN estimate", {{3, 1.0}, {5, std::nan("")}}, 0, 0},
        {"an infinite estimate", {{3, 1.0}, {5, INFINITY}}, 0, 0},
        {"terms that cannot reach 0.01", {{0, 0.003}, {1, 0.004}}, 0, 0},
        {"one term of length 1", {{4, 0.6}, {17, 0.8}}, 0.5 - std::asin(0.01) / kPi, 1e-12},
        {"one term of length 0.02", {{0, 0.02}}, 0.5 - std::asin(0.5) / kPi, 1e-12},
        // Simulated (standard error below 0.0008): a normal-like sum of equal
        // terms near the threshold, one large term over a small rest, a spread of
        // sizes; and the form's weak case, two terms alike and both a few times
        // 0.01, whose rest is far from normal.
        {"eleven terms of 0.004", {{0, .004}, {1, .004}, {2, .004}, {3, .004}, {4, .004}, {5, .004}, {6, .004},
          {7, .004}, {8, .004}, {9, .004}, {10, .004}}, -1, 0.005},
        {"one large term", {{2, 0.03}, {6, 0.004}, {9, 0.003}, {12, 0.002}}, -1, 0.005},
        {"a spread", {{0, 2.0}, {1, -0.7}, {2, 0.3}, {5, 0.01}, {14, 1.1}, {20, -0.02}}, -1, 0.005},
        {"two terms alike", {{1, 0.05}, {3, 0.045}, {7, 0.01}}, -1, 0.03},
    };
    for (const CasoBloque& caso : casos) {
        double e[kTamZigzag] = {};
        for (const auto& [j, v] : caso.valores) {
            e[j] = v;
        }
        const double esperada = caso.esperada >= 0 ? caso.esperada : Simulada(e, 400000);
        EXPECT_NEAR(ProbabilidadDeteccionAzar(e), esperada, caso.tolerancia) << caso.nombre;
    }
}

// The null of the formula against 1000 marks drawn as the embedder draws them,
// for the pair and for a JPEG copy, in both transforms: the mean within 0.2
// percentage points, the deviation within 10 %. The detection itself is the
// same whichever null is used.
TEST(NuloDeAnaliza, FormulaFrenteAMilMarcasAlAzar)
{
    const std::string foto = Foto("astronaut.bmp");
    if (foto.empty()) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    Carpeta c;
    fs::copy_file(foto, c / "orig.bmp");
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "7", "orig.bmp"}).estado, 0);
    const std::vector<std::string> orden{"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "50", "--jp2", "",
                                         "--sin-ediciones"};
    std::vector<std::string> formula = orden, azar = orden;
    formula.insert(formula.end(), {"--csv", "formula.csv"});
    azar.insert(azar.end(), {"--azar", "1000", "--csv", "azar.csv"});
    ASSERT_EQ(Ejecutar(c, kAnaliza, formula).estado, 0);
    ASSERT_EQ(Ejecutar(c, kAnaliza, azar).estado, 0);
    const Tabla f = LeerCsv(c / "formula.csv"), a = LeerCsv(c / "azar.csv");
    ASSERT_EQ(f.filas.size(), 4u);
    ASSERT_EQ(a.filas.size(), 4u);
    for (size_t i = 0; i < f.filas.size(); ++i) {
        const auto& uno = f.filas[i];
        const auto& otro = a.filas[i];
        SCOPED_TRACE(uno.at("ataque") + " " + uno.at("transformada"));
        EXPECT_EQ(uno.at("detectados"), otro.at("detectados"));
        EXPECT_NEAR(std::stod(uno.at("nulo_media")), std::stod(otro.at("nulo_media")), 0.2);
        EXPECT_NEAR(std::stod(uno.at("nulo_desv")) / std::stod(otro.at("nulo_desv")), 1.0, 0.1);
    }
}

// Random marks come from fixed seeds, so a run repeats exactly.
TEST(NuloDeAnaliza, MarcasAlAzarSeRepiten)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 48, 40, 3, [](int p, int x, int y) { return (x * 7 + y * 13 + p * 50) % 256; });
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "3", "orig.bmp"}).estado, 0);
    const std::vector<std::string> orden{"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "70", "--jp2", "",
                                         "--azar", "40", "--csv"};
    std::vector<std::string> uno = orden, otro = orden;
    uno.push_back("uno.csv");
    otro.push_back("otro.csv");
    ASSERT_EQ(Ejecutar(c, kAnaliza, uno).estado, 0);
    ASSERT_EQ(Ejecutar(c, kAnaliza, otro).estado, 0);
    EXPECT_EQ(Leer(c / "uno.csv"), Leer(c / "otro.csv"));
    EXPECT_NE(LeerCsv(c / "uno.csv").Fila("ninguno", "", "inversa").at("nulo_desv"), "0.000000");
}

}  // namespace
