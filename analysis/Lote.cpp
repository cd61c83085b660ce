#include "Lote.h"

#include "Analiza.h"
#include "Entradas.h"
#include "GenerarMarca.h"
#include "Informe.h"
#include "LoteCsv.h"
#include "Registro.h"
#include "Resumen.h"
#include "file_type.h"
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include <opencv2/core.hpp>

namespace fs = std::filesystem;

namespace {

// The smallest side a picture of a set may have: one whole block.
constexpr int32_t kLadoMinimo = 8;
// The own marks' seeds lie below this; the never-inserted marks' from it up.
constexpr uint32_t kInicioNulas = (uint32_t{1} << 31) - (uint32_t{1} << 21);

struct Entrada {
    std::string ruta;    // where it is read
    std::string nombre;  // the imagen column, and what its seed comes from
};

std::string Causa(int codigo) { return std::strerror(codigo != 0 ? codigo : EIO); }

// A name shown in a message: control characters as '?'.
std::string Visible(std::string texto)
{
    for (char& ch : texto) {
        ch = static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f ? '?' : ch;
    }
    return texto;
}

bool EsImagen(const std::string& nombre)
{
    const FileType tipo = file_type_of(nombre.c_str());
    return tipo != FileType::unknown && tipo != FileType::png;
}

// The pictures of ENTRADA; false with `error` when it cannot be read.
bool Listar(const std::string& entrada, std::vector<Entrada>* lista, std::string* error)
{
    std::error_code ec;
    if (fs::is_directory(entrada, ec)) {
        fs::directory_iterator it(entrada, ec), fin;
        for (; !ec && it != fin; it.increment(ec)) {
            const std::string nombre = it->path().filename().string();
            std::error_code ec2;
            if (EsImagen(nombre) && fs::is_regular_file(it->path(), ec2)) {
                lista->push_back({it->path().string(), nombre});
            }
        }
        if (ec) {
            *error = entrada + ": no se puede leer la carpeta: " + ec.message();
            return false;
        }
        std::sort(lista->begin(), lista->end(), [](const Entrada& a, const Entrada& b) { return a.nombre < b.nombre; });
    } else {
        std::ifstream f(entrada);
        if (!f) {
            *error = entrada + ": no se puede leer: " + Causa(errno);
            return false;
        }
        for (std::string linea; std::getline(f, linea);) {
            if (!linea.empty() && linea.back() == '\r') {
                linea.pop_back();
            }
            if (!linea.empty()) {
                lista->push_back({linea, linea});
            }
        }
        if (f.bad()) {
            *error = entrada + ": no se puede leer";
            return false;
        }
    }
    if (lista->empty()) {
        *error = entrada + ": ninguna imagen (.bmp, .jpg, .jp2 o .j2k)";
        return false;
    }
    return true;
}

// Both names are one file: the same inode when both exist, the same path otherwise.
bool MismoFichero(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec);
    }
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

