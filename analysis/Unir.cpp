/*
 * Checks that the files given are exactly the parts of one run, interleaves their blocks into one
 * CSV and summarises the result. The checks on names, options and part numbers all come before the
 * output is opened, so a wrong command line writes nothing. The merge then advances one reader per
 * picture, holding a single block in memory, and commits only after every reader has reached its
 * end. Resumir reads the committed file back.
 */
#include "Unir.h"

#include "Analiza.h"
#include "Ataques.h"
#include "LoteCsv.h"
#include "Resumen.h"
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two existing names are compared as files, which sees through links. Otherwise the paths are
// compared, made absolute first because weakly_canonical can leave a relative path relative when
// its beginning does not exist.
bool MismoFichero(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec);
    }
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

// For files that do not form one run's parts; Fallar is for parts or outputs that cannot be read,
// completed or written.
int Uso(std::FILE* err, const std::string& linea)
{
    std::fprintf(err, "analiza: --unir: %s\n", linea.c_str());
    return kSalidaUso;
}

int Fallar(std::FILE* err, const std::string& linea)
{
    EscribirLinea(err, "analiza: --unir: " + linea);
    return kSalidaFallo;
}

std::string Parte(int p, int n) { return std::to_string(p) + "/" + std::to_string(n); }

}  // namespace

// Needs at least one part, since the first one's options and N are what the others are held to.
int EjecutarUnir(const Argumentos& a, std::FILE* out, std::FILE* err)
{
    // Done before anything is opened, as writing the output over a part would destroy input still
    // to be read.
    for (const std::string& ruta : a.partes) {
        if (MismoFichero(ruta, a.salida) || (!a.resumen.empty() && MismoFichero(ruta, a.resumen))) {
            return Uso(err, ruta + " es una parte y también una salida");
        }
    }
    std::vector<std::unique_ptr<LectorLote>> lectores;
    for (const std::string& ruta : a.partes) {
        lectores.push_back(std::make_unique<LectorLote>());
        if (!lectores.back()->Abrir(ruta)) {
            return Fallar(err, lectores.back()->Error());
        }
    }
    // Exactly the N parts of one run, each once.
    const LectorLote& primero = *lectores.front();
    const int N = primero.DePartes();
    std::vector<int> dueno;  // per part P - 1: the index of its file, or -1
    for (size_t i = 0; i < lectores.size(); ++i) {
        const LectorLote& l = *lectores[i];
        // The first file is tested here too, so N is not 0 when it sizes `dueno` and divides the
        // picture number below.
        if (l.DePartes() == 0) {
            return Uso(err, a.partes[i] + " no es una parte: se escribió sin --parte");
        }
        if (l.Opciones() != primero.Opciones() || l.DePartes() != N) {
            return Uso(err, a.partes[i] + " y " + a.partes.front() +
                                " no son partes de una misma ejecución (otras opciones, otras imágenes u otro número "
                                "de partes)");
        }
        // Takes effect on the first pass only; later the size is already N and the entries stand.
        dueno.resize(static_cast<size_t>(N), -1);
        int& d = dueno[static_cast<size_t>(l.Parte() - 1)];
        if (d >= 0) {
            return Uso(err, "la parte " + Parte(l.Parte(), N) + " está dos veces: " +
                                a.partes[static_cast<size_t>(d)] + " y " + a.partes[i]);
        }
        // The file's position is stored, not the part's, so the files may be named in any order.
        d = static_cast<int>(i);
    }
    std::string faltan;
    // With repeats already refused, no gap here means exactly N files, one per part.
    for (int p = 1; p <= N; ++p) {
        if (dueno[static_cast<size_t>(p - 1)] < 0) {
            faltan += (faltan.empty() ? "" : ", ") + Parte(p, N);
        }
    }
    if (!faltan.empty()) {
        // A comma in the list means more than one part, which chooses the plural.
        return Uso(err, std::string(faltan.find(',') == std::string::npos ? "falta la parte " : "faltan las partes ") +
                            faltan);
    }

    OutputFile salida;
    if (!salida.open(a.salida.c_str())) {
        return Fallar(err, a.salida + ": no se puede escribir: " + std::strerror(errno));
    }
    std::FILE* f = salida.stream();
    // The parts' own part line is not copied: the merged file stands for the whole set.
    const std::string cabecera = primero.Opciones() + "\n" + CabeceraLote() + "\n";
    std::fwrite(cabecera.data(), 1, cabecera.size(), f);
    const size_t M = primero.Total();
    Bloque bloque;
    const auto incompleta = [&](size_t i, const std::string& por) {
        return Fallar(err, a.partes[i] + ": la parte " + Parte(lectores[i]->Parte(), N) + " está incompleta (" + por +
                               "): termínela con --continuar");
    };
    for (size_t I = 1; I <= M; ++I) {
        // Pictures go round the parts in turn: with N = 3, pictures 1 and 4 come from part 1 and
        // picture 5 from part 2. Each reader thus moves forward only, one block per turn.
        const size_t i = static_cast<size_t>(dueno[(I - 1) % static_cast<size_t>(N)]);
        const LectorLote::Resultado r = lectores[i]->Siguiente(&bloque);
        if (r == LectorLote::Resultado::Fin) {
            return incompleta(i, "le falta la imagen " + std::to_string(I) + "/" + std::to_string(M));
        }
        if (r == LectorLote::Resultado::Incompleto) {
            return incompleta(i, lectores[i]->Error());
        }
        // A block missing from the middle of a part shows up here, as the next one carries a later
        // number.
        if (bloque.indice != I) {
            return incompleta(i, "se esperaba la imagen " + std::to_string(I) + " y está la " +
                                     std::to_string(bloque.indice));
        }
        // The block's heading is rebuilt from I, M and the rows read, and must keep the form
        // LectorLote reads, since Resumir parses it again.
        std::string texto = "# imagen " + std::to_string(I) + "/" + std::to_string(M) + ": ";
        if (bloque.omitida) {
            texto += "omitida: " + bloque.causa + "\n";
        } else {
            texto += std::to_string(bloque.filas.size()) + " filas\n";
            for (const std::string& fila : bloque.filas) {
                texto += fila + "\n";
            }
        }
        std::fwrite(texto.data(), 1, texto.size(), f);
    }
    // The loop above stops at M, so anything left over in a part would otherwise go unnoticed; any
    // result but Fin is refused.
    for (size_t i = 0; i < lectores.size(); ++i) {
        if (lectores[i]->Siguiente(&bloque) != LectorLote::Resultado::Fin) {
            return Fallar(err, a.partes[i] + ": tiene más de lo que su parte " + Parte(lectores[i]->Parte(), N) +
                                   " lleva");
        }
    }
    // Must precede Resumir, which opens the file by its name. If the summary then fails, the
    // merged CSV has already been committed.
    if (!salida.commit()) {
        return Fallar(err, a.salida + ": no se puede escribir: " + std::strerror(errno));
    }
    ResumenLote resumen;
    std::string error;
    if (!Resumir(a.salida, &resumen, &error)) {
        return Fallar(err, error);
    }
    // Its status is this run's, so pictures left out still end in failure after a complete merge.
    return EscribirResumen(a.resumen, resumen, out, err);
}
