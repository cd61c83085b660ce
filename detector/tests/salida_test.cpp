// Output sets of the real desmarca and marca when a rename fails in the middle
// of putting them in place, and the order in which their data reaches the disk
// (a library loaded with LD_PRELOAD makes the rename fail and notes the calls).
#include "Ayuda.h"
#include "Referencia.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSalidasDesmarca = {"res.txt",      "bloque0e.txt", "bloque1e.txt", "bloque2e.txt",
                                                   "bloque3e.txt", "zig0e.txt",    "zig1e.txt",    "mbloquee.txt"};
const std::vector<std::string> kSalidasMarca = {"mtotal.txt",   "bloque0i.txt", "bloque1i.txt", "bloque2i.txt",
                                                "bloque3i.txt", "zig0i.txt",    "zig1i.txt",    "mbloquei.txt",
                                                "param.txt",    "out.bmp"};

std::vector<std::string> ConLaBiblioteca(const std::vector<std::string>& variables)
{
    std::vector<std::string> entorno = {std::string("LD_PRELOAD=") + FALLOS_ES,
                                        // Sanitized builds load their runtime first otherwise.
                                        "ASAN_OPTIONS=verify_asan_link_order=0"};
    entorno.insert(entorno.end(), variables.begin(), variables.end());
    return entorno;
}

std::map<std::string, std::string> Contenidos()
{
    std::map<std::string, std::string> c;
    for (const std::string& n : FicherosEn(".")) {
        c[n] = LeerFichero(n);
    }
    return c;
}

// The inputs of each program in the working folder, and the program's arguments.
std::vector<std::string> PrepararDesmarca()
{
    EscribirEntradasDesmarca();
    return {"imagOriginal.bmp"};
}

std::vector<std::string> PrepararMarca()
{
    EscribirFichero("foto.bmp", BytesBmp(24, 16, PixelesAzar(24, 16, 9)));
    return {"--semilla", "3", "foto.bmp"};
}

struct Programa {
    const char* nombre;
    const char* ejecutable;
    std::vector<std::string> (*preparar)();
    const std::vector<std::string>* salidas;
};

const Programa kDesmarca{"desmarca", DESMARCA_EXE, PrepararDesmarca, &kSalidasDesmarca};
const Programa kMarca{"marca", MARCA_EXE, PrepararMarca, &kSalidasMarca};

struct CasoFallo {
    const Programa* programa;
    const char* variable;  // for the library: which call fails
    const char* falla;     // the output it fails for
    const char* causa;
};

void PrintTo(const CasoFallo& c, std::ostream* os)
{
    *os << c.programa->nombre << " " << c.variable << " " << c.falla;
}

class FalloAlEscribir : public testing::TestWithParam<CasoFallo> {};

// An earlier run's set (all but its last file) stays exactly as it was: files
// already renamed are taken back, the older ones restored, the one that had no
// predecessor removed, and no hidden file is left. The message gives the cause of
// the very call that failed, even when other calls came between it and the end
// of the run.
TEST_P(FalloAlEscribir, DejaElConjuntoAnterior)
{
    const CasoFallo& c = GetParam();
    CarpetaDeTrabajo carpeta;
    const std::vector<std::string> argumentos = c.programa->preparar();
    const std::vector<std::string>& salidas = *c.programa->salidas;
    for (size_t i = 0; i + 1 < salidas.size(); ++i) {
        EscribirFichero(salidas[i], "de la ejecucion anterior: " + salidas[i]);
    }
    const auto antes = Contenidos();

    const Resultado r = Ejecutar(c.programa->ejecutable, argumentos,
                                 ConLaBiblioteca({std::string(c.variable) + "=" + c.falla}));
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.err, std::string(c.programa->nombre) + ": no se puede escribir " + c.falla + ": " + c.causa + "\n");
    EXPECT_EQ(Contenidos(), antes);
}

constexpr char kRename[] = "QVE_FALLA_RENAME";
constexpr char kEscritura[] = "QVE_FALLA_ESCRITURA";
constexpr char kEio[] = "Input/output error";
constexpr char kLleno[] = "No space left on device";

