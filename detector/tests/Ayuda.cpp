/*
 * Supplies what the tests need around the code under test: a temporary working folder, whole-file
 * reading and writing, bitmap bytes built field by field, and child processes. Relative names
 * resolve against the working folder, so a test first creates a CarpetaDeTrabajo and then writes
 * inputs, runs a program and reads its outputs there. Lineas and Numeros split those outputs for
 * comparison.
 */
#include "Ayuda.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

CarpetaDeTrabajo::CarpetaDeTrabajo()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char plantilla[] = "/tmp/detector_test.XXXXXX";
    if (mkdtemp(plantilla) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    ruta_ = plantilla;
    anterior_ = std::filesystem::current_path().string();
    std::filesystem::current_path(ruta_);
}

CarpetaDeTrabajo::~CarpetaDeTrabajo()
{
    // The old folder is restored first, so the process is not left standing in a folder that is
    // about to be deleted.
    std::filesystem::current_path(anterior_);
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(ruta_, ec);
}

bool Existe(const std::string& nombre) { return std::filesystem::exists(nombre); }

std::string LeerFichero(const std::string& nombre)
{
    std::ifstream f(nombre, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void EscribirFichero(const std::string& nombre, std::string_view contenido)
{
    std::ofstream f(nombre, std::ios::binary | std::ios::trunc);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

std::vector<std::string> FicherosEn(const std::string& carpeta)
{
    std::vector<std::string> nombres;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
        nombres.push_back(e.path().filename().string());
    }
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

// Bytes of a 24-bit row rounded up to a multiple of four: W = 13 needs 39 bytes and gives 343 / 32
// = 10 words, so 40.
size_t Paso(int32_t W) { return ((static_cast<size_t>(W) * 24 + 31) / 32) * 4; }

std::string BytesBmp(int32_t W, int32_t H, const std::vector<uint8_t>& pixeles, const OpcionesBmp& o)
{
    std::string b;
    // Writes the low byte first, the order bitmap files use, whatever the byte order of the
    // machine.
    auto p16 = [&b](uint32_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    auto p32 = [&](uint32_t v) {
        p16(v & 0xFFFF);
        p16(v >> 16);
    };
    const uint32_t datos = static_cast<uint32_t>(pixeles.size());
    // With the default options the pixels start at 14 + 40 + 0 = 54. An explicit offBits changes
    // just this field, not where the pixels are really put.
    const uint32_t offBits = o.offBits >= 0 ? static_cast<uint32_t>(o.offBits) : 14 + o.biSize + o.hueco;
    b += "BM";
    p32(14 + o.biSize + o.hueco + datos);
    p32(0);
    p32(offBits);
    p32(o.biSize);
    p32(static_cast<uint32_t>(W));
    p32(static_cast<uint32_t>(H));
    p16(1);
    p16(o.bits);
    p32(0);
    p32(o.biSizeImage >= 0 ? static_cast<uint32_t>(o.biSizeImage) : datos);
    p32(2835);
    p32(2835);
    p32(o.clrUsed);
    p32(0);
    // The fields above already fill 40 header bytes; a larger biSize is padded with zeros. The
    // comparison keeps the unsigned subtraction from wrapping when biSize is below 40.
    b.append(o.biSize > 40 ? o.biSize - 40 : 0, '\0');
    b.append(o.hueco, '\x77');
    b.append(reinterpret_cast<const char*>(pixeles.data()), pixeles.size());
    // The cut comes last and leaves the size fields alone, so they still describe the whole file.
    // min stops a cut longer than the file from wrapping around.
    b.resize(b.size() - std::min(o.recorte, b.size()));
    return b;
}

std::vector<uint8_t> PixelesAzar(int32_t W, int32_t H, uint32_t semilla)
{
    std::mt19937 g(semilla);
    std::vector<uint8_t> p(Paso(W) * static_cast<size_t>(H), 0);
    for (int32_t y = 0; y < H; ++y) {
        // Covers the 3 x W colour bytes and leaves the row padding at zero. The generator is
        // seeded by the caller, so the same arguments give the same pixels.
        for (size_t x = 0; x < 3 * static_cast<size_t>(W); ++x) {
            p[static_cast<size_t>(y) * Paso(W) + x] = static_cast<uint8_t>(g());
        }
    }
    return p;
}

std::vector<uint8_t> PixelesConstantes(int32_t W, int32_t H, uint8_t valor)
{
    std::vector<uint8_t> p(Paso(W) * static_cast<size_t>(H), 0);
    for (int32_t y = 0; y < H; ++y) {
        std::memset(p.data() + static_cast<size_t>(y) * Paso(W), valor, 3 * static_cast<size_t>(W));
    }
    return p;
}

// Forks, points the child's standard error at a temporary file, waits for it and reads that file
// back. A file, unlike a pipe, cannot fill up and block the child while the parent waits.
Resultado Ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                   const std::vector<std::string>& entorno)
{
    char plantilla[] = "/tmp/detector_err.XXXXXX";
    const int fdErr = mkstemp(plantilla);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programa.c_str()));
    for (const std::string& a : argumentos) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nulo = open("/dev/null", O_RDWR);
        dup2(nulo, 0);
        dup2(nulo, 1);
        dup2(fdErr, 2);
        for (const std::string& variable : entorno) {
            // putenv keeps the pointer itself; the strings in entorno outlive the call, and this
            // runs in the child, so the tests' own environment stays unchanged.
            putenv(const_cast<char*>(variable.c_str()));
        }
        execv(programa.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test process.
        _exit(127);
    }
    int estado = 0;
    waitpid(pid, &estado, 0);
    close(fdErr);
    Resultado r;
    r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    r.err = LeerFichero(plantilla);
    unlink(plantilla);
    return r;
}

std::vector<std::string> Lineas(const std::string& texto)
{
    std::vector<std::string> lineas;
    size_t inicio = 0;
    // Each round resumes two characters on, past the CR LF: "a\r\n\r\nb" gives "a", "" and "b",
    // while a final CR LF adds no empty line.
    for (size_t fin; (fin = texto.find("\r\n", inicio)) != std::string::npos; inicio = fin + 2) {
        lineas.push_back(texto.substr(inicio, fin - inicio));
    }
    if (inicio < texto.size()) {
        lineas.push_back(texto.substr(inicio));
    }
    return lineas;
}

std::vector<double> Numeros(const std::string& texto)
{
    std::vector<double> v;
    const char* p = texto.c_str();
    for (;;) {
        char* fin = nullptr;
        const double x = std::strtod(p, &fin);
        // strtod leaves fin at the start when it can read no number, which happens at the end of
        // the text or at the first word; what follows is ignored.
        if (fin == p) {
            break;
        }
        v.push_back(x);
        p = fin;
    }
    return v;
}
