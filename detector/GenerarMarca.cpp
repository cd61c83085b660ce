/*
 * Produces the rows of the mark from a seeded generator, with every sine, cosine and number text
 * taken from a table built on first use. SiguienteFila advances azar_, so rows must be requested
 * in block order. Asking for the text or not makes no difference to the values.
 */
#include "GenerarMarca.h"

#include "Numeros.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kDraws = 32768;
constexpr size_t kTexto = 16;  // "-1.000000 " in a slot copied whole

// Only 32768 angles exist, so their sines and cosines and the text of each are
// worked out once; a mark of any size is then table look-ups and copies.
struct TablaAngulos {
    double seno[kDraws];
    double coseno[kDraws];
    char textoSeno[kDraws][kTexto];
    char textoCoseno[kDraws][kTexto];
    uint8_t largoSeno[kDraws];
    uint8_t largoCoseno[kDraws];

    TablaAngulos()
    {
        char buf[kMaxTextoNumero];
        for (int b = 0; b < kDraws; ++b) {
            // b = 0 gives sine 0 and cosine 1; b = 32767 gives 6.28318, just short of a full turn.
            const double theta = 2 * 3.14159 * (b / 32767.0);
            seno[b] = std::sin(theta);
            coseno[b] = std::cos(theta);
            size_t n = EscribirNumero(seno[b], buf);
            buf[n++] = ' ';
            std::memcpy(textoSeno[b], buf, n);
            largoSeno[b] = static_cast<uint8_t>(n);
            n = EscribirNumero(coseno[b], buf);
            buf[n++] = ' ';
            std::memcpy(textoCoseno[b], buf, n);
            largoCoseno[b] = static_cast<uint8_t>(n);
        }
    }
};

const TablaAngulos& Tabla()
{
    // Static storage keeps some 1.6 MB off the stack, and the language runs the constructor once
    // even with several threads.
    static const TablaAngulos tabla;
    return tabla;
}

}  // namespace

size_t GeneradorMarca::SiguienteFila(double m[kTamZigzag], char* linea)
{
    const TablaAngulos& t = Tabla();
    int b[kTamZigzag / 2];
    for (int j = 0; j < kTamZigzag / 2; ++j) {
        // This discarded draw must stay: without it every later draw shifts and the seed gives
        // another mark.
        azar_.Siguiente();
        b[j] = azar_.Siguiente();
        m[kTamZigzag - 1 - j] = t.coseno[b[j]];
        m[j] = t.seno[b[j]];
    }
    if (linea == nullptr) {
        return 0;
    }
    char* p = linea;
    for (int j = 0; j < kTamZigzag / 2; ++j) {
        // Sixteen bytes are copied but p moves only by the text's real length, so the next copy
        // overwrites the surplus.
        std::memcpy(p, t.textoSeno[b[j]], kTexto);
        p += t.largoSeno[b[j]];
    }
    // Cosines run backwards because m[21 - j] holds the one for b[j]; the line then follows the
    // order of m.
    for (int j = kTamZigzag / 2 - 1; j >= 0; --j) {
        std::memcpy(p, t.textoCoseno[b[j]], kTexto);
        p += t.largoCoseno[b[j]];
    }
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<size_t>(p - linea);
}

std::vector<FilaMarca> GenerarMarca(size_t R, uint32_t semilla)
{
    std::vector<FilaMarca> M(R);
    GeneradorMarca generador(semilla);
    for (FilaMarca& fila : M) {
        generador.SiguienteFila(fila.data(), nullptr);
    }
    return M;
}
