// The real desmarca on real files in a temporary working folder.
#include "Ayuda.h"
#include "GenerarMarca.h"
#include "Referencia.h"
#include "Volcados.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a successful run adds to the folder. The order here does not matter, because the list is
// merged with the input names and sorted before use.
const std::vector<std::string> kSalidas = {"res.txt",      "bloque0e.txt", "bloque1e.txt", "bloque2e.txt",
                                           "bloque3e.txt", "zig0e.txt",    "zig1e.txt",    "mbloquee.txt"};

// Takes a snapshot of the working folder as name and content, so that one map comparison finds
// files added, removed or changed.
std::map<std::string, std::string> Contenidos()
{
    std::map<std::string, std::string> c;
    for (const std::string& n : FicherosEn(".")) {
        // A folder has no content to read, so it gets a fixed marker; one case below puts a folder
        // where res.txt should go.
        c[n] = std::filesystem::is_directory(n) ? "<carpeta>" : LeerFichero(n);
    }
    return c;
}

TEST(Desmarca, DetectsWritesItsFilesAndLeavesTheInputsAlone)
{
    CarpetaDeTrabajo carpeta;
    EscribirEntradasDesmarca();
    // Must be taken after the inputs are written and before the program runs, since it serves both
    // as the reference content and as the list of input names.
    const auto antes = Contenidos();
    const Resultado r = Ejecutar(DESMARCA_EXE, {"imagOriginal.bmp"});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.err, "");
    for (const auto& [nombre, contenido] : antes) {
        EXPECT_EQ(LeerFichero(nombre), contenido) << nombre;
    }
    std::vector<std::string> esperados = kSalidas;
    for (const auto& [nombre, contenido] : antes) {
        esperados.push_back(nombre);
    }
    // Vectors compare element by element, so the merged names must be in the same order as the
    // listing.
    std::sort(esperados.begin(), esperados.end());
    // An exact match also rules out a derror.txt or a temporary file left after success.
    EXPECT_EQ(FicherosEn("."), esperados);
    const std::vector<std::string> res = Lineas(LeerFichero("res.txt"));
    ASSERT_EQ(res.size(), 9u);
    // The inputs are 24x16, which gives 3 x 2 = 6 blocks of 8x8.
    EXPECT_EQ(res[6], "Bloques analizados: 6");
}

