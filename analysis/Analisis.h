// The analysis of one copy of the marked image (the marked image itself or an
// attacked copy) against the original: the detection as desmarca does it,
// with the inverse block transform CT x I x C and, for comparison, the forward
// one C x I x CT; the null of marks never inserted; and the visibility
// figures.
//
// What every copy compares with (Referencia) is the original's pixels and the
// mark. A copy is read one block row (8 rows) at a time, together with the
// original's: both luminances, the transforms of both, the estimates
// E = (zm - zo) / (Alfa zo), the decision of each block (BloqueDetectado) and
// the null; so a copy costs a few rows of memory besides its pixels. The
// original's transforms are redone with each copy rather than held (23 MB at
// 2048 x 2048 for both transforms, a tenth of a copy's analysis in time).
#pragma once

#include "DetectarMarca.h"
#include "Entradas.h"
#include "Geometria.h"
#include "Nulo.h"
#include "Visibilidad.h"
#include "planar_image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class Transformada { Inversa, Directa };
inline constexpr Transformada kTransformadas[] = {Transformada::Inversa, Transformada::Directa};

struct OpcionesAnalisis {
    bool inversa = true;
    bool directa = true;
    int azar = 0;  // 0: the null from its formula; N: from N random marks (SemillaAzar)
};

// Leaves new elements uninitialised, so that a block's pages are taken only
// as they are written.
template <typename T>
struct SinIniciar : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = SinIniciar<U>;
    };
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
};

// 24-bit rows, bottom-up, as the detector holds them.
using Filas24 = std::vector<uint8_t, SinIniciar<uint8_t>>;

struct Referencia {
    Geometria g;
    Filas24 pixeles;  // the original's
    std::vector<FilaMarca> marca;  // R rows
    // Further marks (R rows each) decided on the same estimates as `marca`:
    // the marks never inserted of a set's run (Lote.h).
    std::vector<std::vector<FilaMarca>> otras;
};

// The 24-bit rows, bottom-up, of an image of three 8-bit planes: the form the
// detector reads, and a quarter of the planes' memory.
Filas24 PixelesDib(const PlanarImage& imagen);

// PixelesDib of an image about to be freed: the pages of its planes already
// converted are handed back on the way, so that the planes and the rows never
// both exist in full.
Filas24 PixelesDibSoltando(Imagen imagen);

// The reference of `original` (three 8-bit planes), its mark still to come.
Referencia PrepararReferencia(const PlanarImage& original);

struct Deteccion {
    int32_t D = 0;  // blocks in which the mark is detected
    int32_t R = 0;  // blocks
    Nulo nulo;
    std::vector<int32_t> otrasD;  // D of each of Referencia::otras
    // D / R x 100, as desmarca computes it for res.txt.
    double Porcentaje() const { return static_cast<double>(D) / R * 100; }
};

struct Medidas {
    Visibilidad visibilidad;
    std::optional<Deteccion> inversa, directa;
    const std::optional<Deteccion>& De(Transformada t) const { return t == Transformada::Inversa ? inversa : directa; }
};

// What the inverse-transform detection decided for each block of a copy; a
// registered copy leaves out (NoCubierto) the blocks it does not cover whole.
enum class EstadoBloque : uint8_t { NoDetectado, Detectado, NuncaDetectable, NoCubierto };

// Analyses `copia`, the 24-bit rows (bottom-up) of an image of the original's
// size. When `usados` is given (one flag per block, in block order), only the
// blocks flagged count: the others are left out of D, of R and of the null.
// When `estados` is given, it receives the state of every block under the
// inverse transform (NoCubierto for those left out). A detection over no block at all is left out.
Medidas AnalizarCopia(const Referencia& ref, const uint8_t* copia, const OpcionesAnalisis& opciones,
                      std::vector<EstadoBloque>* estados = nullptr, const std::vector<uint8_t>* usados = nullptr);
