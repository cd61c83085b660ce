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
    bool omitida = false;  // the copy cannot be coded within its budget: no row
};

// The pair and the attacks, shared out between two workers. Each attack is
// coded, decoded and analysed by one worker. JPEG 2000 coding takes far more
// time and memory than anything else, so the JPEG 2000 attacks go first and
// one at a time while the other worker does the pair, the JPEG attacks and the
// analyses; once nothing else is left, both code JPEG 2000.
class Reparto {
public:
    Reparto(const Argumentos& a, const Referencia& ref, const PlanarImage& marcada, int64_t bytesMarcada,
            std::FILE* err)
        : a_(a), ref_(ref), marcada_(marcada), err_(err), tareas_(1 + a.ataques.size())
    {
        opciones_ = {a.inversa, a.directa, a.azar};
        opcionesPar_ = opciones_;
        opcionesPar_.inversa = a.inversa || !a.mapa.empty();
        tareas_[0].bytes = bytesMarcada;
        for (size_t i = 0; i < a.ataques.size(); ++i) {
            tareas_[i + 1].ataque = a.ataques[i];
        }
        for (const bool jp2 : {true, false}) {
            for (size_t i = 0; i < tareas_.size(); ++i) {
                if (EsJp2(i) == jp2) {
                    pendientes_.push_back(i);
                }
            }
        }
    }

    // Analyses everything. Returns the first failure, in the order of the attacks, or "".
    std::string Ejecutar()
    {
        const unsigned nucleos = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
        std::vector<std::thread> otros;
        for (unsigned n = 1; n < nucleos; ++n) {
            otros.emplace_back(&Reparto::Trabajar, this);
        }
        Trabajar();
        for (std::thread& h : otros) {
            h.join();
        }
        for (const Tarea& tarea : tareas_) {
            if (!tarea.error.empty()) {
                return Nombre(tarea) + ": " + tarea.error;
            }
        }
        return "";
    }

    std::vector<Fila> Filas() const
    {
        std::vector<Fila> filas;
        for (const Tarea& tarea : tareas_) {
            if (tarea.omitida) {
                continue;
            }
            const Tarea& fuente = tarea.copiaDe >= 0 ? tareas_[static_cast<size_t>(tarea.copiaDe)] : tarea;
            filas.push_back({tarea.ataque, tarea.bytes, fuente.medidas});
        }
        return filas;
    }

    const std::vector<EstadoBloque>& Estados() const { return estados_; }

private:
    // Counts a JPEG 2000 coding in progress until it is done, on every path.
    class Carril {
    public:
        Carril(Reparto& r, bool tomado) : r_(r), tomado_(tomado) {}
        ~Carril() { Soltar(); }
        Carril(const Carril&) = delete;
        Carril& operator=(const Carril&) = delete;
        void Soltar()
        {
            if (tomado_) {
                {
                    std::lock_guard<std::mutex> cierre(r_.m_);
                    --r_.jp2EnCurso_;
                }
                r_.cambio_.notify_all();
                tomado_ = false;
            }
        }

    private:
        Reparto& r_;
        bool tomado_;
    };

    bool EsJp2(size_t i) const { return tareas_[i].ataque.tipo == TipoAtaque::Jp2; }

    // "MARCADA: ataque jp2 100", the attack in a message.
    std::string Nombre(const Tarea& tarea) const
    {
        const Ataque& at = tarea.ataque;
        return a_.marcada + ": ataque " + NombreAtaque(at.tipo) + (at.texto.empty() ? "" : " " + at.texto);
    }

    void Trabajar()
    {
        for (;;) {
            size_t i = 0;
            if (!Tomar(&i)) {
                return;
            }
            try {
                Hacer(i);
            } catch (const std::bad_alloc&) {
                tareas_[i].error = "memoria insuficiente";
            }
            {
                std::lock_guard<std::mutex> cierre(m_);
                ++hechas_;
                parar_ = parar_ || !tareas_[i].error.empty();
                if (a_.progreso) {
                    EscribirLinea(err_, "progreso " + std::to_string(hechas_) + "/" + std::to_string(tareas_.size()));
                }
            }
            cambio_.notify_all();
        }
    }

    // The next task this worker may take: a JPEG 2000 attack when no other is
    // being coded or nothing but JPEG 2000 is left, else the next other task
    // (waiting when there is none); false when there is nothing left to do.
    bool Tomar(size_t* i)
    {
        std::unique_lock<std::mutex> cierre(m_);
        for (;;) {
            if (parar_ || pendientes_.empty()) {
                return false;
            }
            const bool soloJp2 = std::all_of(pendientes_.begin(), pendientes_.end(), [&](size_t k) { return EsJp2(k); });
            const auto libre = std::find_if(pendientes_.begin(), pendientes_.end(),
                                            [&](size_t k) { return !EsJp2(k) || jp2EnCurso_ == 0 || soloJp2; });
            if (libre != pendientes_.end()) {
                *i = *libre;
                pendientes_.erase(libre);
                jp2EnCurso_ += EsJp2(*i) ? 1 : 0;
                return true;
            }
            cambio_.wait(cierre);
        }
    }

    // Budgets large enough for the whole quantised stream give the very same
    // bytes: such a copy is decoded and analysed once. True when attack i's bytes
    // are those of an earlier JPEG 2000 attack (and i now shares its figures).
    bool Repetida(size_t i, const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> cierre(m_);
        for (const auto& [j, otros] : codificados_) {
            if (otros == bytes) {
                tareas_[i].copiaDe = static_cast<int>(j);
                return true;
            }
        }
        codificados_.emplace_back(i, bytes);
        return false;
    }

