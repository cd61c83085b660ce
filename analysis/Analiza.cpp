#include "Analiza.h"

#include "Analisis.h"
#include "Argumentos.h"
#include "Ataques.h"
#include "Bloques.h"
#include "DibImagen.h"
#include "Dibujos.h"
#include "Entradas.h"
#include "Ediciones.h"
#include "Informe.h"
#include "Lote.h"
#include "Unir.h"
#include "InsertarMarca.h"
#include "Registro.h"
#include "Rutas.h"
#include "simple_image.h"
#include "bmp.h"
#include "file_type.h"
#include "output_file.h"
#include "png_codec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <thread>

#include <opencv2/core.hpp>

namespace {

// One copy to analyse: the pair (index 0), a compression or an edit.
struct Tarea {
    Ataque ataque;
    int64_t bytes = 0;  // -1 for an edit
    std::vector<uint8_t> codificado;  // the coded copy, until it is decoded
    Medidas medidas;         // as it is (sin_registro)
    bool comparable = true;  // of the original's size: sin_registro measured
    Medidas registrada;      // registered onto the original's grid
    std::string transformacion;
    int copiaDe = -1;   // an earlier attack whose coded bytes were the very same
    std::string error;  // the cause, when the attack could not be made
    bool omitida = false;  // the copy cannot be coded within its budget: no row
    bool entera = false;   // JPEG 2000: the whole lossless stream, smaller than its budget
    // --bloques: the block states as it is and registered, until their lines are written.
    EstadosEmpaquetados estados[2];
    bool medida = false;  // its states are in (or those of the copy it repeats)
};

// The progress of the whole run, over every strength.
struct Progreso {
    std::mutex m;
    size_t hechas = 0;
    size_t total = 0;
};

// The pair and the attacks, in three stages that bound what is alive at once
// (see README.md, "Speed and memory"):
//   1. Jpeg(): while the marked image's planes exist, the JPEG codings, on two
//      workers;
//   2. Jp2(): from its 24-bit rows, the JPEG 2000 copies, all in one coding
//      (one quality layer per ratio) on OpenJPEG's threads;
//   3. Copias(): with the mark, the pair and every copy, decoded (or edited)
//      one at a time, analysed as it is and registered onto the original's
//      grid on two workers; a JPEG 2000 copy is decoded (on OpenJPEG's
//      threads) while no other copy is held.
// Each stage returns false once an attack has failed; Error() then says which.
class Reparto {
public:
    Reparto(const Argumentos& a, const Referencia& ref, const Registro& registro, const PlanarImage& marcada,
            Filas24 pixelesMarcada, int64_t bytesMarcada, std::string alfa, Progreso* progreso, std::FILE* err)
        : a_(a), ref_(ref), registro_(registro), marcada_(&marcada), pixelesMarcada_(std::move(pixelesMarcada)),
          alfa_(std::move(alfa)), progreso_(progreso), err_(err), tareas_(1 + a.ataques.size())
    {
        // The map and the block states are of the inverse transform.
        opciones_ = {a.inversa || !a.bloques.empty(), a.directa, a.azar};
        opcionesPar_ = opciones_;
        opcionesPar_.inversa = opciones_.inversa || !a.mapa.empty();
        tareas_[0].bytes = bytesMarcada;
        for (size_t i = 0; i < a.ataques.size(); ++i) {
            tareas_[i + 1].ataque = a.ataques[i];
        }
    }

    bool Jpeg()
    {
        std::vector<size_t> cola;
        for (size_t i = 1; i < tareas_.size(); ++i) {
            if (EsEdicion(tareas_[i].ataque.tipo)) {
                tareas_[i].bytes = -1;
            } else if (!EsJp2(i)) {
                cola.push_back(i);
            }
        }
        EnDosHilos(cola, [this](size_t i) { Guardar(i, CodificarJpeg(*marcada_, tareas_[i].ataque)); });
        marcada_ = nullptr;  // the planes may go now
        return !parar_;
    }

    // The marked image's 24-bit rows, until the pair is analysed.
    const Filas24& PixelesMarcada() const { return pixelesMarcada_; }

