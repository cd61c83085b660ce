/*
 * Builds the number and report texts in memory, with AnadirNumero appending each double and the CR
 * LF pairs written out by hand; the caller stores the result.
 */
#include "Volcados.h"

#include "Numeros.h"

std::string VolcarBloque(const Plano& p, size_t y, size_t x)
{
    std::string t;
    for (size_t i = 0; i < 8; ++i) {
        for (size_t j = 0; j < 8; ++j) {
            AnadirNumero(t, p.En(y + i, x + j));
        }
        t += "\r\n";
    }
    return t;
}

std::string VolcarVector(const double v[kTamZigzag])
{
    std::string t;
    for (int j = 0; j < kTamZigzag; ++j) {
        AnadirNumero(t, v[j]);
        // True at indices 4, 9, 14 and 19; the last index, 21, leaves remainder 1, so the text
        // stops in the middle of a line.
        if (j % 5 == 4) {
            t += "\r\n";
        }
    }
    return t;
}

void AnadirFilaMarca(std::string& texto, const double m[kTamZigzag])
{
    for (int j = 0; j < kTamZigzag; ++j) {
        AnadirNumero(texto, m[j]);
    }
    texto += "\r\n";
}

std::string TextoResultado(int32_t D, int32_t N, int32_t R)
{
    std::string t;
    t += "Bloques en los que\r\n";
    t += "si se detecta marca: " + std::to_string(D) + "\r\n";
    t += "\r\n";
    t += "Bloques en los que\r\n";
    t += "no se detecta marca: " + std::to_string(N) + "\r\n";
    t += "\r\n";
    t += "Bloques analizados: " + std::to_string(R) + "\r\n";
    t += "\r\n";
    t += "Porcentaje de deteccion: ";
    // The cast makes the division floating point: D = 3 and R = 6 give 50, where integer division
    // would give 0. The percentage has a meaning only for R above zero.
    AnadirNumero(t, static_cast<double>(D) / R * 100);
    t += "\r\n";
    return t;
}

std::string TextoParametros(const Geometria& g)
{
    return std::to_string(g.H) + " " + std::to_string(g.W) + " " + std::to_string(g.PH) + " " +
           std::to_string(g.PW) + " " + std::to_string(g.CY) + " " + std::to_string(g.CX);
}
