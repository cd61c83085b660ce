/*
 * Packs block states two bits apiece and turns them back into one letter per block for the text
 * lines of --bloques. Empaquetar and LineaBloques must agree on one layout: block k sits in bits
 * 2(k mod 4) of byte k/4, so block 6 is bits 4 and 5 of byte 1.
 */
#include "Bloques.h"

namespace {

// The character of each state, in EstadoBloque's order.
constexpr char kLetras[] = {'n', 'd', 'i', 'x'};

}  // namespace

EstadosEmpaquetados Empaquetar(const std::vector<EstadoBloque>& estados)
{
    EstadosEmpaquetados e((estados.size() + 3) / 4, 0);
    for (size_t k = 0; k < estados.size(); ++k) {
        e[k / 4] = static_cast<uint8_t>(e[k / 4] | static_cast<unsigned>(estados[k]) << (2 * (k % 4)));
    }
    return e;
}

std::string CabeceraBloques(const Geometria& g)
{
    return "bloques_por_fila=" + std::to_string(g.PW / 8) + ",bloques_por_columna=" + std::to_string(g.PH / 8) +
           ",transformada=inversa\nataque,parametro,registro,alfa,estados\n";
}

std::string LineaBloques(const Ataque& ataque, bool registrada, const std::string& alfa,
                         const EstadosEmpaquetados& estados, size_t bloques)
{
    std::string t = std::string(NombreAtaque(ataque.tipo)) + "," + ataque.texto + "," +
                    (registrada ? "registrada," : "sin_registro,") + alfa + ",";
    const size_t inicio = t.size();
    // Filling with x first lets an empty vector stand for a copy with no covered block.
    t.resize(inicio + bloques, 'x');
    if (!estados.empty()) {
        for (size_t k = 0; k < bloques; ++k) {
            t[inicio + k] = kLetras[(estados[k / 4] >> (2 * (k % 4))) & 3];
        }
    }
    t += '\n';
    return t;
}
