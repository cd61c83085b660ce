/*
 * Covers the text files of the programs in both directions: the Volcados functions that write
 * blocks, vectors, results and parameters, and LectorMarca, which reads the rows of a mark back.
 * The written forms are compared character by character, including the blank before each CR LF.
 * For reading, Leer puts a text in a temporary file and gathers the rows, the number of values and
 * the error in a Lectura. An incomplete last row is not an error, whereas a token that is no
 * number, or one that is too long, stops the reading with a message.
 */
#include "Geometria.h"
#include "LectorMarca.h"
#include "Volcados.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(Volcados, BlockDumpIsEightLinesOfEightNumbers)
{
    // The block starts at (8, 8) and the rest of the plane is not filled in, so a dump taken from
    // the wrong origin would show other numbers.
    Plano p(16, 16);
    for (size_t i = 0; i < 8; ++i) {
        for (size_t j = 0; j < 8; ++j) {
            p.En(8 + i, 8 + j) = static_cast<double>(i * 8 + j) / 4;
        }
    }
    p.En(8, 8) = -17;
    p.En(8, 9) = 1234.567891;
    const std::string t = VolcarBloque(p, 8, 8);
    EXPECT_EQ(t.substr(0, t.find('\n') + 1),
              "-17.000000 1234.567891 0.500000 0.750000 1.000000 1.250000 1.500000 1.750000 \r\n");
    size_t lineas = 0;
    // Moving on by 3, the length of the pattern, keeps find from returning the same line end
    // forever.
    for (size_t at = 0; (at = t.find(" \r\n", at)) != std::string::npos; at += 3) {
        ++lineas;
    }
    EXPECT_EQ(lineas, 8u);
    EXPECT_EQ(t.substr(t.size() - 12), "15.750000 \r\n");
}

TEST(Volcados, VectorDumpIsFiveLinesAndTheLastHasNoLineEnd)
{
    double v[kTamZigzag];
    for (int j = 0; j < kTamZigzag; ++j) {
        v[j] = j + 0.5;
    }
    // 22 values at five to a line make four full lines and a last one of two. AnadirFilaMarca
    // below puts the same values on one line and does end it with CR LF.
    EXPECT_EQ(VolcarVector(v),
              "0.500000 1.500000 2.500000 3.500000 4.500000 \r\n"
              "5.500000 6.500000 7.500000 8.500000 9.500000 \r\n"
              "10.500000 11.500000 12.500000 13.500000 14.500000 \r\n"
              "15.500000 16.500000 17.500000 18.500000 19.500000 \r\n"
              "20.500000 21.500000 ");
    std::string linea;
    AnadirFilaMarca(linea, v);
    EXPECT_EQ(linea.substr(0, 18), "0.500000 1.500000 ");
    EXPECT_EQ(linea.substr(linea.size() - 22), "20.500000 21.500000 \r\n");
}

TEST(Volcados, ResultAndParameterFiles)
{
    EXPECT_EQ(TextoResultado(1, 2, 3),
              "Bloques en los que\r\n"
              "si se detecta marca: 1\r\n"
              "\r\n"
              "Bloques en los que\r\n"
              "no se detecta marca: 2\r\n"
              "\r\n"
              "Bloques analizados: 3\r\n"
              "\r\n"
              "Porcentaje de deteccion: 33.333333 \r\n");
    const std::string cero = TextoResultado(0, 5, 5);
    // The final CR LF starts at size - 2, so searching back from size - 3 finds the one before it,
    // and adding 2 gives the start of the last line.
    EXPECT_EQ(cero.substr(cero.rfind("\r\n", cero.size() - 3) + 2), "Porcentaje de deteccion: 0.000000 \r\n");
    EXPECT_EQ(TextoParametros(CalcularGeometria(13, 7)), "7 13 8 16 0 8");
    EXPECT_EQ(TextoParametros(CalcularGeometria(8, 8)), "8 8 8 8 0 0");
}

// Feeds `texto` to a LectorMarca and reads rows until it stops.
struct Lectura {
    std::vector<std::vector<double>> filas;
    // Counts single values, including those of a row that was never completed: 30 values give one
    // row and leidos 30.
    size_t leidos = 0;
    std::string error;
};

Lectura Leer(const std::string& texto, size_t maxFilas = 100)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(texto.data(), 1, texto.size(), f);
    // Besides returning to the start, this is required by C between writing and reading the same
    // stream.
    std::rewind(f);
    LectorMarca lector(f);
    Lectura l;
    double fila[kTamZigzag];
    // The row limit is tested first, so no further row is requested once maxFilas is reached.
    while (l.filas.size() < maxFilas && lector.LeerFila(fila)) {
        l.filas.emplace_back(fila, fila + kTamZigzag);
    }
    l.leidos = lector.Leidos();
    l.error = lector.Error();
    std::fclose(f);
    return l;
}

