/*
 * Tests the window state of Desmarca and the command queue that drives it, without a real window.
 * PrepararDesmarca turns the arguments into queued commands and EjecutarComando carries them out
 * one by one, changing the image, title, status text and timing history in EjecucionDesmarca.
 * HastaCerrar stops before the close command, so that a test can inspect the window while it still
 * holds its image. Files are looked up in the current folder, so these tests create a
 * CarpetaDeTrabajo first.
 */
#include "Ayuda.h"
#include "Desmarca.h"
#include "DetectarMarca.h"
#include "GenerarMarca.h"
#include "Referencia.h"
#include "Ventana.h"
#include "Volcados.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(Ventana, TitleNamesWindowSizeDepthAndFile)
{
    Ventana v;
    EXPECT_EQ(v.titulo, "Desmarca");
    PonerImagen(v, *CrearDib24(512, 512), "imagOriginal.bmp");
    EXPECT_EQ(v.titulo, "Desmarca - (1: 512X512X24),  imagOriginal.bmp");
}

TEST(Ventana, StatusTextAndTimingHistory)
{
    Ventana v;
    AnotarTiempo(v, 250);
    EXPECT_EQ(v.textoEstado, "  250 msegundos");
    EXPECT_EQ(v.historial, "  250");
    AnotarTiempo(v, 1200);
    EXPECT_EQ(v.textoEstado, "  1200 msegundos,     250");
    EXPECT_EQ(v.historial, "1200,   250");
    for (int i = 0; i < 40; ++i) {
        AnotarTiempo(v, 123456 + i);
    }
    // Both texts are cut to a fixed length. After 42 timings the history would need over 300
    // characters, at 8 for an entry such as "123495, ", but 90 remain; the newest stays in front
    // and the oldest fall off.
    EXPECT_EQ(v.textoEstado.size(), 51u);
    EXPECT_EQ(v.textoEstado.substr(0, 25), "  123495 msegundos,   123");
    EXPECT_EQ(v.historial.size(), 90u);
    EXPECT_EQ(v.historial.substr(0, 16), "123495, 123494, ");
}

TEST(DividirLinea, TakesTheFirstTwoRunsOfNonWhiteCharacters)
{
    struct Caso {
        const char* linea;
        const char* primero;
        const char* segundo;
    };
    // Quotes do not group words, so a quoted path with a blank is still split, and a third word is
    // dropped. The bytes of the accented letter lie above 0x7F and must not be taken for white
    // space, even where char is signed.
    const Caso casos[] = {
        {"imagOriginal.bmp", "imagOriginal.bmp", ""},
        {"  a.bmp\t b.bmp c.bmp", "a.bmp", "b.bmp"},
        {"/tmp/mi carpeta/auxiliar/imagOriginal.bmp", "/tmp/mi", "carpeta/auxiliar/imagOriginal.bmp"},
        {"\"/tmp/mi carpeta/a.bmp\"", "\"/tmp/mi", "carpeta/a.bmp\""},
        {"\r\n\v\f", "", ""},
        {"", "", ""},
        {"ca\xC3\xB1o.bmp x", "ca\xC3\xB1o.bmp", "x"},
    };
    for (const Caso& c : casos) {
        const Argumentos a = DividirLinea(c.linea);
        EXPECT_EQ(a.primero, c.primero) << c.linea;
        EXPECT_EQ(a.segundo, c.segundo) << c.linea;
    }
}

std::vector<int> Numeros(const std::deque<Comando>& cola)
{
    std::vector<int> n;
    for (const Comando& c : cola) {
        EXPECT_EQ(c.ventana, 1);
        n.push_back(c.numero);
    }
    return n;
}

