/*
 * Measures a copy against the original in one pass over strips of 8 rows, and builds the 24-bit
 * rows that this comparison reads. For each strip, both luminances are computed once, feed the
 * visibility sums while still untransformed, and are then overwritten block by block by the
 * transform. The forward transform works on its own duplicate of the strip, taken before the
 * inverse one touches it. Block decisions and null statistics accumulate across strips and become
 * percentages' terms only at the end, when the number of blocks counted is known.
 */
#include "Analisis.h"

#include "DibImagen.h"
#include "Entradas.h"
#include "Planos.h"
#include "Tdc.h"
#include "Zigzag.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

// The comparison is exact. The estimate divides by these coefficients, so one zero among them is
// enough to class the block as never detectable.
bool TieneCero(const double* zo) { return std::find(zo, zo + kTamZigzag, 0.0) != zo + kTamZigzag; }

// The detection of one transform over the blocks of a copy.
struct Contador {
    Transformada t = Transformada::Inversa;
    Plano original;  // the original's luminance strip, transformed in place
    Plano plano;     // the copy's
    Deteccion deteccion;
    NuloCalculado nulo;
    double zo[kTamZigzag] = {};
    double e[kTamZigzag] = {};

    // Transforms the block at column x of both strips and decides it against mark row m.
    bool Bloque(size_t x, const FilaMarca& m, bool formula, const Referencia& ref, size_t k)
    {
        // The transforms overwrite the strips, so this may run only once per column each time the
        // strips are filled.
        for (Plano* p : {&original, &plano}) {
            if (t == Transformada::Inversa) {
                AplicarITDC(*p, 0, x);
            } else {
                AplicarTDC(*p, 0, x);
            }
        }
        double zm[kTamZigzag];
        ExtraerZigzag(original, 0, x, zo);
        ExtraerZigzag(plano, 0, x, zm);
        // The estimates stay in the member after the return, because the random null reads those
        // of both transforms together.
        EstimarMarca(zo, zm, e);
        const bool detectado = BloqueDetectado(m.data(), e);
        deteccion.D += detectado ? 1 : 0;
        // Each further mark is tested on the same estimates, so it costs one decision and no new
        // transform. Its rows are indexed by the same k as the main mark.
        for (size_t i = 0; i < ref.otras.size(); ++i) {
            deteccion.otrasD[i] += BloqueDetectado(ref.otras[i][k].data(), e) ? 1 : 0;
        }
        if (formula) {
            nulo.Bloque(e);
        }
        return detectado;
    }
};

// The rows [y0, y1) of the image into its 24-bit rows.
void Convertir(const PlanarImage& imagen, size_t y0, size_t y1, uint8_t* pixeles)
{
    const size_t W = static_cast<size_t>(Ancho(imagen)), H = static_cast<size_t>(Alto(imagen));
    const size_t paso = static_cast<size_t>(PasoFila(Ancho(imagen)));
    const int32_t* rojo = imagen.planes[0].samples;
    const int32_t* verde = imagen.planes[1].samples;
    const int32_t* azul = imagen.planes[2].samples;
    for (size_t y = y0; y < y1; ++y) {
        // Rows are stored bottom-up: with H = 4, image row 0 goes to stored row 3.
        uint8_t* p = pixeles + (H - 1 - y) * paso;
        for (size_t x = 0; x < W; ++x) {
            // Bytes go blue, green, red. The cast keeps the low 8 bits, so samples must already
            // lie in 0 to 255.
            p[3 * x] = static_cast<uint8_t>(azul[y * W + x]);
            p[3 * x + 1] = static_cast<uint8_t>(verde[y * W + x]);
            p[3 * x + 2] = static_cast<uint8_t>(rojo[y * W + x]);
        }
        // The buffer's allocator leaves bytes uninitialised, so the padding at the end of the row
        // has to be written here.
        std::fill(p + 3 * W, p + paso, uint8_t{0});
    }
}