// Renames failing first, halfway and last in the set; writes failing for
// mtotal.txt (written while the marking runs, before the other files are opened),
// out.bmp (last) and res.txt (first of the detection's set).
INSTANTIATE_TEST_SUITE_P(Casos, FalloAlEscribir,
                         testing::Values(CasoFallo{&kDesmarca, kRename, "res.txt", kEio},
                                         CasoFallo{&kDesmarca, kRename, "zig0e.txt", kEio},
                                         CasoFallo{&kDesmarca, kRename, "mbloquee.txt", kEio},
                                         CasoFallo{&kMarca, kRename, "zig1i.txt", kEio},
                                         CasoFallo{&kMarca, kRename, "out.bmp", kEio},
                                         CasoFallo{&kMarca, kEscritura, "mtotal.txt", kLleno},
                                         CasoFallo{&kMarca, kEscritura, "out.bmp", kLleno},
                                         CasoFallo{&kDesmarca, kEscritura, "res.txt", kLleno}),
                         [](const testing::TestParamInfo<CasoFallo>& info) {
                             std::string n = std::string(info.param.programa->nombre) + "_" +
                                             (info.param.variable == kRename ? "rename_" : "escritura_") +
                                             info.param.falla;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

void PrintTo(const Programa* p, std::ostream* os)
{
    *os << p->nombre;
}

class OrdenEnDisco : public testing::TestWithParam<const Programa*> {};

// Every new file is written to disk (fsync) before any rename, the folder's
// entries too, and the folder again after the renames.
TEST_P(OrdenEnDisco, DatosAntesQueNombres)
{
    const Programa& p = *GetParam();
    CarpetaDeTrabajo carpeta;
    const std::vector<std::string> argumentos = p.preparar();
    EscribirFichero("res.txt", "de la ejecucion anterior");
    const std::string registro = fs::absolute("registro.txt");
    const Resultado r = Ejecutar(p.ejecutable, argumentos, ConLaBiblioteca({"QVE_REGISTRO=" + registro}));
    ASSERT_EQ(r.estado, 0) << r.err;
    const std::string lineas = LeerFichero(registro);

    const std::string aqui = fs::canonical(".").string();
    std::vector<std::string> sincronizados;
    std::vector<std::string> renombrados;  // the final names
    size_t carpetaAntes = 0, carpetaDespues = 0;
    std::istringstream texto(lineas);
    for (std::string linea; std::getline(texto, linea);) {
        std::istringstream partes(linea);
        std::string llamada, primero, segundo;
        partes >> llamada >> primero >> segundo;
        if (llamada == "fsync" && primero == aqui) {
            (renombrados.empty() ? carpetaAntes : carpetaDespues)++;
        } else if (llamada == "fsync") {
            EXPECT_TRUE(renombrados.empty()) << "fsync of " << primero << " after a rename";
            EXPECT_EQ(carpetaAntes, 0u) << "fsync of " << primero << " after the folder's";
            sincronizados.push_back(fs::path(primero).filename().string());
        } else if (llamada == "rename" && fs::path(primero).filename().string()[0] == '.' &&
                   fs::path(primero).extension() == ".tmp") {
            EXPECT_NE(std::find(sincronizados.begin(), sincronizados.end(), fs::path(primero).filename().string()),
                      sincronizados.end())
                << primero << " renamed before it was on disk";
            renombrados.push_back(segundo);
        }
    }
    std::vector<std::string> esperados = *p.salidas;
    std::sort(esperados.begin(), esperados.end());
    std::sort(renombrados.begin(), renombrados.end());
    EXPECT_EQ(renombrados, esperados);
    EXPECT_GE(carpetaAntes, 1u);
    EXPECT_GE(carpetaDespues, 1u);
}

INSTANTIATE_TEST_SUITE_P(Programas, OrdenEnDisco, testing::Values(&kDesmarca, &kMarca),
                         [](const testing::TestParamInfo<const Programa*>& info) { return info.param->nombre; });

}  // namespace