    bool Jp2()
    {
        std::vector<size_t> jp2;
        std::vector<Ataque> ataques;
        for (size_t i = 1; i < tareas_.size(); ++i) {
            if (EsJp2(i)) {
                jp2.push_back(i);
                ataques.push_back(tareas_[i].ataque);
            }
        }
        if (!jp2.empty() && !parar_) {
            Proteger(jp2.front(), [&] {
                std::vector<Codificado> copias = CodificarJp2(pixelesMarcada_.data(), ref_.g.W, ref_.g.H, ataques);
                for (size_t k = 0; k < jp2.size(); ++k) {
                    Guardar(jp2[k], std::move(copias[k]));
                }
            });
            Devolver();
        }
        return !parar_;
    }

    bool Copias()
    {
        // The pair first, on its own; then the edits (from the marked image
        // turned top to bottom, which alone is kept) and the coded copies.
        Proteger(0, [this] {
            Tarea& par = tareas_[0];
            par.medidas = AnalizarCopia(ref_, pixelesMarcada_.data(), opcionesPar_, &estados_);
            if (bloques_ != nullptr) {
                par.estados[0] = Empaquetar(estados_);
            }
            Registrar(par, FilasComoMat(pixelesMarcada_.data()), true);
            Medida(0);
            Hecha(0);
        });
        std::vector<size_t> cola;
        for (size_t i = 1; i < tareas_.size(); ++i) {
            if (EsEdicion(tareas_[i].ataque.tipo)) {
                cola.push_back(i);
            }
        }
        edicionesPendientes_ = cola.size();
        for (size_t i = 1; i < tareas_.size(); ++i) {
            if (!tareas_[i].codificado.empty()) {
                cola.push_back(i);
            }
        }
        if (edicionesPendientes_ > 0 && !parar_) {
            cv::flip(FilasComoMat(pixelesMarcada_.data()), marcadaArriba_, 0);
        }
        pixelesMarcada_ = {};
        EnDosHilos(cola, [this](size_t i) {
            Tarea& tarea = tareas_[i];
            if (EsEdicion(tarea.ataque.tipo)) {
                std::shared_lock<std::shared_mutex> analizando(copias_);
                cv::Mat copia = AplicarEdicion(marcadaArriba_, tarea.ataque);
                tarea.comparable = copia.cols == ref_.g.W && copia.rows == ref_.g.H;
                if (tarea.comparable) {
                    Filas24 filas(static_cast<size_t>(PasoFila(ref_.g.W)) * static_cast<size_t>(ref_.g.H));
                    cv::Mat abajo = FilasComoMat(filas.data());
                    cv::flip(copia, abajo, 0);
                    tarea.medidas = Analizar(tarea, filas.data());
                }
                Registrar(tarea, copia, false);
                copia = cv::Mat();
                // The last edit done lets the marked image go.
                if (--edicionesPendientes_ == 0) {
                    marcadaArriba_ = cv::Mat();
                }
                analizando.unlock();
                Medida(i);
                Hecha(i);
                return;
            }
            // One copy decoded at a time: in the making it takes five times the
            // memory of the picture it becomes. A JPEG copy is decoded while one
            // other copy may be analysed; a JPEG 2000 copy, on OpenJPEG's
            // threads, while no other copy is held at all.
            std::unique_lock<std::mutex> decodificando(decodificando_);
            std::unique_lock<std::shared_mutex> solo(copias_, std::defer_lock);
            std::shared_lock<std::shared_mutex> analizando(copias_, std::defer_lock);
            if (EsJp2(i)) {
                solo.lock();
            } else {
                analizando.lock();
            }
            Devolver();
            Decodificado copia = Decodificar(tarea.codificado, tarea.ataque, ref_.g.W, ref_.g.H);
            tarea.codificado = {};
            if (solo.owns_lock()) {
                solo.unlock();
                analizando.lock();
            }
            decodificando.unlock();
            if (copia.error.empty()) {
                tarea.medidas = Analizar(tarea, copia.pixeles.data());
                Registrar(tarea, FilasComoMat(copia.pixeles.data()), true);
            } else {
                tarea.error = copia.error;
            }
            copia = {};
            analizando.unlock();
            const bool medida = tarea.error.empty();
            if (medida) {
                Medida(i);
            }
            Hecha(i);
            for (size_t j = i + 1; j < tareas_.size(); ++j) {
                if (tareas_[j].copiaDe == static_cast<int>(i)) {
                    if (medida) {
                        Medida(j);
                    }
                    Hecha(j);
                }
            }
        });
        marcadaArriba_ = cv::Mat();
        return !parar_;
    }

