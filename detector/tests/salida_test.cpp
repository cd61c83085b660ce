// Output sets of the real desmarca and marca when a rename fails in the middle
// of putting them in place, and the order in which their data reaches the disk
// (a library loaded with LD_PRELOAD makes the rename fail and notes the calls).
#include "Ayuda.h"
#include "GenerarMarca.h"
#include "Referencia.h"
#include "Volcados.h"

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
    const std::vector<uint8_t> original = PixelesAzar(24, 16, 5);
    EscribirFichero("imagOriginal.bmp", BytesBmp(24, 16, original));
    EscribirFichero("out.bmp", BytesBmp(24, 16, MarcarReferencia(24, 16, original.data(), original, 8).pixeles));
    std::string marca;
    for (const FilaMarca& f : GenerarMarca(6, 8)) {
        AnadirFilaMarca(marca, f.data());
    }
    EscribirFichero("mtotal.txt", marca);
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
    const char* falla;  // the output whose rename fails
};

void PrintTo(const CasoFallo& c, std::ostream* os)
{
    *os << c.programa->nombre << " " << c.falla;
}

class RenombreFallido : public testing::TestWithParam<CasoFallo> {};

// An earlier run's set (all but its last file) stays exactly as it was: files
// already renamed are taken back, the older ones restored, the one that had no
// predecessor removed, and no hidden file is left.
TEST_P(RenombreFallido, DejaElConjuntoAnterior)
{
    const CasoFallo& c = GetParam();
    CarpetaDeTrabajo carpeta;
    const std::vector<std::string> argumentos = c.programa->preparar();
    const std::vector<std::string>& salidas = *c.programa->salidas;
    for (size_t i = 0; i + 1 < salidas.size(); ++i) {
        EscribirFichero(salidas[i], "de la ejecucion anterior: " + salidas[i]);
    }
    const auto antes = Contenidos();

    const Resultado r =
        Ejecutar(c.programa->ejecutable, argumentos, ConLaBiblioteca({std::string("QVE_FALLA_RENAME=") + c.falla}));
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.err, std::string(c.programa->nombre) + ": no se puede escribir " + c.falla +
                         ": Input/output error\n");
    EXPECT_EQ(Contenidos(), antes);
}

INSTANTIATE_TEST_SUITE_P(Casos, RenombreFallido,
                         testing::Values(CasoFallo{&kDesmarca, "res.txt"}, CasoFallo{&kDesmarca, "zig0e.txt"},
                                         CasoFallo{&kDesmarca, "mbloquee.txt"}, CasoFallo{&kMarca, "zig1i.txt"},
                                         CasoFallo{&kMarca, "out.bmp"}),
                         [](const testing::TestParamInfo<CasoFallo>& info) {
                             std::string n = std::string(info.param.programa->nombre) + "_" + info.param.falla;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

struct CasoEscritura {
    const Programa* programa;
    const char* falla;  // the output whose writes fail
};

void PrintTo(const CasoEscritura& c, std::ostream* os)
{
    *os << c.programa->nombre << " " << c.falla;
}

class EscrituraFallida : public testing::TestWithParam<CasoEscritura> {};

// A write that fails is reported with its own cause, even when other calls come
// between it and the end of the run, and nothing is replaced.
TEST_P(EscrituraFallida, DaSuPropiaCausa)
{
    const CasoEscritura& c = GetParam();
    CarpetaDeTrabajo carpeta;
    const std::vector<std::string> argumentos = c.programa->preparar();
    EscribirFichero(c.falla, "de la ejecucion anterior");
    const auto antes = Contenidos();
    const Resultado r = Ejecutar(c.programa->ejecutable, argumentos,
                                 ConLaBiblioteca({std::string("QVE_FALLA_ESCRITURA=") + c.falla}));
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.err, std::string(c.programa->nombre) + ": no se puede escribir " + c.falla +
                         ": No space left on device\n");
    EXPECT_EQ(Contenidos(), antes);
}

// mtotal.txt is written while the marking runs, before the other files are opened;
// out.bmp last; res.txt first of the detection's set.
INSTANTIATE_TEST_SUITE_P(Casos, EscrituraFallida,
                         testing::Values(CasoEscritura{&kMarca, "mtotal.txt"}, CasoEscritura{&kMarca, "out.bmp"},
                                         CasoEscritura{&kDesmarca, "res.txt"}),
                         [](const testing::TestParamInfo<CasoEscritura>& info) {
                             std::string n = std::string(info.param.programa->nombre) + "_" + info.param.falla;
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
