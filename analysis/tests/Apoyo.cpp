/*
 * Runs real executables in a throwaway folder and turns the files they leave into values the tests
 * can compare. A test makes a Carpeta, fills it with Escribir or EscribirImagen, and passes it to
 * Ejecutar, which waits for the child and collects its status and captured text. The readers build
 * on each other: Leer gives raw bytes, Lineas cuts them into lines, and LeerCsv and LeerRes pick
 * fields out of those lines. The Carpeta must outlive each read, since its destructor deletes the
 * files.
 */
#include "Apoyo.h"

#include "bmp.h"
#include "jpeg_codec.h"
#include "simple_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

// A const at namespace scope is normally local to its file; the extern declaration in the header
// is what lets the tests link to these.
const std::string kAnaliza = ANALIZA_EXE;
const std::string kDesmarca = DESMARCA_EXE;
const std::string kMarca = MARCA_EXE;
const std::string kConvertir = CONVERTIR_EXE;

Carpeta::Carpeta()
{
    // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
    // name afterwards.
    std::string plantilla = (fs::temp_directory_path() / "analiza_test.XXXXXX").string();
    if (mkdtemp(plantilla.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    base_ = plantilla;
    // Programs run one level below the base, so the capture files Ejecutar puts in the base never
    // show up in Nombres().
    trabajo_ = base_ / "trabajo";
    fs::create_directory(trabajo_);
}

Carpeta::~Carpeta()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(base_, ec);
}

std::vector<std::string> Carpeta::Nombres() const
{
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(trabajo_)) {
        nombres.push_back(e.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets two listings be compared with ==.
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

Ejecucion Ejecutar(const Carpeta& carpeta, const std::string& programa, const std::vector<std::string>& argumentos,
                   const std::vector<std::string>& entorno, const std::string& otraSalida)
{
    // Output goes to files, not pipes, so a child that writes a lot cannot block while the parent
    // sits in waitpid.
    const fs::path salida = carpeta.Ruta().parent_path() / "salida";
    const fs::path error = carpeta.Ruta().parent_path() / "error";
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    if (otraSalida.empty()) {
        posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        // Without O_CREAT or O_TRUNC the target must already exist, as a device such as /dev/full
        // does.
        posix_spawn_file_actions_addopen(&acciones, 1, otraSalida.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&acciones, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: a relative otraSalida is resolved in the test's own
    // directory, while a relative programa would be looked up in the folder.
    posix_spawn_file_actions_addchdir_np(&acciones, carpeta.Ruta().c_str());

    std::vector<std::string> palabras{programa};
    palabras.insert(palabras.end(), argumentos.begin(), argumentos.end());
    // argv and envp only point into palabras and variables, so those vectors must be complete
    // before the pointers are taken and must live until the spawn.
    std::vector<char*> argv;
    for (std::string& p : palabras) {
        argv.push_back(p.data());
    }
    argv.push_back(nullptr);
    // The extra variables go ahead of the inherited ones: with a duplicate name, glibc's getenv
    // returns the first match.
    std::vector<std::string> variables = entorno;
    for (char** e = environ; *e != nullptr; ++e) {
        variables.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);

    pid_t hijo = 0;
    const int fallo = posix_spawn(&hijo, programa.c_str(), &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (fallo != 0) {
        throw std::runtime_error("posix_spawn " + programa);
    }
    int estado = 0;
    waitpid(hijo, &estado, 0);
    Ejecucion r;
    r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    r.salida = otraSalida.empty() ? Leer(salida.string()) : std::string();
    r.error = Leer(error.string());
    return r;
}

std::string Leer(const std::string& ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields "", the same as an empty one.
    s << f.rdbuf();
    return s.str();
}

void Escribir(const std::string& ruta, const std::string& bytes)
{
    std::ofstream(ruta, std::ios::binary) << bytes;
}

std::vector<std::string> Lineas(const std::string& texto)
{
    std::vector<std::string> lineas;
    std::istringstream s(texto);
    for (std::string l; std::getline(s, l);) {
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        lineas.push_back(l);
    }
    return lineas;
}

namespace {

std::vector<std::string> Campos(const std::string& linea)
{
    std::vector<std::string> campos;
    std::istringstream s(linea);
    for (std::string c; std::getline(s, c, ',');) {
        campos.push_back(c);
    }
    // getline reports no empty field after a final comma: "a,b," would give two fields, and this
    // adds the third.
    if (!linea.empty() && linea.back() == ',') {
        campos.emplace_back();
    }
    return campos;
}

}  // namespace

std::map<std::string, std::string> Tabla::Fila(const std::string& ataque, const std::string& parametro,
                                              const std::string& transformada) const
{
    for (const auto& f : filas) {
        if (f.at("ataque") == ataque && f.at("parametro") == parametro && f.at("transformada") == transformada) {
            return f;
        }
    }
    // ADD_FAILURE does not stop the test; the empty map returned makes a later at() throw.
    ADD_FAILURE() << "no CSV row " << ataque << "," << parametro << "," << transformada;
    return {};
}

Tabla LeerCsv(const std::string& ruta, const std::string& registro)
{
    Tabla t;
    const std::vector<std::string> lineas = Lineas(Leer(ruta));
    if (lineas.empty()) {
        return t;
    }
    t.cabecera = lineas[0];
    const std::vector<std::string> columnas = Campos(lineas[0]);
    for (size_t i = 1; i < lineas.size(); ++i) {
        const std::vector<std::string> campos = Campos(lineas[i]);
        EXPECT_EQ(campos.size(), columnas.size()) << lineas[i];
        std::map<std::string, std::string> fila;
        for (size_t c = 0; c < columnas.size() && c < campos.size(); ++c) {
            fila[columnas[c]] = campos[c];
        }
        // Without a "registro" column the lookup yields "", so a row is kept only when no filter
        // was asked for.
        if (registro.empty() || fila["registro"] == registro) {
            t.filas.push_back(fila);
        }
    }
    return t;
}

std::string Foto(const std::string& nombre)
{
    const fs::path ruta = fs::path(QVE_CORPUS_DIR) / "photos" / nombre;
    return std::string(QVE_CORPUS_DIR).empty() || !fs::exists(ruta) ? std::string() : ruta.string();
}

void EscribirImagen(const std::string& ruta, int32_t W, int32_t H, int planos, Muestras f)
{
    PlanarImage* imagen = make_simple_image(W, H, planos);
    // A fatal assertion here returns from this function only; the calling test carries on.
    ASSERT_NE(imagen, nullptr);
    for (int p = 0; p < planos; ++p) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                imagen->planes[p].samples[y * W + x] = f(p, x, y);
            }
        }
    }
    std::FILE* fichero = std::fopen(ruta.c_str(), "wb");
    ASSERT_NE(fichero, nullptr);
    const bool jpeg = fs::path(ruta).extension() == ".jpg";
    EXPECT_EQ(jpeg ? write_jpeg(fichero, imagen, 95) : write_bmp(fichero, imagen), 0);
    std::fclose(fichero);
    free_image(imagen);
}

Res LeerRes(const std::string& ruta)
{
    Res r;
    const std::vector<std::string> lineas = Lineas(Leer(ruta));
    // Takes what follows the colon and one space: "x: 12.5" gives "12.5".
    const auto numero = [](const std::string& l) { return l.substr(l.find(':') + 2); };
    // A shorter or absent file leaves D and R at -1.
    if (lineas.size() >= 9) {
        r.D = std::stol(numero(lineas[1]));
        r.R = std::stol(numero(lineas[6]));
        r.porcentaje = numero(lineas[8]);
        while (!r.porcentaje.empty() && r.porcentaje.back() == ' ') {
            r.porcentaje.pop_back();
        }
    }
    return r;
}