// Room for the 24-bit rows of the image, its pages still to come, huge ones
// preferred: faulting in 12 MB 4 KiB at a time costs more than converting it.
Filas24 FilasNuevas(const PlanarImage& imagen)
{
    Filas24 pixeles(static_cast<size_t>(PasoFila(Ancho(imagen))) * static_cast<size_t>(Alto(imagen)));
    prefer_huge_pages(pixeles.data(), pixeles.size());
    return pixeles;
}

}  // namespace

Filas24 PixelesDib(const PlanarImage& imagen)
{
    const size_t H = static_cast<size_t>(Alto(imagen));
    Filas24 pixeles = FilasNuevas(imagen);
    Convertir(imagen, 0, H, pixeles.data());
    return pixeles;
}

Filas24 PixelesDibSoltando(Imagen imagen)
{
    const size_t W = static_cast<size_t>(Ancho(*imagen)), H = static_cast<size_t>(Alto(*imagen));
    Filas24 pixeles = FilasNuevas(*imagen);
    // Whole 2 MiB stretches, which may be huge pages: a part of one would split it.
    constexpr uintptr_t kTrozo = uintptr_t{2} << 20;
    constexpr size_t kTramo = 64;  // rows converted between two hand-backs
    // Example with W = 2048 and a plane starting 1 MiB past a 2 MiB boundary: each pass converts
    // 512 KiB of it. Nothing is released until y1 = 384, when the converted end reaches 4 MiB past
    // that boundary; the stretch from 2 to 4 MiB then goes in one call.
    for (size_t y0 = 0; y0 < H; y0 += kTramo) {
        const size_t y1 = std::min(H, y0 + kTramo);
        Convertir(*imagen, y0, y1, pixeles.data());
        // What stays in use of a plane's block is only read again to free it.
        for (int c = 0; c < 3; ++c) {
            const auto inicio = reinterpret_cast<uintptr_t>(imagen->planes[c].samples);
            // Rounded up, so that memory lying before the plane in the same stretch is left alone;
            // the end is rounded down, so that rows still to be converted survive.
            const uintptr_t desde = (inicio + kTrozo - 1) & ~(kTrozo - 1);
            const uintptr_t hasta = (inicio + y1 * W * sizeof(int32_t)) & ~(kTrozo - 1);
            const uintptr_t hecho = (inicio + y0 * W * sizeof(int32_t)) & ~(kTrozo - 1);
            if (hasta > std::max(desde, hecho)) {
                const uintptr_t a = std::max(desde, hecho);
                // The contents are lost here, so the conversion of these rows must come first.
                madvise(reinterpret_cast<void*>(a), hasta - a, MADV_DONTNEED);
            }
        }
    }
    return pixeles;
}

Referencia PrepararReferencia(const PlanarImage& original)
{
    // The mark stays empty here; the caller must fill in its R rows before AnalizarCopia, which
    // indexes them by block.
    Referencia ref;
    ref.g = CalcularGeometria(Ancho(original), Alto(original));
    ref.pixeles = PixelesDib(original);
    return ref;
}