TEST(PrepararDesmarca, QueuesOpenDetectCloseAndHonoursDerror)
{
    CarpetaDeTrabajo carpeta;
    EjecucionDesmarca e;
    PrepararDesmarca({"a.bmp", ""}, e, stderr);
    EXPECT_EQ(Numeros(e.cola), (std::vector<int>{500, 40012, 510}));
    // Preparing only stores the name; the image is not loaded until the queue is run, which is why
    // a.bmp need not exist here.
    EXPECT_EQ(e.ventana.nombrePendiente, "a.bmp");

    EjecucionDesmarca sinNombre;
    PrepararDesmarca({"", ""}, sinNombre, stderr);
    EXPECT_EQ(Numeros(sinNombre.cola), (std::vector<int>{510}));

    // An empty derror.txt is enough to drop the detection command, 40012, from the queue.
    EscribirFichero("derror.txt", "");
    EjecucionDesmarca conDerror;
    PrepararDesmarca({"a.bmp", ""}, conDerror, stderr);
    EXPECT_EQ(Numeros(conDerror.cola), (std::vector<int>{500, 510}));
}

// Executes the queue up to (not including) the close command.
void HastaCerrar(EjecucionDesmarca& e)
{
    // The queue must contain a close command, because front() on an empty deque is undefined.
    while (e.cola.front().numero != kComandoCerrar) {
        EjecutarComando(e, e.cola.front(), stderr);
        // Removed only after it has run, since EjecutarComando is given the element that sits in
        // the queue.
        e.cola.pop_front();
    }
}

TEST(EjecutarComando, DetectionReplacesTheImageAndTimesItself)
{
    CarpetaDeTrabajo carpeta;
    // Two different seeds give two different pictures, so finding the pixels of out.bmp in the
    // window proves that the detection replaced the opened image.
    const std::vector<uint8_t> original = PixelesAzar(16, 8, 1);
    const std::vector<uint8_t> marcada = PixelesAzar(16, 8, 2);
    EscribirFichero("o.bmp", BytesBmp(16, 8, original));
    EscribirFichero("out.bmp", BytesBmp(16, 8, marcada));
    std::string marca;
    // A 16 x 8 image has two blocks, and the mark file holds one row for each.
    for (const FilaMarca& f : GenerarMarca(2, 1)) {
        AnadirFilaMarca(marca, f.data());
    }
    EscribirFichero("mtotal.txt", marca);

    EjecucionDesmarca e;
    PrepararDesmarca({"o.bmp", ""}, e, stderr);
    HastaCerrar(e);
    EXPECT_TRUE(e.deteccionHecha);
    ASSERT_TRUE(e.ventana.imagen);
    EXPECT_EQ(std::vector<uint8_t>(e.ventana.imagen->Pixeles(), e.ventana.imagen->Pixeles() + marcada.size()), marcada);
    EXPECT_EQ(e.ventana.titulo, "Desmarca - (1: 16X8X24),  o.bmp");
    // The elapsed time varies from run to run, so just its form is checked. The history must hold
    // a single entry, which shows that opening the image was not timed.
    EXPECT_TRUE(std::regex_match(e.ventana.textoEstado, std::regex("  [0-9]+ msegundos"))) << e.ventana.textoEstado;
    EXPECT_TRUE(std::regex_match(e.ventana.historial, std::regex("  [0-9]+"))) << e.ventana.historial;

    EjecutarComando(e, e.cola.front(), stderr);
    EXPECT_TRUE(e.cerrada);
    EXPECT_FALSE(e.ventana.imagen);
}

TEST(EjecutarComando, MissingMarkedImageLeavesTheWindowAsOpened)
{
    CarpetaDeTrabajo carpeta;
    EscribirFichero("o.bmp", BytesBmp(16, 8, PixelesAzar(16, 8, 1)));
    EjecucionDesmarca e;
    PrepararDesmarca({"o.bmp", ""}, e, stderr);
    HastaCerrar(e);
    EXPECT_FALSE(e.deteccionHecha);
    ASSERT_TRUE(e.ventana.imagen);
    EXPECT_EQ(e.ventana.titulo, "Desmarca - (1: 16X8X24),  o.bmp");
    EXPECT_EQ(e.ventana.textoEstado, "");
    EXPECT_EQ(e.ventana.historial, "");
    // The failed detection must leave no result files behind, not even partial ones.
    EXPECT_EQ(FicherosEn("."), std::vector<std::string>{"o.bmp"});
}

}  // namespace
