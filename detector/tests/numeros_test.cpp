/*
 * Compares the project's own number writer and reader with the C library, which serves as the
 * model. ValoresDificiles supplies the values: hand-picked limits, exact rounding ties and random
 * doubles. EscribirNumero must give the same text as printf with six decimals, and LeerNumero must
 * accept the same tokens as strtod and return the same bits. Non-finite values are tested apart,
 * because their written form is fixed here and not taken from printf.
 */
#include "Numeros.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

std::string ConPrintf(const char* formato, double v)
{
    // The longest six-decimal text, that of -DBL_MAX, has a sign, 309 digits, a point and 6
    // decimals: 317 characters, well within the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, formato, v);
    return buf;
}

std::string Escrito(double v)
{
    char buf[kMaxTextoNumero];
    return std::string(buf, EscribirNumero(v, buf));
}

// The doubles that stress a fixed six-decimal form.
std::vector<double> ValoresDificiles()
{
    std::vector<double> v = {0.0, -0.0, 1e-9, -1e-9, 0.5e-6, -0.5e-6, 1.5e-6, 2.5e-6, 0.0078125, -0.0078125,
                             2.5e-7, 4.9e-324, -4.9e-324, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, 1e300,
                             -1e22, 1e23, 9007199254740992.0, 9007199254740993.0, 0.1, 0.7, 123.4565,
                             -17.0, 0.25, 1234.567891, 999999.9999995, 0.9999995, -0.9999995};
    // Every exact tie at the seventh decimal is an odd multiple of 1/128.
    for (int m = -4001; m <= 4001; m += 2) {
        // 1/128 is exactly 0.0078125, halfway between 0.007812 and 0.007813, and the even digit
        // wins: 0.007812. For 3/128 = 0.0234375 the same rule rounds up, to 0.023438. Adding
        // 123456 keeps the tie exact and tests it beside a large integer part.
        v.push_back(m / 128.0);
        v.push_back(123456.0 + m / 128.0);
    }
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> unidad(-1.0, 1.0);
    std::uniform_int_distribution<int> exponente(-30, 40);
    for (int i = 0; i < 200000; ++i) {
        v.push_back(unidad(g));
        v.push_back(unidad(g) * std::pow(10.0, exponente(g)));
        // Random bit patterns reach the whole exponent range, but also infinities and NaNs. Those
        // are left out because printf may write a NaN with a sign, which EscribirNumero does not.
        const double bits = std::bit_cast<double>(g());
        if (std::isfinite(bits)) {
            v.push_back(bits);
        }
    }
    return v;
}

TEST(EscribirNumero, EqualsPrintfLf)
{
    for (const double v : ValoresDificiles()) {
        ASSERT_EQ(Escrito(v), ConPrintf("%lf", v)) << std::hexfloat << v;
    }
}

TEST(EscribirNumero, WritesNonFiniteValuesInOneForm)
{
    EXPECT_EQ(Escrito(INFINITY), "inf");
    EXPECT_EQ(Escrito(-INFINITY), "-inf");
    EXPECT_EQ(Escrito(std::nan("")), "nan");
    EXPECT_EQ(Escrito(-std::nan("")), "nan");
    // A NaN that comes out of a computation may carry a sign bit, depending on the processor; the
    // text must not show it.
    EXPECT_EQ(Escrito(0.0 / std::sin(0.0)), "nan");
    std::string t;
    AnadirNumero(t, -2.5);
    EXPECT_EQ(t, "-2.500000 ");
}

// What strtod makes of a whole token: the value, or nothing when the token
// is not entirely a number.
std::optional<double> ConStrtod(const std::string& token)
{
    char* fin = nullptr;
    const double v = std::strtod(token.c_str(), &fin);
    // The first test is needed for the empty token: there the end pointer equals both the start
    // and the end of the text, and the second test alone would take it for a number.
    if (fin == token.c_str() || fin != token.c_str() + token.size()) {
        return std::nullopt;
    }
    return v;
}

void EsperarComoStrtod(const std::string& token)
{
    // A start value unlikely to be expected exposes a reader that returns true without storing
    // anything.
    double v = 12345.0;
    const bool leido = LeerNumero(token, &v);
    const std::optional<double> esperado = ConStrtod(token);
    ASSERT_EQ(leido, esperado.has_value()) << '"' << token << '"';
    if (leido) {
        if (std::isnan(*esperado)) {
            EXPECT_TRUE(std::isnan(v)) << token;
        } else {
            // Comparing bits tells -0.0 from 0.0, which == would not.
            EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(*esperado)) << token;
        }
    }
}

TEST(LeerNumero, EqualsStrtodOnWrittenNumbers)
{
    for (const double v : ValoresDificiles()) {
        EsperarComoStrtod(ConPrintf("%lf", v));
        EsperarComoStrtod(ConPrintf("%.17g", v));
    }
    std::mt19937_64 g(3);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::bit_cast<double>(g());
        EsperarComoStrtod(ConPrintf("%a", v));
        EsperarComoStrtod(ConPrintf("%e", v));
    }
}

TEST(LeerNumero, EqualsStrtodOnOddTokens)
{
    // Overflow and underflow still count as numbers: strtod consumes all of 1e400 and returns
    // infinity. For "1e" it stops after the 1, so the token as a whole is refused.
    const char* tokens[] = {
        "+1.5", "-0.000000", "inf", "-inf", "nan", "-nan", "INF", "Infinity", "+nan", "nan(123)",
        "1e400", "-1e400", "1e-400", "2.4703282292062327e-324", "2.2250738585072011e-308",
        "0.1000000000000000055511151231257827021181583404541015625000000000000000000000000000001",
        ".5", "5.", "00012", "1E5", "0x1p-3", "-0x1.8p1", "+0x10", "0X1P+4",
        // not numbers
        "", "+", "-", "+-1", "-+1", "--1", "++1", "1e", "1e+", "1.0abc", "abc", ".", "0x", "1,5", "1.5.2",
        "nanx", "infinit", "0xg",
    };
    for (const char* t : tokens) {
        EsperarComoStrtod(t);
    }
}

}  // namespace