TEST(Desmarca, EveryFailureIsReportedAndWritesNoResult)
{
    struct Caso {
        const char* nombre;
        // Runs inside the case's working folder after the standard inputs are in place, so each
        // case changes just the one thing it is about.
        std::function<void()> preparar;
        std::vector<std::string> argumentos;
        int estado;
        // Left empty for the short mtotal.txt, where the count in the message depends on where the
        // cut falls; that case is checked by its prefix instead.
        std::string mensaje;  // standard error, exactly
        bool derror;          // derror.txt is written
    };
    const std::string aviso = "Error: Este programa solo procesa imagenes de 24 bpp\n";
    const std::vector<uint8_t> px = PixelesAzar(24, 16, 1);
    // State 2 is for a bad command line, 1 for a failure while working. derror.txt is expected
    // just where the original itself cannot be read or used, not for trouble with out.bmp,
    // mtotal.txt or res.txt. Two cases sit one past a limit: a name of 128 characters against 127,
    // and (1 << 20) + 1 = 1048577 bytes without a separator against 1048576.
    const Caso casos[] = {
        {"no argument", [] {}, {}, 2, "uso: desmarca ORIGINAL.bmp  (en la carpeta de out.bmp y mtotal.txt)\n", false},
        {"empty argument", [] {}, {""}, 2, "uso: desmarca ORIGINAL.bmp  (en la carpeta de out.bmp y mtotal.txt)\n",
         false},
        {"name longer than 127 characters", [] {}, {std::string(128, 'a')}, 2,
         "desmarca: el nombre del original tiene 128 caracteres; el maximo es 127\n", false},
        {"original missing", [] {}, {"falta.bmp"}, 1,
         "desmarca: falta.bmp: no se puede abrir: No such file or directory\n", true},
        {"original not 24 bits", [&] { EscribirFichero("imagOriginal.bmp", BytesBmp(24, 16, px, {.bits = 8})); },
         {"imagOriginal.bmp"}, 1, aviso + "desmarca: imagOriginal.bmp: tiene 8 bits por pixel, no 24\n", true},
        {"original with negative height", [&] { EscribirFichero("imagOriginal.bmp", BytesBmp(24, -16, px)); },
         {"imagOriginal.bmp"}, 1, "desmarca: imagOriginal.bmp: dimensiones no validas: 24x-16\n", true},
        {"original is a folder", [] { std::filesystem::create_directory("carpeta.bmp"); }, {"carpeta.bmp"}, 1,
         "desmarca: carpeta.bmp: no se puede leer: Is a directory\n", true},
        {"path with a blank is cut at the blank", [] {}, {"mi carpeta/imagOriginal.bmp"}, 1,
         "desmarca: mi: no se puede abrir: No such file or directory\n", true},
        {"derror.txt left by an earlier run", [] { EscribirFichero("derror.txt", "x"); }, {"imagOriginal.bmp"}, 1,
         "desmarca: derror.txt existe (de una ejecucion anterior): no se detecta hasta borrarlo\n", false},
        {"out.bmp missing", [] { std::filesystem::remove("out.bmp"); }, {"imagOriginal.bmp"}, 1,
         "desmarca: out.bmp: no se puede abrir: No such file or directory\n", false},
        {"out.bmp not 24 bits", [&] { EscribirFichero("out.bmp", BytesBmp(24, 16, px, {.bits = 32})); },
         {"imagOriginal.bmp"}, 1, aviso + "desmarca: out.bmp: tiene 32 bits por pixel, no 24\n", false},
        {"out.bmp of another size", [&] { EscribirFichero("out.bmp", BytesBmp(16, 24, px)); }, {"imagOriginal.bmp"},
         1, "desmarca: out.bmp mide 16x24 y el original 24x16\n", false},
        {"mtotal.txt missing", [] { std::filesystem::remove("mtotal.txt"); }, {"imagOriginal.bmp"}, 1,
         "desmarca: no se puede abrir mtotal.txt: No such file or directory\n", false},
        {"mtotal.txt short", [] { EscribirFichero("mtotal.txt", LeerFichero("mtotal.txt").substr(0, 1000)); },
         {"imagOriginal.bmp"}, 1, "", false},
        {"mtotal.txt not numbers", [] { EscribirFichero("mtotal.txt", "0.5 abc"); }, {"imagOriginal.bmp"}, 1,
         "desmarca: mtotal.txt: el valor 2 (linea 1), \"abc\", no es un numero\n", false},
        {"mtotal.txt without separators", [] { EscribirFichero("mtotal.txt", std::string((1 << 20) + 1, '\0')); },
         {"imagOriginal.bmp"}, 1,
         "desmarca: mtotal.txt: el valor 1 (linea 1) pasa de 1048576 caracteres sin separador: no es un numero\n",
         false},
        {"res.txt cannot be written", [] { std::filesystem::create_directory("res.txt"); }, {"imagOriginal.bmp"}, 1,
         "desmarca: no se puede escribir res.txt: Is a directory\n", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaDeTrabajo carpeta;
        EscribirEntradasDesmarca();
        // A leftover result from before: it must survive a failed run, which shows that outputs
        // are neither cleared nor replaced before the run is known to succeed.
        EscribirFichero("zig1e.txt", "de una ejecucion anterior");
        c.preparar();
        // Taken after preparar, so that the files it removed, replaced or created count as the
        // starting state.
        const auto antes = Contenidos();

        const Resultado r = Ejecutar(DESMARCA_EXE, c.argumentos);
        EXPECT_EQ(r.estado, c.estado);
        if (!c.mensaje.empty()) {
            EXPECT_EQ(r.err, c.mensaje);
        } else {
            EXPECT_NE(r.err.find("desmarca: mtotal.txt: tiene "), std::string::npos) << r.err;
            // One newline means one message, with no second complaint after the first.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        }
        auto despues = Contenidos();
        if (c.derror) {
            // If the file is missing, operator[] yields an empty string and the check fails
            // without throwing. Erasing the entry then lets the rest be compared with the earlier
            // snapshot.
            EXPECT_EQ(despues["derror.txt"], "Desmarcado: Error abriendo fichero");
            despues.erase("derror.txt");
        }
        // Where derror is false, an unexpected derror.txt is caught here as an extra entry.
        EXPECT_EQ(despues, antes);
    }
}

TEST(Desmarca, MarkedThenDetectedOnARealPhoto)
{
    const std::string foto = std::string(QVE_CORPUS_DIR) + "/photos/chelsea.bmp";
    if (!Existe(foto)) {
        GTEST_SKIP() << "no corpus photo " << foto;
    }
    CarpetaDeTrabajo carpeta;
    // Just the original is supplied: out.bmp and mtotal.txt, which desmarca needs in the same
    // folder, have to come from the marca run, so the two programs must run in this order.
    std::filesystem::copy_file(foto, "imagOriginal.bmp");
    // A given seed keeps the run repeatable.
    const Resultado m = Ejecutar(MARCA_EXE, {"--semilla", "2024", "imagOriginal.bmp"});
    ASSERT_EQ(m.estado, 0) << m.err;
    const Resultado d = Ejecutar(DESMARCA_EXE, {"imagOriginal.bmp"});
    ASSERT_EQ(d.estado, 0) << d.err;
    const std::vector<std::string> res = Lineas(LeerFichero("res.txt"));
    ASSERT_EQ(res.size(), 9u);
    // Partial blocks at the right and bottom edges count as whole ones: 451 / 8 = 56.4 becomes 57
    // and 300 / 8 = 37.5 becomes 38.
    EXPECT_EQ(res[6], "Bloques analizados: 2166");  // 451 x 300 -> 57 x 38 blocks
    // Asks for at least one detected block and sets no minimum rate.
    EXPECT_NE(res[1], "si se detecta marca: 0");
}

}  // namespace