    // The first failure, in the order of the attacks, or "".
    std::string Error() const
    {
        for (const Tarea& tarea : tareas_) {
            if (!tarea.error.empty()) {
                return Nombre(tarea) + ": " + tarea.error;
            }
        }
        return "";
    }

    // Two rows per copy: as it is (sin_registro), then registered.
    std::vector<Fila> Filas() const
    {
        std::vector<Fila> filas;
        for (const Tarea& tarea : tareas_) {
            if (tarea.omitida) {
                continue;
            }
            const Tarea& fuente = tarea.copiaDe >= 0 ? tareas_[static_cast<size_t>(tarea.copiaDe)] : tarea;
            Fila f{tarea.ataque, tarea.bytes, fuente.medidas, tarea.entera, false, fuente.comparable, alfa_, ""};
            filas.push_back(f);
            f.medidas = fuente.registrada;
            f.registrada = true;
            f.comparable = true;
            f.transformacion = fuente.transformacion;
            filas.push_back(f);
        }
        return filas;
    }

    const std::vector<EstadoBloque>& Estados() const { return estados_; }

    // The copies on this thread only: a set's run shares the cores among its pictures.
    void UnHilo() { dosHilos_ = false; }

    // --bloques: each copy's two lines go into `fichero` as soon as every
    // copy before it in the table's order has had its own.
    void EscribirBloques(std::FILE* fichero) { bloques_ = fichero; }

private:
    bool EsJp2(size_t i) const { return tareas_[i].ataque.tipo == TipoAtaque::Jp2; }

    // 24-bit rows of the original's size (bottom-up) as an OpenCV picture.
    cv::Mat FilasComoMat(uint8_t* filas) const
    {
        return cv::Mat(ref_.g.H, ref_.g.W, CV_8UC3, filas, static_cast<size_t>(PasoFila(ref_.g.W)));
    }

    // The copy registered onto the original's grid, measured on the blocks it
    // covers. A copy that needs no registration is the very copy measured as
    // it is: its figures are taken over, not made again.
    void Registrar(Tarea& tarea, const cv::Mat& copia, bool deAbajoArriba)
    {
        const Transformacion t = registro_.Estimar(copia, deAbajoArriba);
        tarea.transformacion = t.Texto();
        if (t.ninguna && tarea.comparable) {
            tarea.registrada = tarea.medidas;
            tarea.estados[1] = tarea.estados[0];
            return;
        }
        CopiaRegistrada r = registro_.Aplicar(copia, deAbajoArriba, t);
        std::vector<EstadoBloque> estados;
        tarea.registrada =
            AnalizarCopia(ref_, r.pixeles.data(), opciones_, bloques_ != nullptr ? &estados : nullptr, &r.usados);
        if (bloques_ != nullptr) {
            tarea.estados[1] = Empaquetar(estados);
        }
    }

    // A copy of the original's size as it is, its states kept for --bloques.
    Medidas Analizar(Tarea& tarea, const uint8_t* copia)
    {
        if (bloques_ == nullptr) {
            return AnalizarCopia(ref_, copia, opciones_);
        }
        std::vector<EstadoBloque> estados;
        Medidas m = AnalizarCopia(ref_, copia, opciones_, &estados);
        tarea.estados[0] = Empaquetar(estados);
        return m;
    }