// The workers: QVE_THREADS (1..64) when set, as for the converter's
// threads; otherwise the processors this process may run on.
unsigned Nucleos()
{
    if (const char* pedidos = std::getenv("QVE_THREADS"); pedidos != nullptr) {
        const long n = std::strtol(pedidos, nullptr, 10);
        if (n >= 1 && n <= 64) {
            return static_cast<unsigned>(n);
        }
    }
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// One picture's block of rows, or why it is left out.
struct Hecho {
    bool omitida = false;
    std::string texto;  // the block, line ends included
    std::string causa;  // omitida: "RUTA: cause"
};

// The rows of one mark: a pair's CSV lines (without the header) after imagen and marca.
void AnadirFilas(const std::vector<Fila>& filas, const Contexto& c, const std::string& imagen, const std::string& marca,
                 std::string* texto, size_t* cuantas)
{
    const std::string csv = TextoCsv(filas, c);
    const std::string inicio = imagen + "," + marca + ",";
    for (size_t desde = csv.find('\n') + 1; desde < csv.size();) {
        const size_t fin = csv.find('\n', desde);
        *texto += inicio;
        texto->append(csv, desde, fin + 1 - desde);
        ++*cuantas;
        desde = fin + 1;
    }
}

Hecho Analizar(const Argumentos& a, const Entrada& e, size_t indice, size_t total, bool dosHilos, std::FILE* err)
{
    Hecho h;
    const auto omitir = [&](const std::string& causa) {
        h.omitida = true;
        h.causa = Visible(causa);
        return h;
    };
    if (e.nombre.find_first_of("\r\n") != std::string::npos) {
        return omitir(e.ruta + ": un salto de línea en el nombre");
    }
    try {
        Referencia ref;
        {
            ImagenLeida imagen = LeerImagen(e.ruta);
            if (!imagen.error.empty()) {
                return omitir(imagen.error);
            }
            const int32_t W = Ancho(*imagen.imagen), H = Alto(*imagen.imagen);
            if (W < kLadoMinimo || H < kLadoMinimo) {
                return omitir(e.ruta + ": demasiado pequeña (" + std::to_string(W) + " x " + std::to_string(H) +
                              "; se necesita al menos un bloque de 8 x 8)");
            }
            ref = PrepararReferencia(*imagen.imagen);
        }
        ref.marca = GenerarMarca(ref.g.R, SemillaPropia(e.nombre, a.semillaBase));
        for (int i = 1; i <= a.nulas; ++i) {
            ref.otras.push_back(GenerarMarca(ref.g.R, SemillaNula(i)));
        }
        const Registro registro(ref.pixeles.data(), ref.g.W, ref.g.H);
        Argumentos b = a;
        b.marcada = e.ruta;
        b.progreso = false;
        b.mapa.clear();
        std::vector<Fila> filas;
        for (const auto& [alfa, texto] : a.alfas) {
            std::vector<Fila> estas;
            const std::string error = AnalizarEnMemoria(b, ref, registro, alfa, texto, dosHilos, err, &estas);
            if (!error.empty()) {
                return omitir(error);
            }
            filas.insert(filas.end(), estas.begin(), estas.end());
        }
        Contexto c;
        c.W = ref.g.W;
        c.H = ref.g.H;
        c.inversa = a.inversa;
        c.directa = a.directa;
        c.umbralZ = a.umbralZ;
        c.azar = a.azar;
        const std::string imagen = CampoCsv(e.nombre);
        std::string filasTexto;
        size_t cuantas = 0;
        AnadirFilas(filas, c, imagen, "propia", &filasTexto, &cuantas);
        for (int i = 1; i <= a.nulas; ++i) {
            std::vector<Fila> nula = filas;
            for (Fila& f : nula) {
                for (auto* d : {&f.medidas.inversa, &f.medidas.directa}) {
                    if (*d) {
                        (*d)->D = (*d)->otrasD[static_cast<size_t>(i - 1)];
                    }
                }
            }
            AnadirFilas(nula, c, imagen, "nula_" + std::to_string(i), &filasTexto, &cuantas);
        }
        h.texto = "# imagen " + std::to_string(indice) + "/" + std::to_string(total) + ": " + std::to_string(cuantas) +
                  " filas\n" + filasTexto;
    } catch (const std::bad_alloc&) {
        return omitir(e.ruta + ": memoria insuficiente");
    } catch (const cv::Exception& x) {
        return omitir(e.ruta + ": OpenCV: " + x.msg);
    }
    return h;
}

// Writes all of `texto` at the end of `fd` and to the disk; the failure or "".
std::string Anadir(int fd, const std::string& texto, const std::string& ruta)
{
    for (size_t hecho = 0; hecho < texto.size();) {
        const ssize_t n = write(fd, texto.data() + hecho, texto.size() - hecho);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return ruta + ": no se puede escribir: " + Causa(errno);
        }
        hecho += static_cast<size_t>(n);
    }
    if (fdatasync(fd) != 0) {
        return ruta + ": no se puede escribir: " + Causa(errno);
    }
    return "";
}

// The file holds no more than the start of `cabecera` (a run killed before
// its header was written): it is begun again.
bool EmpiezaCabecera(const std::string& ruta, const std::string& cabecera)
{
    std::ifstream f(ruta, std::ios::binary);
    std::string inicio(cabecera.size() + 1, '\0');
    f.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
    inicio.resize(static_cast<size_t>(f.gcount()));
    return inicio.size() < cabecera.size() && cabecera.compare(0, inicio.size(), inicio) == 0;
}

int Fallar(std::FILE* err, const std::string& linea)
{
    EscribirLinea(err, "analiza: " + linea);
    return kSalidaFallo;
}

}  // namespace

uint32_t SemillaPropia(const std::string& nombre, uint32_t base)
{
    uint32_t h = 2166136261u;
    for (const char ch : nombre) {
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    }
    return static_cast<uint32_t>((uint64_t{h} + base) % kInicioNulas);
}

uint32_t SemillaNula(int i) { return kInicioNulas + static_cast<uint32_t>(i); }

