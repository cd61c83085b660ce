#include "Rutas.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Symbolic links followed before giving up, as the system does (a loop fails
// later, when the output is opened).
constexpr int kEnlaces = 40;

// What a name stands for: an existing file, or the path a new one would take.
struct Identidad {
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    std::string ruta;

    bool operator==(const Identidad& o) const
    {
        return existe == o.existe &&
               (existe ? dispositivo == o.dispositivo && nodo == o.nodo : ruta == o.ruta);
    }
};

Identidad Identificar(const std::string& nombre)
{
    Identidad id;
    fs::path actual = nombre;
    for (int i = 0; i < kEnlaces; ++i) {
        struct stat st;
        if (stat(actual.c_str(), &st) == 0) {
            id.existe = true;
            id.dispositivo = st.st_dev;
            id.nodo = st.st_ino;
            return id;
        }
        struct stat enlace;
        if (lstat(actual.c_str(), &enlace) != 0 || !S_ISLNK(enlace.st_mode)) {
            break;
        }
        // A dangling link: the file at its end is the one that would be written.
        std::vector<char> destino(static_cast<size_t>(PATH_MAX) + 1);
        const ssize_t n = readlink(actual.c_str(), destino.data(), destino.size() - 1);
        if (n <= 0) {
            break;
        }
        const fs::path a(std::string(destino.data(), static_cast<size_t>(n)));
        actual = a.is_absolute() ? a : actual.parent_path() / a;
    }
    // A new file: its folder resolved, and its name.
    const fs::path carpeta = actual.parent_path().empty() ? fs::path(".") : actual.parent_path();
    char* resuelta = realpath(carpeta.c_str(), nullptr);
    id.ruta = (resuelta != nullptr ? fs::path(resuelta) : carpeta.lexically_normal()) / actual.filename();
    std::free(resuelta);
    return id;
}

struct Nombrado {
    std::string como;  // "MARCADA", "--csv"
    std::string ruta;
    Identidad id;
};

}  // namespace

std::string ChoqueDeFicheros(const Argumentos& a)
{
    std::vector<Nombrado> entradas = {
        {"ORIGINAL", a.original, {}}, {"MARCADA", a.marcada, {}}, {"MARCA", a.marca, {}}};
    std::vector<Nombrado> salidas;
    const struct {
        const char* como;
        const std::string* ruta;
    } pedidas[] = {{"--csv", &a.csv}, {"--diferencia", &a.diferencia}, {"--mapa", &a.mapa}, {"--bloques", &a.bloques}};
    for (const auto& p : pedidas) {
        if (!p.ruta->empty() && *p.ruta != "-") {
            salidas.push_back({p.como, *p.ruta, {}});
        }
    }
    if (salidas.empty()) {
        return "";
    }
    for (Nombrado& n : entradas) {
        n.id = Identificar(n.ruta);
    }
    for (size_t i = 0; i < salidas.size(); ++i) {
        Nombrado& s = salidas[i];
        s.id = Identificar(s.ruta);
        for (const Nombrado& e : entradas) {
            if (s.id == e.id) {
                return s.como + " " + s.ruta + " es el mismo fichero que " + e.como + " " + e.ruta +
                       ": no se escribe sobre una entrada";
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (s.id == salidas[j].id) {
                return salidas[j].como + " " + salidas[j].ruta + " y " + s.como + " " + s.ruta +
                       " son el mismo fichero";
            }
        }
    }
    return "";
}