    // Task i is measured: the lines of --bloques that are now in order are
    // written, and their states freed (but those of a copy that a later task
    // repeats).
    void Medida(size_t i)
    {
        if (bloques_ == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> cierre(bloquesEscritos_);
        tareas_[i].medida = true;
        for (; siguienteBloques_ < tareas_.size(); ++siguienteBloques_) {
            Tarea& tarea = tareas_[siguienteBloques_];
            if (tarea.omitida) {
                continue;
            }
            if (!tarea.medida) {
                break;
            }
            const Tarea& fuente = tarea.copiaDe >= 0 ? tareas_[static_cast<size_t>(tarea.copiaDe)] : tarea;
            for (int r = 0; r < 2; ++r) {
                const std::string linea = LineaBloques(tarea.ataque, r == 1, alfa_, fuente.estados[r], ref_.g.R);
                std::fwrite(linea.data(), 1, linea.size(), bloques_);
            }
            bool repetida = false;
            for (size_t j = siguienteBloques_ + 1; j < tareas_.size(); ++j) {
                repetida = repetida || tareas_[j].copiaDe == static_cast<int>(siguienteBloques_);
            }
            if (!repetida) {
                tarea.estados[0] = {};
                tarea.estados[1] = {};
            }
        }
    }

    // "MARCADA: ataque jp2 100", the attack in a message.
    std::string Nombre(const Tarea& tarea) const
    {
        const Ataque& at = tarea.ataque;
        return a_.marcada + ": ataque " + NombreAtaque(at.tipo) + (at.texto.empty() ? "" : " " + at.texto);
    }

    // Runs trabajo(i) for every i of `cola`, in order, on this thread and one
    // more (when there are two cores), until the queue ends or an attack fails.
    void EnDosHilos(const std::vector<size_t>& cola, const std::function<void(size_t)>& trabajo)
    {
        std::atomic<size_t> siguiente{0};
        const auto trabajar = [&] {
            for (size_t n; !parar_ && (n = siguiente++) < cola.size();) {
                Proteger(cola[n], [&] { trabajo(cola[n]); });
            }
        };
        std::thread otro;
        if (dosHilos_ && std::thread::hardware_concurrency() >= 2 && cola.size() >= 2) {
            otro = std::thread(trabajar);
        }
        trabajar();
        if (otro.joinable()) {
            otro.join();
        }
    }

    // Hands the heap's free pages back to the system before a decoding and
    // after each JPEG 2000 coding. OpenJPEG makes and frees some 30 MB of small
    // blocks in a coding, in an order that leaves the next one unable to reuse
    // most of them, and the heap's free space would otherwise serve the next
    // large blocks, which calloc then clears page by page: without this, each
    // coding would add to the peak.
    static void Devolver() { malloc_trim(0); }

    // Runs f for task i; running out of memory there is that task's failure.
    void Proteger(size_t i, const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            tareas_[i].error = "memoria insuficiente";
            Hecha(i);
        }
    }

    // The coded copy of attack i, or why there is none. Budgets large enough for
    // the whole lossless stream give the very same bytes: such a copy is decoded
    // and analysed once, and counts as done when that one is.
    void Guardar(size_t i, Codificado codificado)
    {
        Tarea& tarea = tareas_[i];
        if (codificado.noCabe) {
            // One copy that cannot be made is no reason to lose the others.
            tarea.omitida = true;
            EscribirLinea(err_, "analiza: " + Nombre(tarea) + " omitido: " + codificado.error);
            Hecha(i);
            return;
        }
        if (!codificado.error.empty()) {
            tarea.error = codificado.error;
            Hecha(i);
            return;
        }
        tarea.bytes = static_cast<int64_t>(codificado.bytes.size());
        tarea.entera = codificado.entera;
        if (EsJp2(i)) {
            for (size_t j = 1; j < i; ++j) {
                if (EsJp2(j) && tareas_[j].codificado == codificado.bytes) {
                    tarea.copiaDe = static_cast<int>(j);
                    return;
                }
            }
        }
        tarea.codificado = std::move(codificado.bytes);
    }

    // Task i is done (or failed): the progress line, and no further work after a failure.
    void Hecha(size_t i)
    {
        std::lock_guard<std::mutex> cierre(progreso_->m);
        ++progreso_->hechas;
        if (!tareas_[i].error.empty()) {
            parar_ = true;
        }
        if (a_.progreso) {
            EscribirLinea(err_, "progreso " + std::to_string(progreso_->hechas) + "/" +
                                    std::to_string(progreso_->total));
        }
    }

