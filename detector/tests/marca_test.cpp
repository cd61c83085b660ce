// The real marca on real files in a temporary working folder.
#include "Ayuda.h"
#include "Referencia.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Excludes the input image, so a test that compares a whole folder has to add that name itself.
const std::vector<std::string> kEscritos = {"bloque0i.txt", "bloque1i.txt", "bloque2i.txt", "bloque3i.txt",
                                            "mbloquei.txt", "mtotal.txt",   "out.bmp",      "param.txt",
                                            "zig0i.txt",    "zig1i.txt"};

// A smooth 40 x 24 picture, like a photo and unlike noise.
std::vector<uint8_t> Degradado(int32_t W, int32_t H)
{
    std::vector<uint8_t> p(Paso(W) * H, 0);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* px = p.data() + y * Paso(W) + 3 * x;
            // At 40 x 24 the three channels stay between 30 and 207, so the casts never wrap. A
            // wider picture would break the smoothness: px[0] reaches 256 at x = 54 and wraps to
            // 0.
            px[0] = static_cast<uint8_t>(40 + 4 * x);
            px[1] = static_cast<uint8_t>(30 + 6 * y + x);
            px[2] = static_cast<uint8_t>(200 - 3 * x - 2 * y);
        }
    }
    return p;
}

TEST(Marca, WritesTheMarkedImageAndItsFilesAsTheInsertionDoes)
{
    CarpetaDeTrabajo carpeta;
    const std::vector<uint8_t> original = Degradado(40, 24);
    EscribirFichero("foto.bmp", BytesBmp(40, 24, original));
    const Resultado r = Ejecutar(MARCA_EXE, {"--semilla", "77", "foto.bmp"});
    ASSERT_EQ(r.estado, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> esperados = kEscritos;
    esperados.push_back("foto.bmp");
    // Vectors compare in order, so the list is sorted after foto.bmp is appended. The comparison
    // also fails on an extra file, such as a temporary one left behind.
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(FicherosEn("."), esperados);

    // The program runs in its own process, so its files are compared with a reference computed
    // here from the same pixels and seed. A row of 40 pixels takes 120 bytes and has no padding,
    // so the initial content of the destination does not show in the result.
    const InsercionReferencia ref = MarcarReferencia(40, 24, original.data(), std::vector<uint8_t>(original.size()), 77);
    for (const auto& [nombre, contenido] : ref.ficheros) {
        EXPECT_EQ(LeerFichero(nombre), contenido) << nombre;
    }
    // out.bmp: a plain 24-bit bitmap made by our writer, same size as the input.
    const std::string out = LeerFichero("out.bmp");
    std::string esperado = BytesBmp(40, 24, ref.pixeles);
    // Offset 38 is 14 bytes of file header plus 24 bytes into the info header, where the
    // horizontal and vertical resolution take 4 bytes each.
    esperado.replace(38, 8, std::string(8, '\0'));  // the writer leaves the resolution at 0
    EXPECT_EQ(out, esperado);
}

TEST(Marca, ThenDesmarcaRunsClean)
{
    CarpetaDeTrabajo carpeta;
    EscribirFichero("foto.bmp", BytesBmp(40, 24, Degradado(40, 24)));
    // No seed is given here, so the checks below must hold for whatever mark the program draws.
    ASSERT_EQ(Ejecutar(MARCA_EXE, {"foto.bmp"}).estado, 0);
    const Resultado d = Ejecutar(DESMARCA_EXE, {"foto.bmp"});
    EXPECT_EQ(d.estado, 0) << d.err;
    // Index 6 is the seventh line of res.txt, after the two counts and their blank lines. A 40 x
    // 24 image has 5 x 3 = 15 blocks.
    EXPECT_EQ(Lineas(LeerFichero("res.txt"))[6], "Bloques analizados: 15");
}

// The two names differ by a single blank and the two images in size, so param.txt reveals which
// file was opened. A path whose blanks were squeezed in the quoted case would open the 16 x 8
// image instead of the 40 x 24 one.
TEST(Marca, TakesTheRestOfTheLineAsThePathAndReplacesEarlierFiles)
{
    CarpetaDeTrabajo carpeta;
    std::filesystem::create_directory("mi carpeta");
    EscribirFichero("mi carpeta/foto  1.bmp", BytesBmp(40, 24, Degradado(40, 24)));
    EscribirFichero("mi carpeta/foto 1.bmp", BytesBmp(16, 8, Degradado(16, 8)));
    // Bare: the shell splits the path; the words are joined again with single blanks.
    ASSERT_EQ(Ejecutar(MARCA_EXE, {"--semilla", "1", "mi", "carpeta/foto", "1.bmp"}).estado, 0);
    EXPECT_EQ(LeerFichero("param.txt"), "8 16 8 16 0 8");
    const std::string primera = LeerFichero("mtotal.txt");
    // Quoted: one argument, kept whole.
    ASSERT_EQ(Ejecutar(MARCA_EXE, {"--semilla", "2", "mi carpeta/foto  1.bmp"}).estado, 0);
    EXPECT_EQ(LeerFichero("param.txt"), "24 40 24 40 8 16");
    EXPECT_NE(LeerFichero("mtotal.txt"), primera);
    // The first run wrote 2 rows for its 16 x 8 image. Exactly 15 now means that the file was
    // replaced and not appended to.
    EXPECT_EQ(Lineas(LeerFichero("mtotal.txt")).size(), 15u);
}

TEST(Marca, FailuresReplaceNothing)
{
    // Status 2 goes with a wrong command line and is followed by the usage text; status 1 goes
    // with a file that cannot be read, marked or written.
    struct Caso {
        const char* nombre;
        std::vector<std::string> argumentos;
        int estado;
        std::string mensaje;
        bool outEsCarpeta = false;
    };
    const std::string uso = "uso: marca [--semilla N] [--alfa A] IMAGEN.bmp\n";
    const Caso casos[] = {
        {"no path", {}, 2, "marca: falta la imagen a marcar\n" + uso},
        {"seed only", {"--semilla", "5"}, 2, "marca: falta la imagen a marcar\n" + uso},
        {"bad seed", {"--semilla", "x5", "foto.bmp"}, 2,
         "marca: la semilla debe ser un entero de 0 a 4294967295\n" + uso},
        {"input missing", {"falta.bmp"}, 1, "marca: falta.bmp: no se puede abrir: No such file or directory\n"},
        {"input not 24 bits", {"gris.bmp"}, 1,
         "marca: gris.bmp: tiene 8 bits por pixel, no 24 (solo se marcan mapas de bits de 24 bpp)\n"},
        {"out.bmp cannot be written", {"foto.bmp"}, 1, "marca: no se puede escribir out.bmp: Is a directory\n", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaDeTrabajo carpeta;
        EscribirFichero("foto.bmp", BytesBmp(16, 8, Degradado(16, 8)));
        // The header announces 8 bits although the pixel data is that of a 24-bit image, so the
        // refusal has to come from the header.
        EscribirFichero("gris.bmp", BytesBmp(16, 8, Degradado(16, 8), {.bits = 8}));
        EscribirFichero("mtotal.txt", "de antes");
        if (c.outEsCarpeta) {
            // A folder with the name of the output makes writing out.bmp fail while the input is
            // good, so the case also shows that mtotal.txt is not replaced when another file of
            // the set fails.
            std::filesystem::create_directory("out.bmp");
        }
        // Taken after all the preparation, out.bmp folder included, so that a later difference can
        // come only from the program.
        const std::vector<std::string> antes = FicherosEn(".");
        const Resultado r = Ejecutar(MARCA_EXE, c.argumentos);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(r.err, c.mensaje);
        EXPECT_EQ(FicherosEn("."), antes);
        EXPECT_EQ(LeerFichero("mtotal.txt"), "de antes");
    }
}

}  // namespace
