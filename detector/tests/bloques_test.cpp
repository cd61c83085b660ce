/*
 * Checks the block layer from the bottom up: geometry, colour conversion, the two transforms and
 * the zigzag. The optimised routines are compared with plain formulas written out here, mostly
 * with exact equality, because a change in the order of the floating-point operations could alter
 * the files the programs write. Other tests fill the surroundings with a marker value first, so a
 * write outside the intended samples shows up.
 */
#include "Ayuda.h"
#include "Geometria.h"
#include "Planos.h"
#include "Tdc.h"
#include "Zigzag.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

TEST(Geometria, PadsToBlocksAndFindsTheCentralBlock)
{
    struct Caso {
        int32_t W, H;
        size_t PW, PH, R, CX, CY;
    };
    // Each case lists W, H, then PW, PH, R, CX, CY. For 37 x 29 the padded size is 40 x 32, or 5 x
    // 4 = 20 blocks; halving the block counts with integer division gives block (2, 2), whose
    // corner is at 16, 16.
    const Caso casos[] = {
        {8, 8, 8, 8, 1, 0, 0},           {13, 7, 16, 8, 2, 8, 0},       {9, 9, 16, 16, 4, 8, 8},
        {16, 8, 16, 8, 2, 8, 0},         {1, 1, 8, 8, 1, 0, 0},         {512, 512, 512, 512, 4096, 256, 256},
        {37, 29, 40, 32, 20, 16, 16},    {4096, 4096, 4096, 4096, 262144, 2048, 2048},
    };
    for (const Caso& c : casos) {
        const Geometria g = CalcularGeometria(c.W, c.H);
        EXPECT_EQ(g.PW, c.PW) << c.W << "x" << c.H;
        EXPECT_EQ(g.PH, c.PH) << c.W << "x" << c.H;
        EXPECT_EQ(g.R, c.R) << c.W << "x" << c.H;
        EXPECT_EQ(g.CX, c.CX) << c.W << "x" << c.H;
        EXPECT_EQ(g.CY, c.CY) << c.W << "x" << c.H;
    }
}

TEST(RgbAYCbCr, ConvertsTopRowFirstAndZeroesThePadding)
{
    const int32_t W = 13, H = 7;
    std::vector<uint8_t> px = PixelesConstantes(W, H, 128);
    // Bottom-left pixel pure red, top-right pixel pure blue.
    px[2] = 255;
    // Bytes run blue, green, red, and the first row in memory is the bottom of the image; so px[2]
    // is the red of the bottom-left pixel, found in plane row H - 1 = 6.
    px[0] = px[1] = 0;
    uint8_t* arribaDerecha = px.data() + (H - 1) * Paso(W) + 3 * (W - 1);
    arribaDerecha[0] = 255;
    arribaDerecha[1] = arribaDerecha[2] = 0;

    PlanosYCbCr p(8, 16);
    // Old contents of 99 prove that the conversion clears the padding itself and does not rely on
    // freshly made planes.
    std::fill(p.y.muestras.begin(), p.y.muestras.end(), 99.0);  // planes are reused
    std::fill(p.cb.muestras.begin(), p.cb.muestras.end(), 99.0);
    std::fill(p.cr.muestras.begin(), p.cr.muestras.end(), 99.0);
    RgbAYCbCr(W, H, px.data(), p);

    EXPECT_EQ(p.y.En(3, 3), 0.0);  // mid grey
    EXPECT_EQ(p.cb.En(3, 3), 16.0);
    EXPECT_EQ(p.cr.En(3, 3), 16.0);
    // Red 255 becomes 127 and the other two channels become -128, with weights 0.587 + 0.114 =
    // 0.701, so the luminance is 37.973 - 89.728 = -51.755.
    EXPECT_NEAR(p.y.En(6, 0), 0.299 * 127 - 0.701 * 128, 1e-12);  // red, bottom image row
    EXPECT_NEAR(p.cr.En(6, 0), 0.5 * 127 + 0.5 * 128 + 16, 1e-12);
    EXPECT_NEAR(p.y.En(0, 12), 0.114 * 127 - 0.886 * 128, 1e-12);  // blue, top image row
    EXPECT_NEAR(p.cb.En(0, 12), 0.5 * 127 + 0.5 * 128 + 16, 1e-12);
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 16; ++x) {
            // The padding is zero in all three planes, including Cb and Cr, where a grey pixel
            // would give 16.
            if (y >= 7 || x >= 13) {
                EXPECT_EQ(p.y.En(y, x), 0.0) << y << "," << x;
                EXPECT_EQ(p.cb.En(y, x), 0.0) << y << "," << x;
                EXPECT_EQ(p.cr.En(y, x), 0.0) << y << "," << x;
            }
        }
    }
}