    const Argumentos& a_;
    const Referencia& ref_;
    const Registro& registro_;
    const PlanarImage* marcada_;           // the planes, until the JPEG codings are done
    Filas24 pixelesMarcada_;  // the marked image's 24-bit rows, until the pair is analysed
    cv::Mat marcadaArriba_;   // the same, top to bottom, while the edits are made
    std::atomic<size_t> edicionesPendientes_{0};
    std::string alfa_;        // the strength, "" for the marked file as given
    Progreso* progreso_;
    std::FILE* err_;
    OpcionesAnalisis opciones_;     // for the attacks
    OpcionesAnalisis opcionesPar_;  // for the pair: the inverse transform too when the map is asked for
    std::vector<Tarea> tareas_;
    std::vector<EstadoBloque> estados_;  // of the pair's blocks, for the map
    std::FILE* bloques_ = nullptr;       // --bloques, or none
    std::mutex bloquesEscritos_;
    size_t siguienteBloques_ = 0;        // the first task whose lines are still to be written

    std::mutex decodificando_;
    std::shared_mutex copias_;  // held, shared, by each copy analysed
    std::atomic<bool> parar_{false};
    bool dosHilos_ = true;
};

// An output file asked for: written beside its target and renamed over it at
// the end, once all are complete.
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

// Opens every output asked for, before any work; the failure or "".
std::string AbrirSalidas(std::initializer_list<Salida*> salidas)
{
    for (Salida* s : salidas) {
        if (!s->ruta.empty()) {
            s->fichero = std::make_unique<OutputFile>();
            if (!s->fichero->open(s->ruta.c_str())) {
                return s->ruta + ": no se puede escribir: " + Causa(errno);
            }
        }
    }
    return "";
}

// The original, kept as the reference; the failure or "".
std::string LeerOriginal(const Argumentos& a, Referencia* ref)
{
    ImagenLeida original;
    try {
        original = LeerImagen(a.original);
    } catch (const std::bad_alloc&) {
        original.error = a.original + ": memoria insuficiente";
    }
    if (!original.error.empty()) {
        return original.error;
    }
    *ref = PrepararReferencia(*original.imagen);
    return "";
}

// The marked image as given, after the original so that only one of them is
// ever held as planes; the failure or "".
std::string LeerMarcada(const Argumentos& a, const Referencia& ref, ImagenLeida* marcada)
{
    *marcada = LeerImagen(a.marcada);
    if (!marcada->error.empty()) {
        return marcada->error;
    }
    const auto tamano = [](int32_t W, int32_t H) { return std::to_string(W) + " x " + std::to_string(H); };
    const std::string t = tamano(Ancho(*marcada->imagen), Alto(*marcada->imagen));
    if (tamano(ref.g.W, ref.g.H) != t) {
        return a.original + " (" + tamano(ref.g.W, ref.g.H) + ") y " + a.marcada + " (" + t +
               ") no tienen el mismo tamaño";
    }
    return "";
}

// The original marked in memory with the mark at strength `alfa`, by the
// embedder's own code: its 24-bit rows, and its planes for the JPEG coder.
ImagenLeida MarcarEnMemoria(const Referencia& ref, double alfa, Filas24* filas)
{
    const int32_t W = ref.g.W, H = ref.g.H;
    const size_t paso = static_cast<size_t>(PasoFila(W));
    *filas = Filas24(paso * static_cast<size_t>(H), 0);
    MarcarConFilas(W, H, ref.pixeles.data(), filas->data(), ref.marca, alfa);
    ImagenLeida marcada;
    marcada.imagen.reset(make_simple_image(W, H, 3));
    if (!marcada.imagen) {
        throw std::bad_alloc();
    }
    for (size_t y = 0; y < static_cast<size_t>(H); ++y) {
        const uint8_t* p = filas->data() + (static_cast<size_t>(H) - 1 - y) * paso;
        for (size_t x = 0; x < static_cast<size_t>(W); ++x) {
            for (int c = 0; c < 3; ++c) {
                marcada.imagen->planes[c].samples[y * static_cast<size_t>(W) + x] = p[3 * x + (2 - c)];
            }
        }
    }
    // As a bitmap file it would take its 54 bytes of headers and its rows.
    marcada.bytesFichero = 54 + static_cast<int64_t>(paso) * H;
    return marcada;
}

// A picture into its output, as a bitmap or as PNG by the name's extension;
// the failure or "".
std::string EscribirDibujo(Salida& s, const Imagen& dibujo)
{
    errno = 0;
    if (!dibujo) {
        return s.ruta + ": no se puede escribir: " + Causa(ENOMEM);
    }
    const bool png = file_type_of(s.ruta.c_str()) == FileType::png;
    const int codigo = png ? write_png(s.fichero->stream(), dibujo.get()) : write_bmp(s.fichero->stream(), dibujo.get());
    if (codigo != 0) {
        return s.ruta + ": no se puede escribir: " + Causa(codigo == -2 ? ENOMEM : errno);
    }
    return "";
}

// `texto` on standard output (or standard error), flushed; the failure or "".
std::string EscribirFlujo(std::FILE* flujo, const std::string& texto, const char* nombre)
{
    errno = 0;
    const bool escrito = std::fwrite(texto.data(), 1, texto.size(), flujo) == texto.size();
    if (std::fflush(flujo) != 0 || !escrito || std::ferror(flujo)) {
        return std::string(nombre) + ": no se puede escribir: " + Causa(errno);
    }
    return "";
}

int Analizar(const Argumentos& a, std::FILE* out, std::FILE* err)
{
    // --csv -: the CSV on standard output, and the summary on standard error.
    const bool csvEnSalida = a.csv == "-";
    Salida csv{csvEnSalida ? "" : a.csv, nullptr}, diferencia{a.diferencia, nullptr}, mapa{a.mapa, nullptr},
        bloques{a.bloques, nullptr};
    std::string error = AbrirSalidas({&csv, &diferencia, &mapa, &bloques});
    Referencia ref;
    if (error.empty()) {
        error = LeerOriginal(a, &ref);
    }
    if (!error.empty()) {
        return Fallar(err, error);
    }
    if (bloques.fichero) {
        const std::string cabecera = CabeceraBloques(ref.g);
        std::fwrite(cabecera.data(), 1, cabecera.size(), bloques.fichero->stream());
    }
    // The mark is read now for its checks, and again once the coding is done:
    // 11 MB at 2048 x 2048 that the JPEG 2000 codings need not share with.
    // Marking in memory (--alfa) needs it all along.
    MarcaLeida marca = LeerMarca(a.marca, ref.g.R);
    if (!marca.error.empty()) {
        return Fallar(err, marca.error);
    }
    const bool enMemoria = !a.alfas.empty();
    if (enMemoria) {
        ref.marca = std::move(marca.filas);
    }
    marca = {};
    // OpenCV on the calling thread only: the copies already share out the
    // two cores, and its sums then come out the same on every machine.
    cv::setNumThreads(0);
    const Registro registro(ref.pixeles.data(), ref.g.W, ref.g.H);

    // Each picture goes into its output as soon as it can be drawn (the
    // difference once the planes are gone, the map at the end) and is freed at
    // once; a failure to write one is told after the attacks' own.
    Contexto c{a.original, a.marcada, a.marca, ref.g.W, ref.g.H, a.inversa, a.directa, a.umbralZ, a.azar,
               a.diferencia, a.mapa, 1};
    std::string errorDibujos;
    // One strength: the marked file as given; with --alfa, each in turn.
    std::vector<std::pair<double, std::string>> fuerzas = a.alfas;
    if (fuerzas.empty()) {
        fuerzas.emplace_back(kAlfa, "");
    }
    Progreso progreso;
    progreso.total = fuerzas.size() * (1 + a.ataques.size());
    std::vector<Fila> filas;
    std::vector<EstadoBloque> estados;
    for (size_t n = 0; n < fuerzas.size(); ++n) {
        ImagenLeida marcada;
        Filas24 pixeles;
        if (enMemoria) {
            marcada = MarcarEnMemoria(ref, fuerzas[n].first, &pixeles);
        } else {
            error = LeerMarcada(a, ref, &marcada);
            if (!error.empty()) {
                return Fallar(err, error);
            }
            pixeles = PixelesDib(*marcada.imagen);
        }
        Reparto reparto(a, ref, registro, *marcada.imagen, std::move(pixeles), marcada.bytesFichero,
                        fuerzas[n].second, &progreso, err);
        if (bloques.fichero) {
            reparto.EscribirBloques(bloques.fichero->stream());
        }
        bool seguir = reparto.Jpeg();
        marcada.imagen.reset();
        if (seguir && n == 0 && diferencia.fichero) {
            errorDibujos = EscribirDibujo(diferencia,
                                          DibujoDiferencia(ref, reparto.PixelesMarcada().data(), &c.factorDiferencia));
        }
        seguir = seguir && reparto.Jp2();
        if (seguir && !enMemoria) {
            marca = LeerMarca(a.marca, ref.g.R);
            if (!marca.error.empty()) {
                return Fallar(err, marca.error);
            }
            ref.marca = std::move(marca.filas);
        }
        if (seguir) {
            reparto.Copias();
        }
        error = reparto.Error();
        if (!error.empty()) {
            return Fallar(err, error);
        }
        std::vector<Fila> estas = reparto.Filas();
        filas.insert(filas.end(), estas.begin(), estas.end());
        if (n == 0) {
            estados = reparto.Estados();
        }
    }
    if (mapa.fichero && errorDibujos.empty()) {
        errorDibujos = EscribirDibujo(mapa, DibujoMapa(ref, estados));
    }
    if (csv.fichero) {
        const std::string texto = TextoCsv(filas, c);
        std::fwrite(texto.data(), 1, texto.size(), csv.fichero->stream());
    }
    // Standard output before the files are put in place: a failed write there
    // (a full disk, a closed pipe) replaces no file either.
    error = errorDibujos;
    if (error.empty()) {
        error = EscribirFlujo(out, csvEnSalida ? TextoCsv(filas, c) : TextoResumen(filas, c), "salida estándar");
    }
    for (Salida* s : {&csv, &diferencia, &mapa, &bloques}) {
        if (error.empty() && s->fichero && !s->fichero->commit()) {
            error = s->ruta + ": no se puede escribir: " + Causa(errno);
        }
    }
    if (!error.empty()) {
        return Fallar(err, error);
    }
    if (csvEnSalida) {
        EscribirFlujo(err, TextoResumen(filas, c), "salida de error");
    }
    return kSalidaHecho;
}

}  // namespace

