#include "Analiza.h"

#include "Analisis.h"
#include "Argumentos.h"
#include "Ataques.h"
#include "Dibujos.h"
#include "Entradas.h"
#include "Informe.h"
#include "bmp.h"
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <malloc.h>
#include <new>
#include <thread>

namespace {

// One copy to analyse: the pair (index 0) or an attack.
struct Tarea {
    Ataque ataque;
    int64_t bytes = 0;
    Medidas medidas;
    int copiaDe = -1;   // an earlier attack whose coded bytes were the very same
    std::string error;  // the cause, when the attack could not be made
};

// What the workers share. Every attack is coded, decoded and analysed by one
// worker. JPEG 2000 coding holds far more memory than anything else, so at
// most one worker codes or decodes JPEG 2000 at a time (the "lane"); the
// other goes on with the JPEG attacks and the analyses meanwhile.
struct Trabajo {
    const Argumentos& args;
    const Referencia& ref;
    const PlanarImage& marcada;
    OpcionesAnalisis opciones;     // for the attacks
    OpcionesAnalisis opcionesPar;  // for the pair: the inverse transform too when the map is asked for
    std::FILE* err;

    std::vector<Tarea> tareas;
    std::vector<EstadoBloque> estados;  // of the pair's blocks, for the map

    std::mutex m;
    std::condition_variable cambio;
    std::vector<size_t> pendientes;  // in the order they are taken
    bool carrilOcupado = false;
    bool parar = false;
    size_t hechas = 0;
    // The coded bytes of the JPEG 2000 attacks decoded so far (touched by the lane's holder only).
    std::vector<std::pair<size_t, std::vector<uint8_t>>> codificados;
};

bool EsJp2(const Trabajo& t, size_t i) { return t.tareas[i].ataque.tipo == TipoAtaque::Jp2; }

// Frees the JPEG 2000 lane when the holder is done with it, on every path.
class Carril {
public:
    Carril(Trabajo& t, bool tomado) : t_(t), tomado_(tomado) {}
    ~Carril() { Soltar(); }
    void Soltar()
    {
        if (tomado_) {
            {
                std::lock_guard<std::mutex> cierre(t_.m);
                t_.carrilOcupado = false;
            }
            t_.cambio.notify_all();
            tomado_ = false;
        }
    }
    Carril(const Carril&) = delete;
    Carril& operator=(const Carril&) = delete;

private:
    Trabajo& t_;
    bool tomado_;
};

void Hacer(Trabajo& t, size_t i)
{
    Tarea& tarea = t.tareas[i];
    Carril carril(t, EsJp2(t, i));
    if (i == 0) {
        tarea.medidas = AnalizarCopia(t.ref, PixelesDib(t.marcada).data(), t.opcionesPar, &t.estados);
        return;
    }
    Codificado codificado = Codificar(t.marcada, tarea.ataque);
    if (EsJp2(t, i)) {
        // The JPEG 2000 library works in many small blocks; handing their pages
        // back now keeps the next coding from piling on top of them.
        malloc_trim(0);
    }
    if (!codificado.error.empty()) {
        tarea.error = codificado.error;
        return;
    }
    tarea.bytes = static_cast<int64_t>(codificado.bytes.size());
    if (EsJp2(t, i)) {
        // Budgets large enough for the whole quantised stream give the very same
        // bytes; such a copy is decoded and analysed once.
        for (const auto& [j, bytes] : t.codificados) {
            if (bytes == codificado.bytes) {
                tarea.copiaDe = static_cast<int>(j);
                return;
            }
        }
        t.codificados.emplace_back(i, codificado.bytes);
    }
    Decodificado copia = Decodificar(codificado.bytes, tarea.ataque);
    codificado.bytes = {};
    carril.Soltar();
    if (!copia.error.empty()) {
        tarea.error = copia.error;
        return;
    }
    if (Ancho(*copia.imagen) != t.ref.g.W || Alto(*copia.imagen) != t.ref.g.H || copia.imagen->plane_count != 3) {
        tarea.error = "la copia atacada no tiene el tamaño ni los colores de la marcada";
        return;
    }
    // The copy's pixels in the detector's form take a quarter of its planes.
    const std::vector<uint8_t> pixeles = PixelesDib(*copia.imagen);
    copia.imagen.reset();
    tarea.medidas = AnalizarCopia(t.ref, pixeles.data(), t.opciones);
}

void Trabajar(Trabajo& t)
{
    for (;;) {
        size_t i = 0;
        {
            std::unique_lock<std::mutex> cierre(t.m);
            for (;;) {
                if (t.parar || t.pendientes.empty()) {
                    return;
                }
                const auto libre = std::find_if(t.pendientes.begin(), t.pendientes.end(),
                                                [&](size_t k) { return !(EsJp2(t, k) && t.carrilOcupado); });
                if (libre != t.pendientes.end()) {
                    i = *libre;
                    t.pendientes.erase(libre);
                    t.carrilOcupado = t.carrilOcupado || EsJp2(t, i);
                    break;
                }
                t.cambio.wait(cierre);
            }
        }
        try {
            Hacer(t, i);
        } catch (const std::bad_alloc&) {
            t.tareas[i].error = "memoria insuficiente";
        }
        {
            std::lock_guard<std::mutex> cierre(t.m);
            ++t.hechas;
            t.parar = t.parar || !t.tareas[i].error.empty();
            if (t.args.progreso) {
                EscribirLinea(t.err, "progreso " + std::to_string(t.hechas) + "/" + std::to_string(t.tareas.size()));
            }
        }
        t.cambio.notify_all();
    }
}

// The output files asked for, each written beside its target and renamed over
// it only at the end, when all are complete.
struct Salida {
    std::string ruta;
    std::unique_ptr<OutputFile> fichero;
};

std::string Causa(int codigo) { return std::strerror(codigo != 0 ? codigo : EIO); }

int Fallar(std::FILE* err, const std::string& linea)
{
    EscribirLinea(err, "analiza: " + linea);
    return kSalidaFallo;
}

int Analizar(const Argumentos& a, std::FILE* out, std::FILE* err)
{
    Salida csv{a.csv, nullptr}, diferencia{a.diferencia, nullptr}, mapa{a.mapa, nullptr};
    for (Salida* s : {&csv, &diferencia, &mapa}) {
        if (s->ruta.empty()) {
            continue;
        }
        s->fichero = std::make_unique<OutputFile>();
        if (!s->fichero->open(s->ruta.c_str())) {
            return Fallar(err, s->ruta + ": no se puede escribir: " + Causa(errno));
        }
    }

    ImagenLeida original;
    std::thread lector([&] {
        try {
            original = LeerImagen(a.original);
        } catch (const std::bad_alloc&) {
            original.error = a.original + ": memoria insuficiente";
        }
    });
    ImagenLeida marcada = LeerImagen(a.marcada);
    lector.join();
    for (const ImagenLeida* l : {&original, &marcada}) {
        if (!l->error.empty()) {
            return Fallar(err, l->error);
        }
    }
    const int32_t W = Ancho(*original.imagen), H = Alto(*original.imagen);
    if (Ancho(*marcada.imagen) != W || Alto(*marcada.imagen) != H) {
        return Fallar(err, a.original + " (" + std::to_string(W) + " x " + std::to_string(H) + ") y " + a.marcada +
                               " (" + std::to_string(Ancho(*marcada.imagen)) + " x " +
                               std::to_string(Alto(*marcada.imagen)) + ") no tienen el mismo tamaño");
    }
    MarcaLeida marca = LeerMarca(a.marca, CalcularGeometria(W, H).R);
    if (!marca.error.empty()) {
        return Fallar(err, marca.error);
    }

    OpcionesAnalisis opciones{a.inversa, a.directa, a.azar};
    OpcionesAnalisis opcionesPar = opciones;
    opcionesPar.inversa = a.inversa || !a.mapa.empty();
    const Referencia ref = PrepararReferencia(*original.imagen, std::move(marca.filas), opcionesPar);
    original.imagen.reset();

    Trabajo t{a, ref, *marcada.imagen, opciones, opcionesPar, err, {}, {}, {}, {}, {}, false, false, 0, {}};
    t.tareas.resize(1 + a.ataques.size());
    t.tareas[0].bytes = marcada.bytesFichero;
    for (size_t i = 0; i < a.ataques.size(); ++i) {
        t.tareas[i + 1].ataque = a.ataques[i];
    }
    // The JPEG 2000 attacks are the longest: they go first, one at a time.
    for (size_t i = 0; i < t.tareas.size(); ++i) {
        if (EsJp2(t, i)) {
            t.pendientes.push_back(i);
        }
    }
    for (size_t i = 0; i < t.tareas.size(); ++i) {
        if (!EsJp2(t, i)) {
            t.pendientes.push_back(i);
        }
    }
    const unsigned nucleos = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> trabajadores;
    for (unsigned n = 1; n < nucleos; ++n) {
        trabajadores.emplace_back(Trabajar, std::ref(t));
    }
    Trabajar(t);
    for (std::thread& h : trabajadores) {
        h.join();
    }
    for (const Tarea& tarea : t.tareas) {
        if (!tarea.error.empty()) {
            const Ataque& at = tarea.ataque;
            return Fallar(err, a.marcada + ": ataque " + NombreAtaque(at.tipo) +
                                   (at.texto.empty() ? "" : " " + at.texto) + ": " + tarea.error);
        }
    }

    std::vector<Fila> filas;
    for (const Tarea& tarea : t.tareas) {
        const Tarea& fuente = tarea.copiaDe >= 0 ? t.tareas[static_cast<size_t>(tarea.copiaDe)] : tarea;
        filas.push_back({tarea.ataque, tarea.bytes, fuente.medidas});
    }
    Contexto c{a.original, a.marcada, a.marca, W, H, a.inversa, a.directa, a.umbralZ, a.azar, a.diferencia, a.mapa, 1};

    if (csv.fichero) {
        const std::string texto = TextoCsv(filas, c);
        std::fwrite(texto.data(), 1, texto.size(), csv.fichero->stream());
    }
    if (diferencia.fichero) {
        const Imagen dibujo = DibujoDiferencia(ref, *marcada.imagen, &c.factorDiferencia);
        if (!dibujo || write_bmp(diferencia.fichero->stream(), dibujo.get()) != 0) {
            return Fallar(err, a.diferencia + ": no se puede escribir: " + Causa(dibujo ? errno : ENOMEM));
        }
    }
    if (mapa.fichero) {
        const Imagen dibujo = DibujoMapa(ref, t.estados);
        if (!dibujo || write_bmp(mapa.fichero->stream(), dibujo.get()) != 0) {
            return Fallar(err, a.mapa + ": no se puede escribir: " + Causa(dibujo ? errno : ENOMEM));
        }
    }
    for (Salida* s : {&csv, &diferencia, &mapa}) {
        if (s->fichero && !s->fichero->commit()) {
            return Fallar(err, s->ruta + ": no se puede escribir: " + Causa(errno));
        }
    }
    const std::string resumen = TextoResumen(filas, c);
    std::fwrite(resumen.data(), 1, resumen.size(), out);
    std::fflush(out);
    return kSalidaHecho;
}

}  // namespace

int EjecutarAnaliza(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    const Argumentos a = LeerArgumentos(argc, argv);
    if (!a.error.empty()) {
        std::fprintf(err, "analiza: %s\n\n%s", a.error.c_str(), kUsoAnaliza);
        return kSalidaUso;
    }
    if (a.ayuda) {
        std::fputs(kUsoAnaliza, out);
        return kSalidaHecho;
    }
    try {
        return Analizar(a, out, err);
    } catch (const std::bad_alloc&) {
        return Fallar(err, "memoria insuficiente");
    }
}