// The conversions are written for speed; every value must still be the one
// the formulas give, bit for bit.
TEST(RgbAYCbCr, BothConversionsEqualTheFormulasExactly)
{
    const int32_t W = 64, H = 64;
    std::vector<uint8_t> px = PixelesAzar(W, H, 9);
    for (int i = 0; i < 256; ++i) {  // every byte value in every channel
        // For each i this sets the blue of pixel i, the green of pixel i + 1 and the red of pixel
        // i + 2. The rows are 192 bytes with no padding, so the index may run on across row ends.
        px[3 * i] = px[3 * i + 4] = px[3 * i + 8] = static_cast<uint8_t>(i);
    }
    PlanosYCbCr p(H, W);
    RgbAYCbCr(W, H, px.data(), p);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t* q = px.data() + (H - 1 - y) * Paso(W) + 3 * x;
            const double r = q[2] - 128, g = q[1] - 128, b = q[0] - 128;
            // Exact comparison depends on the order of the terms: adding them in another order can
            // change the last bit, so these expressions must keep the order used by the
            // conversion.
            ASSERT_EQ(p.y.En(y, x), 0.299 * r + 0.587 * g + 0.114 * b);
            ASSERT_EQ(p.cb.En(y, x), -0.1687 * r - 0.3313 * g + 0.5 * b + 16);
            ASSERT_EQ(p.cr.En(y, x), 0.5 * r - 0.4187 * g - 0.0813 * b + 16);
        }
    }
    std::mt19937_64 azar(4);
    std::uniform_real_distribution<double> d(-1500, 1500);
    for (double& v : p.y.muestras) {
        // Roughly half the values spread up to 1500 either way and mostly hit the clamps; the rest
        // stay within 187.5 and mostly exercise the truncation.
        v = d(azar) / (azar() % 2 ? 1 : 8);
    }
    YCbCrARgb(p, W, H, px.data());
    auto formula = [](double v) {
        // Truncation comes before adding 128. For v = -0.5 this gives 0 + 128 = 128, whereas
        // truncating 127.5 after the addition would give 127.
        const double t = std::trunc(v) + 128;
        return static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
    };
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const double Y = p.y.En(y, x), cb = p.cb.En(y, x) - 16, cr = p.cr.En(y, x) - 16;
            const uint8_t* q = px.data() + (H - 1 - y) * Paso(W) + 3 * x;
            ASSERT_EQ(q[0], formula(Y + 1.772 * cb));
            ASSERT_EQ(q[1], formula(Y - 0.34414 * cb - 0.71414 * cr));
            ASSERT_EQ(q[2], formula(Y + 1.402 * cr));
        }
    }
}

TEST(YCbCrARgb, TruncatesTowardZeroClampsAndKeepsThePadding)
{
    const int32_t W = 5, H = 2;  // stride 16: one padding byte per row
    PlanosYCbCr p(8, 8);
    // Chroma 16 is neutral, as the conversion subtracts 16 again; all three colour bytes then
    // depend on the luminance alone.
    std::fill(p.cb.muestras.begin(), p.cb.muestras.end(), 16.0);
    std::fill(p.cr.muestras.begin(), p.cr.muestras.end(), 16.0);
    const double y[5] = {0.9, -0.5, -1.5, 1000.0, -1000.0};
    // 0.9 and -0.5 both truncate to 0 and give 128, and -1.5 truncates to -1 and gives 127;
    // rounding down would give 127 and 126 for the two negative values. The last two are clamped.
    const uint8_t esperado[5] = {128, 128, 127, 255, 0};
    for (int x = 0; x < 5; ++x) {
        p.y.En(1, x) = y[x];  // plane row 1 = bottom bitmap row
    }
    std::vector<uint8_t> px(Paso(W) * H, 0xAA);
    YCbCrARgb(p, W, H, px.data());
    for (int x = 0; x < 5; ++x) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(px[3 * x + c], esperado[x]) << "x=" << x << " byte " << c;
            EXPECT_EQ(px[Paso(W) + 3 * x + c], 128) << "top row";
        }
    }
    // Byte 15 of each 16-byte row is padding and must keep the 0xAA it had before the call.
    EXPECT_EQ(px[15], 0xAA);
    EXPECT_EQ(px[31], 0xAA);
}