std::string AnalizarEnMemoria(const Argumentos& a, const Referencia& ref, const Registro& registro, double alfa,
                              const std::string& alfaTexto, bool dosHilos, std::FILE* err, std::vector<Fila>* filas)
{
    Filas24 pixeles;
    ImagenLeida marcada = MarcarEnMemoria(ref, alfa, &pixeles);
    Progreso progreso;
    progreso.total = 1 + a.ataques.size();
    Reparto reparto(a, ref, registro, *marcada.imagen, std::move(pixeles), marcada.bytesFichero, alfaTexto,
                    &progreso, err);
    if (!dosHilos) {
        reparto.UnHilo();
    }
    bool seguir = reparto.Jpeg();
    marcada.imagen.reset();
    seguir = seguir && reparto.Jp2();
    if (seguir) {
        reparto.Copias();
    }
    const std::string error = reparto.Error();
    if (error.empty()) {
        *filas = reparto.Filas();
    }
    return error;
}

int EjecutarAnaliza(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    Argumentos a = LeerArgumentos(argc, argv);
    if (a.error.empty() && !a.ayuda) {
        a.error = ChoqueDeFicheros(a);
    }
    if (!a.error.empty()) {
        std::fprintf(err, "analiza: %s\n\n%s", a.error.c_str(), kUsoAnaliza);
        return kSalidaUso;
    }
    if (a.ayuda) {
        const std::string error = EscribirFlujo(out, kUsoAnaliza, "salida estándar");
        return error.empty() ? kSalidaHecho : Fallar(err, error);
    }
    try {
        if (!a.lote.empty()) {
            return EjecutarLote(a, out, err);
        }
        if (a.unir) {
            return EjecutarUnir(a, out, err);
        }
        return Analizar(a, out, err);
    } catch (const std::bad_alloc&) {
        return Fallar(err, "memoria insuficiente");
    }
}
