#include "Analisis.h"

#include "DibImagen.h"
#include "Entradas.h"
#include "Planos.h"
#include "Tdc.h"
#include "Zigzag.h"

#include <algorithm>

namespace {

bool TieneCero(const FilaMarca& zo) { return std::find(zo.begin(), zo.end(), 0.0) != zo.end(); }

// The detection of one transform over the blocks of a copy.
struct Contador {
    const std::vector<FilaMarca>* zo = nullptr;
    Plano plano;  // the copy's luminance strip, transformed in place
    Deteccion deteccion;
    NuloCalculado nulo;
    double e[kTamZigzag] = {};

    // Transforms the block at column x of the strip and decides block k.
    bool Bloque(Transformada t, size_t x, size_t k, const FilaMarca& m, bool formula)
    {
        if (t == Transformada::Inversa) {
            AplicarITDC(plano, 0, x);
        } else {
            AplicarTDC(plano, 0, x);
        }
        double zm[kTamZigzag];
        ExtraerZigzag(plano, 0, x, zm);
        EstimarMarca((*zo)[k].data(), zm, e);
        const bool detectado = BloqueDetectado(m.data(), e);
        deteccion.D += detectado ? 1 : 0;
        if (formula) {
            nulo.Bloque(e);
        }
        return detectado;
    }
};

}  // namespace

std::vector<uint8_t> PixelesDib(const PlanarImage& imagen)
{
    const size_t W = static_cast<size_t>(Ancho(imagen)), H = static_cast<size_t>(Alto(imagen));
    const size_t paso = static_cast<size_t>(PasoFila(Ancho(imagen)));
    std::vector<uint8_t> pixeles(paso * H);
    const int32_t* rojo = imagen.planes[0].samples;
    const int32_t* verde = imagen.planes[1].samples;
    const int32_t* azul = imagen.planes[2].samples;
    for (size_t y = 0; y < H; ++y) {
        uint8_t* p = pixeles.data() + (H - 1 - y) * paso;
        for (size_t x = 0; x < W; ++x) {
            p[3 * x] = static_cast<uint8_t>(azul[y * W + x]);
            p[3 * x + 1] = static_cast<uint8_t>(verde[y * W + x]);
            p[3 * x + 2] = static_cast<uint8_t>(rojo[y * W + x]);
        }
    }
    return pixeles;
}

Referencia PrepararReferencia(const PlanarImage& original, std::vector<FilaMarca> marca,
                              const OpcionesAnalisis& opciones)
{
    Referencia ref;
    const int32_t W = Ancho(original), H = Alto(original);
    ref.g = CalcularGeometria(W, H);
    ref.pixeles = PixelesDib(original);
    ref.marca = std::move(marca);

    const Geometria& g = ref.g;
    if (opciones.inversa) {
        ref.zoInversa.resize(g.R);
    }
    if (opciones.directa) {
        ref.zoDirecta.resize(g.R);
    }
    Plano inversa = Franja(g.PW);
    Plano directa = Franja(g.PW);
    size_t k = 0;
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        RgbAYCbCrFranja(ref.pixeles.data(), W, H, y0, inversa, nullptr, nullptr);
        directa.muestras = inversa.muestras;
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            if (opciones.inversa) {
                AplicarITDC(inversa, 0, x);
                ExtraerZigzag(inversa, 0, x, ref.zoInversa[k].data());
            }
            if (opciones.directa) {
                AplicarTDC(directa, 0, x);
                ExtraerZigzag(directa, 0, x, ref.zoDirecta[k].data());
            }
        }
    }
    return ref;
}

Medidas AnalizarCopia(const Referencia& ref, const uint8_t* copia, const OpcionesAnalisis& opciones,
                      std::vector<EstadoBloque>* estados)
{
    const Geometria& g = ref.g;
    const int32_t W = g.W, H = g.H;
    const size_t paso = static_cast<size_t>(PasoFila(W));
    const bool formula = opciones.azar <= 0;

    Plano yo = Franja(g.PW);
    Contador inversa, directa;
    inversa.zo = &ref.zoInversa;
    directa.zo = &ref.zoDirecta;
    inversa.plano = Franja(g.PW);
    directa.plano = Franja(g.PW);
    NuloAzar azar(formula ? 0 : opciones.azar, 2);
    if (estados != nullptr) {
        estados->assign(g.R, EstadoBloque::NoDetectado);
    }

    SsimY ssim(W, H);
    std::vector<double> filaO(static_cast<size_t>(W)), filaK(static_cast<size_t>(W));
    uint64_t cuadrados = 0;
    double cuadradosY = 0;
    int maxDif = 0;

    size_t k = 0;
    for (size_t y0 = 0; y0 < g.PH; y0 += 8) {
        const size_t filas = std::min<size_t>(8, static_cast<size_t>(H) - y0);
        Plano& yk = inversa.plano;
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
                filaO[x] = fo[x] + 128;
                filaK[x] = fk[x] + 128;
            }
            ssim.Fila(filaO.data(), filaK.data());
        }

        if (opciones.directa) {
            directa.plano.muestras = yk.muestras;
        }
        for (size_t x = 0; x < g.PW; x += 8, ++k) {
            const FilaMarca& m = ref.marca[k];
            if (opciones.inversa) {
                const bool detectado = inversa.Bloque(Transformada::Inversa, x, k, m, formula);
                if (estados != nullptr) {
                    (*estados)[k] = TieneCero(ref.zoInversa[k])
                                        ? EstadoBloque::NuncaDetectable
                                        : (detectado ? EstadoBloque::Detectado : EstadoBloque::NoDetectado);
                }
            }
            if (opciones.directa) {
                directa.Bloque(Transformada::Directa, x, k, m, formula);
            }
            if (!formula) {
                const double* e[2] = {inversa.e, directa.e};
                azar.Bloque(e);
            }
        }
    }

    Medidas medidas;
    const double muestras = static_cast<double>(W) * H;
    medidas.visibilidad = {Psnr(static_cast<double>(cuadrados) / (3 * muestras)), Psnr(cuadradosY / muestras),
                           ssim.Valor(), maxDif};
    const auto cerrar = [&](Contador& c, int i) {
        c.deteccion.R = static_cast<int32_t>(g.R);
        c.deteccion.nulo = formula ? c.nulo.Resultado(g.R) : azar.Resultado(i, g.R);
        return c.deteccion;
    };
    if (opciones.inversa) {
        medidas.inversa = cerrar(inversa, 0);
    }
    if (opciones.directa) {
        medidas.directa = cerrar(directa, 1);
    }
    return medidas;
}