TEST(Tdc, MatrixIsTheDctRoundedToFourDecimals)
{
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            const double c = (u == 0 ? 1 / std::sqrt(8.0) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16);
            // The tolerance is far below the fourth decimal, so entries with more digits fail as
            // well: the first one must be 0.3536, not 0.35355.
            EXPECT_NEAR(kMatrizC[u][x], std::round(c * 1e4) / 1e4, 1e-12) << u << "," << x;
        }
    }
}

TEST(Tdc, ImpulseGivesTheOuterProductsAndTouchesOnlyItsBlock)
{
    for (const bool inversa : {false, true}) {
        Plano p(16, 24);
        // The samples around the block hold 5 and the block starts at (8, 8), so an offset mistake
        // in either direction reads or overwrites a value that the checks notice.
        std::fill(p.muestras.begin(), p.muestras.end(), 5.0);
        for (size_t y = 8; y < 16; ++y) {
            for (size_t x = 8; x < 16; ++x) {
                p.En(y, x) = 0;
            }
        }
        p.En(8, 8) = 1;
        inversa ? AplicarITDC(p, 8, 8) : AplicarTDC(p, 8, 8);
        for (size_t y = 0; y < 16; ++y) {
            for (size_t x = 0; x < 24; ++x) {
                if (y < 8 || x < 8 || x >= 16) {
                    ASSERT_EQ(p.En(y, x), 5.0);
                    continue;
                }
                const size_t u = y - 8, v = x - 8;
                // C x I x CT gives C[u][0] C[v][0]; CT x I x C gives C[0][u] C[0][v].
                const double esperado = inversa ? kMatrizC[0][u] * kMatrizC[0][v] : kMatrizC[u][0] * kMatrizC[v][0];
                // Exact equality holds because one product remains and the other terms are zeros.
                // For the forward transform the corner is 0.3536 x 0.3536.
                EXPECT_EQ(p.En(y, x), esperado) << (inversa ? "ITDC " : "TDC ") << u << "," << v;
            }
        }
    }
}

// The transforms as their sums are written, term by term from 0 in ascending k.
void Literal(bool inversa, double b[8][8])
{
    auto c = [inversa](int f, int k) { return inversa ? kMatrizC[k][f] : kMatrizC[f][k]; };  // A = C or CT
    double P[8][8], T[8][8];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Starting from 0 matters for the sign of zero: 0 + (-0.0) is +0.0, while a sum
            // started from its first term could stay at -0.0.
            P[i][j] = 0;
            for (int k = 0; k < 8; ++k) {
                P[i][j] = P[i][j] + c(i, k) * b[k][j];
            }
        }
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            T[i][j] = 0;
            for (int k = 0; k < 8; ++k) {
                T[i][j] = T[i][j] + P[i][k] * c(j, k);  // B = CT or C
            }
        }
    }
    std::memcpy(b, T, sizeof T);
}

TEST(Tdc, BothTransformsEqualTheirSumsExactly)
{
    std::mt19937_64 azar(5);
    std::uniform_real_distribution<double> d(-300, 300);
    for (int n = 0; n < 200; ++n) {
        for (const bool inversa : {false, true}) {
            // The block starts at column 3 of a plane 13 samples wide, so the transforms are also
            // tried away from multiples of 8.
            Plano p(8, 13, 21);
            double b[8][8];
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) {
                    // Some zeros of both signs, where the order of the sums shows.
                    const uint64_t r = azar() % 8;
                    b[i][j] = r == 0 ? 0.0 : r == 1 ? -0.0 : d(azar);
                    p.En(i, 3 + j) = b[i][j];
                }
            }
            inversa ? AplicarITDC(p, 0, 3) : AplicarTDC(p, 0, 3);
            Literal(inversa, b);
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) {
                    // The bits are compared because == treats 0.0 and -0.0 as equal and would hide
                    // a difference in sign.
                    ASSERT_EQ(std::bit_cast<uint64_t>(p.En(i, 3 + j)), std::bit_cast<uint64_t>(b[i][j]))
                        << (inversa ? "ITDC " : "TDC ") << i << "," << j;
                }
            }
        }
    }
}