    void Hacer(size_t i)
    {
        Tarea& tarea = tareas_[i];
        Carril carril(*this, EsJp2(i));
        if (i == 0) {
            tarea.medidas = AnalizarCopia(ref_, PixelesDib(marcada_).data(), opcionesPar_, &estados_);
            return;
        }
        Codificado codificado = Codificar(marcada_, tarea.ataque);
        if (codificado.noCabe) {
            // One copy that cannot be made is no reason to lose the others.
            tarea.omitida = true;
            EscribirLinea(err_, "analiza: " + Nombre(tarea) + " omitido: " + codificado.error);
            return;
        }
        if (!codificado.error.empty()) {
            tarea.error = codificado.error;
            return;
        }
        tarea.bytes = static_cast<int64_t>(codificado.bytes.size());
        if (EsJp2(i) && Repetida(i, codificado.bytes)) {
            return;
        }
        Decodificado copia = Decodificar(codificado.bytes, tarea.ataque);
        codificado.bytes = {};
        carril.Soltar();
        if (!copia.error.empty()) {
            tarea.error = copia.error;
            return;
        }
        if (Ancho(*copia.imagen) != ref_.g.W || Alto(*copia.imagen) != ref_.g.H) {
            tarea.error = "la copia atacada no tiene el tamaño de la marcada";
            return;
        }
        // The copy's pixels in the detector's form take a quarter of its planes.
        const std::vector<uint8_t> pixeles = PixelesDib(*copia.imagen);
        copia.imagen.reset();
        tarea.medidas = AnalizarCopia(ref_, pixeles.data(), opciones_);
    }

    const Argumentos& a_;
    const Referencia& ref_;
    const PlanarImage& marcada_;
    std::FILE* err_;
    OpcionesAnalisis opciones_;     // for the attacks
    OpcionesAnalisis opcionesPar_;  // for the pair: the inverse transform too when the map is asked for
    std::vector<Tarea> tareas_;
    std::vector<EstadoBloque> estados_;  // of the pair's blocks, for the map

    std::mutex m_;
    std::condition_variable cambio_;
    std::vector<size_t> pendientes_;  // in the order they are taken
    int jp2EnCurso_ = 0;
    bool parar_ = false;
    size_t hechas_ = 0;
    // The coded bytes of the JPEG 2000 attacks to be decoded, so far.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> codificados_;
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

// The two images, read at the same time; the failure or "".
std::string LeerImagenes(const Argumentos& a, ImagenLeida* original, ImagenLeida* marcada)
{
    std::thread lector([&] {
        try {
            *original = LeerImagen(a.original);
        } catch (const std::bad_alloc&) {
            original->error = a.original + ": memoria insuficiente";
        }
    });
    *marcada = LeerImagen(a.marcada);
    lector.join();
    for (const ImagenLeida* l : {original, marcada}) {
        if (!l->error.empty()) {
            return l->error;
        }
    }
    const auto tamano = [](const PlanarImage& i) { return std::to_string(Ancho(i)) + " x " + std::to_string(Alto(i)); };
    if (tamano(*original->imagen) != tamano(*marcada->imagen)) {
        return a.original + " (" + tamano(*original->imagen) + ") y " + a.marcada + " (" + tamano(*marcada->imagen) +
               ") no tienen el mismo tamaño";
    }
    return "";
}

// A picture into its output; the failure or "".
std::string EscribirDibujo(Salida& s, const Imagen& dibujo)
{
    errno = 0;
    if (!dibujo || write_bmp(s.fichero->stream(), dibujo.get()) != 0) {
        return s.ruta + ": no se puede escribir: " + Causa(dibujo ? errno : ENOMEM);
    }
    return "";
}

int Analizar(const Argumentos& a, std::FILE* out, std::FILE* err)
{
    Salida csv{a.csv, nullptr}, diferencia{a.diferencia, nullptr}, mapa{a.mapa, nullptr};
    std::string error = AbrirSalidas({&csv, &diferencia, &mapa});
    ImagenLeida original, marcada;
    if (error.empty()) {
        error = LeerImagenes(a, &original, &marcada);
    }
    if (!error.empty()) {
        return Fallar(err, error);
    }
    const int32_t W = Ancho(*original.imagen), H = Alto(*original.imagen);
    MarcaLeida marca = LeerMarca(a.marca, CalcularGeometria(W, H).R);
    if (!marca.error.empty()) {
        return Fallar(err, marca.error);
    }
    const OpcionesAnalisis opcionesRef{a.inversa || !a.mapa.empty(), a.directa, a.azar};
    const Referencia ref = PrepararReferencia(*original.imagen, std::move(marca.filas), opcionesRef);
    original.imagen.reset();

    Reparto reparto(a, ref, *marcada.imagen, marcada.bytesFichero, err);
    error = reparto.Ejecutar();
    if (!error.empty()) {
        return Fallar(err, error);
    }
    const std::vector<Fila> filas = reparto.Filas();
    Contexto c{a.original, a.marcada, a.marca, W, H, a.inversa, a.directa, a.umbralZ, a.azar, a.diferencia, a.mapa, 1};
    if (csv.fichero) {
        const std::string texto = TextoCsv(filas, c);
        std::fwrite(texto.data(), 1, texto.size(), csv.fichero->stream());
    }
    if (diferencia.fichero) {
        error = EscribirDibujo(diferencia, DibujoDiferencia(ref, *marcada.imagen, &c.factorDiferencia));
    }
    if (mapa.fichero && error.empty()) {
        error = EscribirDibujo(mapa, DibujoMapa(ref, reparto.Estados()));
    }
    for (Salida* s : {&csv, &diferencia, &mapa}) {
        if (error.empty() && s->fichero && !s->fichero->commit()) {
            error = s->ruta + ": no se puede escribir: " + Causa(errno);
        }
    }
    if (!error.empty()) {
        return Fallar(err, error);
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