Medidas AnalizarCopia(const Referencia& ref, const uint8_t* copia, const OpcionesAnalisis& opciones,
                      std::vector<EstadoBloque>* estados, const std::vector<uint8_t>* usados)
{
    const Geometria& g = ref.g;
    const int32_t W = g.W, H = g.H;
    const size_t paso = static_cast<size_t>(PasoFila(W));
    const bool formula = opciones.azar <= 0;

    // The inverse counter's strips also serve the visibility figures, so they are filled even when
    // that transform is not asked for.
    Contador inversa, directa;
    directa.t = Transformada::Directa;
    for (Contador* c : {&inversa, &directa}) {
        c->original = Franja(g.PW);
        c->plano = Franja(g.PW);
        c->deteccion.otrasD.assign(ref.otras.size(), 0);
    }
    NuloAzar azar(formula ? 0 : opciones.azar, 2);
    if (estados != nullptr) {
        estados->assign(g.R, EstadoBloque::NoDetectado);
    }

    SsimY ssim(W, H);
    std::vector<double> filaO(static_cast<size_t>(W)), filaK(static_cast<size_t>(W));
    // An integer sum stays exact, and needs 64 bits: 2048 x 2048 pixels of three bytes, each
    // differing by 255, give about 8.2e11.
    uint64_t cuadrados = 0;
    double cuadradosY = 0;
    int maxDif = 0;

    size_t k = 0;
    size_t bloques = 0;  // the blocks that count
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        // The last strip may reach below the image: with H = 20 and PH = 24, the strip at y0 = 16
        // has 4 real rows, and only those enter the visibility figures.
        const size_t filas = std::min<size_t>(8, static_cast<size_t>(H) - y0);
        Plano& yk = inversa.plano;
        Plano& yo = inversa.original;
        RgbAYCbCrFranja(copia, W, H, y0, yk, nullptr, nullptr);
        RgbAYCbCrFranja(ref.pixeles.data(), W, H, y0, yo, nullptr, nullptr);

        for (size_t i = 0; i < filas; ++i) {
            const size_t fila = (static_cast<size_t>(H) - 1 - (y0 + i)) * paso;
            const uint8_t* o = ref.pixeles.data() + fila;
            const uint8_t* c = copia + fila;
            for (size_t b = 0; b < 3 * static_cast<size_t>(W); ++b) {
                const int d = c[b] - o[b];
                cuadrados += static_cast<uint64_t>(d * d);
                maxDif = std::max(maxDif, d < 0 ? -d : d);
            }
            const double* fo = yo.Fila(i);
            const double* fk = yk.Fila(i);
            for (size_t x = 0; x < static_cast<size_t>(W); ++x) {
                const double d = fk[x] - fo[x];
                cuadradosY += d * d;
                // The shift of 128 would cancel in the difference above, so only the SSIM rows
                // carry it.
                filaO[x] = fo[x] + 128;
                filaK[x] = fk[x] + 128;
            }
            ssim.Fila(filaO.data(), filaK.data());
        }

        // This must precede the block loop, where the inverse transform overwrites both
        // luminances.
        if (opciones.directa) {
            directa.plano.muestras = yk.muestras;
            directa.original.muestras = yo.muestras;
        }
        // k advances in the loop header, so a skipped block still consumes its index. With PW =
        // 24, x = 8 in the second strip is block 4.
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            // Skipping affects the detection alone; the visibility sums above have already taken
            // in the whole strip.
            if (usados != nullptr && (*usados)[k] == 0) {
                if (estados != nullptr) {
                    (*estados)[k] = EstadoBloque::NoCubierto;
                }
                continue;
            }
            ++bloques;
            const FilaMarca& m = ref.marca[k];
            if (opciones.inversa) {
                const bool detectado = inversa.Bloque(x, m, formula, ref, k);
                if (estados != nullptr) {
                    (*estados)[k] = TieneCero(inversa.zo)
                                        ? EstadoBloque::NuncaDetectable
                                        : (detectado ? EstadoBloque::Detectado : EstadoBloque::NoDetectado);
                }
            }
            if (opciones.directa) {
                directa.Bloque(x, m, formula, ref, k);
            }
            if (!formula) {
                // The order here, inverse then forward, is the index that the closing step passes
                // to fetch each result.
                const double* e[2] = {inversa.e, directa.e};
                azar.Bloque(e);
            }
        }
    }

    Medidas medidas;
    const double muestras = static_cast<double>(W) * H;
    // The RGB mean is over three samples per pixel, the luminance mean over one.
    medidas.visibilidad = {Psnr(static_cast<double>(cuadrados) / (3 * muestras)), Psnr(cuadradosY / muestras),
                           ssim.Valor(), maxDif};
    const auto cerrar = [&](Contador& c, int i) {
        // R is the number of blocks counted, not the geometry's total, so skipped blocks do not
        // dilute the percentage.
        c.deteccion.R = static_cast<int32_t>(bloques);
        c.deteccion.nulo = formula ? c.nulo.Resultado(bloques) : azar.Resultado(i, bloques);
        return c.deteccion;
    };
    // With no block counted both detections stay empty, which keeps Porcentaje from dividing by
    // zero; the visibility figures are still returned.
    if (bloques == 0) {
        return medidas;
    }
    if (opciones.inversa) {
        medidas.inversa = cerrar(inversa, 0);
    }
    if (opciones.directa) {
        medidas.directa = cerrar(directa, 1);
    }
    return medidas;
}