TEST(Tdc, ZeroBlockStaysZeroAndInverseUndoesForwardApproximately)
{
    Plano cero(8, 8);
    AplicarTDC(cero, 0, 0);
    AplicarITDC(cero, 0, 0);
    for (const double v : cero.muestras) {
        EXPECT_EQ(v, 0.0);
        // EXPECT_EQ accepts -0.0 as zero, so the sign is checked separately.
        EXPECT_FALSE(std::signbit(v));
    }
    Plano p(8, 8);
    for (size_t i = 0; i < 64; ++i) {
        // A fixed mix of values in the range of the luminance: i = 0 gives -128 and i = 7 gives
        // 259 % 255 - 128 = -124.
        p.muestras[i] = static_cast<double>((i * 37) % 255) - 128;
    }
    const std::vector<double> antes = p.muestras;
    AplicarTDC(p, 0, 0);
    AplicarITDC(p, 0, 0);
    for (size_t i = 0; i < 64; ++i) {
        // The rounded matrix is not exactly orthogonal, so the block comes back with a small error
        // and an exact comparison would fail.
        EXPECT_NEAR(p.muestras[i], antes[i], 0.1);
    }
}

TEST(Zigzag, WalksTheAntiDiagonalsThreeToSixAlternately)
{
    std::set<int> vistos;
    for (int j = 0; j < kTamZigzag; ++j) {
        const int f = kZigzag[j].fila, c = kZigzag[j].columna;
        // The code f * 8 + c is different for each position of a block, so 22 distinct codes at
        // the end mean that no position is repeated.
        vistos.insert(f * 8 + c);
        const int d = f + c;
        // Index of the first entry of the diagonal: lengths 4, 5 and 6 put the starts at 0, 4, 9
        // and 15. A diagonal d has d + 1 entries, hence the inclusive upper limit below.
        const int inicio = d == 3 ? 0 : d == 4 ? 4 : d == 5 ? 9 : 15;
        ASSERT_EQ(j >= inicio && j <= inicio + d, true) << j;
        // Odd diagonals start at column 0, even ones at row 0.
        EXPECT_EQ(d % 2 == 1 ? c : f, j - inicio) << j;
    }
    EXPECT_EQ(vistos.size(), 22u);
}

TEST(Zigzag, ExtractsInIndexOrderAndWritesBackOnlyItsPositions)
{
    Plano p(16, 16);
    for (size_t i = 0; i < p.muestras.size(); ++i) {
        // Each sample holds its own index, so a value fetched from the wrong position cannot pass
        // for the right one.
        p.muestras[i] = static_cast<double>(i);
    }
    double z[kTamZigzag];
    ExtraerZigzag(p, 8, 8, z);
    // Block offsets are added to the table: entry 0 is (3, 0), giving (11, 8); entry 4 is (0, 4),
    // giving (8, 12); entry 21 is (6, 0), giving (14, 8).
    EXPECT_EQ(z[0], p.En(11, 8));
    EXPECT_EQ(z[4], p.En(8, 12));
    EXPECT_EQ(z[21], p.En(14, 8));
    const std::vector<double> antes = p.muestras;
    ReintegrarZigzag(p, 8, 8, z);
    EXPECT_EQ(p.muestras, antes);
    for (double& v : z) {
        // No sample is negative, so -1 differs from all old values and the count below sees each
        // position that was written.
        v = -1;
    }
    ReintegrarZigzag(p, 8, 8, z);
    int cambiados = 0;
    for (size_t i = 0; i < p.muestras.size(); ++i) {
        cambiados += p.muestras[i] != antes[i];
    }
    EXPECT_EQ(cambiados, 22);
}

}  // namespace