int EjecutarLote(const Argumentos& a, std::FILE* out, std::FILE* err)
{
    if (MismoFichero(a.salida, a.lote) || (!a.resumen.empty() && MismoFichero(a.salida, a.resumen)) ||
        (!a.resumen.empty() && MismoFichero(a.resumen, a.lote))) {
        std::fprintf(err, "analiza: --lote, --salida y --resumen han de ser ficheros distintos\n\n%s", kUsoAnaliza);
        return kSalidaUso;
    }
    std::vector<Entrada> lista;
    std::string error;
    if (!Listar(a.lote, &lista, &error)) {
        return Fallar(err, error);
    }
    std::vector<std::string> nombres;
    for (const Entrada& e : lista) {
        nombres.push_back(e.nombre);
    }
    const std::string opciones = LineaOpciones(a, lista.size(), HashLista(nombres));
    // This part's pictures, by their index in the whole set.
    std::vector<size_t> mias;
    for (size_t i = static_cast<size_t>(a.parte - 1); i < lista.size(); i += static_cast<size_t>(a.dePartes)) {
        mias.push_back(i);
    }

    // What is already complete (--continuar), cut after its last whole picture.
    size_t hechas = 0;
    long long fin = -1;
    const std::string cabecera =
        opciones + "\n" + (a.enPartes ? LineaParte(a.parte, a.dePartes) + "\n" : "") + CabeceraLote() + "\n";
    if (a.continuar && access(a.salida.c_str(), F_OK) == 0 && !EmpiezaCabecera(a.salida, cabecera)) {
        LectorLote previo;
        if (!previo.Abrir(a.salida)) {
            return Fallar(err, previo.Error() + ": no se puede continuar");
        }
        if (previo.Opciones() != opciones || previo.Parte() != (a.enPartes ? a.parte : 0) ||
            previo.DePartes() != (a.enPartes ? a.dePartes : 0)) {
            return Fallar(err, a.salida +
                                   ": es de otra ejecución (otras opciones, otras imágenes u otra parte): no se "
                                   "puede continuar; bórrelo o elija otra --salida");
        }
        Bloque bloque;
        while (hechas < mias.size() && previo.Siguiente(&bloque) == LectorLote::Resultado::Bloque &&
               bloque.indice == mias[hechas] + 1) {
            ++hechas;
        }
        fin = previo.FinCompleto();
    }
    const int fd = open(a.salida.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Fallar(err, a.salida + ": no se puede escribir: " + Causa(errno));
    }
    const bool nueva = fin < 0;
    fin = std::max(fin, 0LL);
    if (ftruncate(fd, fin) != 0 || lseek(fd, fin, SEEK_SET) != fin) {
        error = a.salida + ": no se puede escribir: " + Causa(errno);
    } else if (nueva) {
        error = Anadir(fd, cabecera, a.salida);
    }
    if (!error.empty()) {
        close(fd);
        return Fallar(err, error);
    }

    // The pictures on a pool of workers, one per processor; each picture's
    // rows are written in the set's order by whichever worker completes the
    // next one. A worker takes a picture only within a window of the next to
    // write, so that what waits to be written stays bounded.
    const size_t pendientes = mias.size() - hechas;
    const unsigned nucleos = Nucleos();
    // From here on QVE_THREADS, when set, counts the workers; OpenJPEG codes
    // on each worker's own thread.
    setenv("QVE_THREADS", "1", 1);
    // OpenCV on the worker's own thread too: its sums then come out the same
    // on every machine, so parts run anywhere merge into the single run's CSV.
    cv::setNumThreads(0);
    const size_t trabajadores = std::max<size_t>(1, std::min<size_t>(nucleos, pendientes));
    const size_t ventana = 2 * trabajadores;
    std::mutex m;
    std::condition_variable cambio;
    size_t siguiente = hechas, escritas = hechas;
    std::map<size_t, Hecho> listos;
    bool parar = false;
    const auto trabajar = [&] {
        for (;;) {
            size_t n;
            {
                std::unique_lock<std::mutex> cierre(m);
                cambio.wait(cierre, [&] { return parar || siguiente >= mias.size() || siguiente < escritas + ventana; });
                if (parar || siguiente >= mias.size()) {
                    return;
                }
                n = siguiente++;
            }
            Hecho h = Analizar(a, lista[mias[n]], mias[n] + 1, lista.size(), trabajadores < nucleos, err);
            malloc_trim(0);
            std::lock_guard<std::mutex> cierre(m);
            listos.emplace(n, std::move(h));
            for (auto it = listos.find(escritas); !parar && it != listos.end(); it = listos.find(escritas)) {
                Hecho& listo = it->second;
                std::string texto = listo.texto;
                if (listo.omitida) {
                    EscribirLinea(err, "analiza: " + listo.causa + " (se deja fuera)");
                    texto = "# imagen " + std::to_string(mias[escritas] + 1) + "/" + std::to_string(lista.size()) +
                            ": omitida: " + listo.causa + "\n";
                }
                error = Anadir(fd, texto, a.salida);
                listos.erase(it);
                ++escritas;
                if (!error.empty()) {
                    parar = true;
                } else if (a.progreso) {
                    EscribirLinea(err, "progreso " + std::to_string(escritas) + "/" + std::to_string(mias.size()));
                }
            }
            cambio.notify_all();
        }
    };
    std::vector<std::thread> hilos;
    for (size_t i = 1; i < trabajadores; ++i) {
        hilos.emplace_back(trabajar);
    }
    trabajar();
    for (std::thread& h : hilos) {
        h.join();
    }
    if (close(fd) != 0 && error.empty()) {
        error = a.salida + ": no se puede escribir: " + Causa(errno);
    }
    if (!error.empty()) {
        return Fallar(err, error);
    }

    ResumenLote resumen;
    if (!Resumir(a.salida, &resumen, &error)) {
        return Fallar(err, error);
    }
    return EscribirResumen(a.resumen, resumen, out, err);
}