std::string Serie(int desde, int hasta, const char* separador)
{
    std::string t;
    for (int i = desde; i <= hasta; ++i) {
        // The separator follows the last number too, so callers that want a text without a final
        // one append that number themselves.
        t += std::to_string(i) + separador;
    }
    return t;
}

TEST(LectorMarca, ReadsRowsWhateverTheWhiteSpace)
{
    const std::string textos[] = {
        Serie(1, 22, " ") + "\r\n" + Serie(23, 44, " ") + "\r\n\r\n",  // as written, plus the front end's CR LF
        Serie(1, 44, "\n"),
        "  \t" + Serie(1, 44, "\t\v\f"),
        Serie(1, 43, " ") + "44",  // no final line end
    };
    for (const std::string& t : textos) {
        const Lectura l = Leer(t);
        ASSERT_EQ(l.filas.size(), 2u) << t;
        EXPECT_EQ(l.filas[0][0], 1);
        EXPECT_EQ(l.filas[1][21], 44);
        EXPECT_EQ(l.leidos, 44u);
        EXPECT_EQ(l.error, "");
    }
    EXPECT_EQ(Leer(Serie(1, 50, " ") + "sobra", 2).filas.size(), 2u);  // values after those asked for are never read
}

TEST(LectorMarca, StopsAtTheEndOrAtSomethingThatIsNotANumber)
{
    Lectura corto = Leer(Serie(1, 30, " "));
    EXPECT_EQ(corto.filas.size(), 1u);
    EXPECT_EQ(corto.leidos, 30u);
    EXPECT_EQ(corto.error, "");

    Lectura malo = Leer(Serie(1, 22, " ") + "\r\n23 24 x,5 26");
    EXPECT_EQ(malo.filas.size(), 1u);
    EXPECT_EQ(malo.error, "el valor 25 (linea 2), \"x,5\", no es un numero");

    Lectura binario = Leer(std::string("1 2 \x01\xFF\x1B[2J", 10));
    // The three unprintable bytes appear as question marks, so the escape sequence in the file
    // does not reach the terminal through the message.
    EXPECT_EQ(binario.error, "el valor 3 (linea 1), \"???[2J\", no es un numero");

    EXPECT_EQ(Leer("").leidos, 0u);
}

// A file with no separators (binary data, a device such as /dev/zero) is
// refused once one number passes kMaxLargoNumero characters, with a message
// that shows none of its bytes; a number just within the bound still reads.
TEST(LectorMarca, RefusesANumberLongerThanItsBound)
{
    const Lectura ceros = Leer("1 2\n" + std::string(kMaxLargoNumero + 1, '\0'));
    EXPECT_EQ(ceros.filas.size(), 0u);
    EXPECT_EQ(ceros.leidos, 2u);
    EXPECT_EQ(ceros.error, "el valor 3 (linea 2) pasa de 1048576 caracteres sin separador: no es un numero");

    EXPECT_EQ(Leer(std::string(kMaxLargoNumero + 1, '7')).error,
              "el valor 1 (linea 1) pasa de 1048576 caracteres sin separador: no es un numero");

    // The token has exactly kMaxLargoNumero characters: 2 for "1.", kMaxLargoNumero - 3 zeros and
    // the final 1. That last digit is far too small to change the double, so the value is 1.0.
    const Lectura larga = Leer("1." + std::string(kMaxLargoNumero - 3, '0') + "1 " + Serie(2, 22, " "));
    ASSERT_EQ(larga.filas.size(), 1u) << larga.error;
    EXPECT_EQ(larga.filas[0][0], 1.0);
    EXPECT_EQ(larga.filas[0][21], 22);
}

TEST(LectorMarca, ReadsTokensAcrossAndBeyondItsBuffer)
{
    // A number straddling the first refill, and one longer than the whole buffer.
    std::string t(65533, ' ');
    // The number takes bytes 65533 to 65537, so a buffer of 65536 bytes splits it after "123".
    t += "123.5 ";
    t += "1." + std::string(200000, '0') + "1 ";
    t += Serie(3, 22, " ");
    const Lectura l = Leer(t);
    ASSERT_EQ(l.filas.size(), 1u) << l.error;
    EXPECT_EQ(l.filas[0][0], 123.5);
    EXPECT_EQ(l.filas[0][1], 1.0);
    EXPECT_EQ(l.filas[0][21], 22);
}

}  // namespace
