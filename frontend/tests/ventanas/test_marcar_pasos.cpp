// The marking steps viewer: "Cargar..." with the real tools, then the seven
// steps from the embedder's dumps, driven through the real buttons.
#include "Apoyo.h"
#include "Controles.h"
#include "Ejecutor.h"
#include "FicherosTexto.h"
#include "FormMostrarPasos.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// An unreadable file gives an empty array, so a caller that needs the file to exist must also
// check that the result is not empty. The unnamed namespace keeps this apart from the function of
// the same name in the other test program source.
QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Null after "Salir". The helpers below use the result directly, so the steps window must be open
// when they are called.
FormMostrarPasos* Ventana(Banco& b) { return b.mdi->ventanas.SiCargada<FormMostrarPasos>(); }

// The names of the controls of the matrix area that are shown.
QStringList Visibles(FormMostrarPasos* f)
{
    // The order of this table is the order of the result, and the expected lists are compared as
    // they stand, so they must follow it. A control added here has to be added to the lists of the
    // steps that show it.
    const std::pair<const char*, QWidget*> controles[] = {
        {"Label8", f->Label8},   {"Picture1", f->Picture1}, {"Label9", f->Label9},   {"Picture2", f->Picture2},
        {"Label5", f->Label5},   {"Text2", f->Text2},       {"Label15", f->Label15}, {"Text4", f->Text4},
        {"Label6", f->Label6},   {"Text1", f->Text1},       {"Label10", f->Label10}, {"Shape4", f->Shape4},
        {"Label11", f->Label11}, {"Label12", f->Label12},   {"Label13", f->Label13}, {"Label14", f->Label14},
        {"Label7", f->Label7},   {"Text3", f->Text3}};
    QStringList r;
    for (const auto& [nombre, control] : controles)
        if (control->isVisibleTo(f))
            r << nombre;
    return r;
}

// Gives the names a screen reader would read, in the order of the array. "Cargar..." and the three
// navigation buttons are never expected together: the first belongs to the state before loading,
// the others to the state after it.
QStringList Botones(FormMostrarPasos* f)
{
    QStringList r;
    for (QPushButton* b : {f->Command4, f->Command2, f->CommandSiguiente, f->Command3, f->Command1})
        if (b->isVisibleTo(f))
            r << NombreLeido(b);
    return r;
}

// One click does the whole job: it takes the queued file, marks it and leaves the dumps that the
// steps read. When it returns, the outputs can be checked at once.
void Cargar(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    Ventana(b)->Command4->click();
}

// The intermediate bitmap is removed because the tests compare the exact list of files in the
// user's folder.
QString EscribirJpg(const QString& ruta, int ancho, int alto)
{
    EXPECT_TRUE(Leer(EscribirBmp(ruta + ".bmp", ancho, alto)).save(ruta, "JPG"));
    QFile::remove(ruta + ".bmp");
    return ruta;
}

// The captions are shared because the same block appears in several steps: what one step shows as
// its result is often the source of the next.
const QString kBloque0 = "Bloque central antes de aplicar ningún cambio";
const QString kBloque1 = "Bloque central obtenido aplicando la TDC al anterior";
const QString kZig0 = "Zigzag del bloque central antes de insertar la marca";
const QString kMarca = "Marca a insertar en el bloque central";
const QString kZig1 = "Zigzag del bloque central después de insertar la marca";
const QString kBloque2 = "Bloque central obtenido aplicando la marca al anterior";
const QString kBloque3 = "Bloque central obtenido aplicando la ITDC al anterior";

// An empty fichero means that the step does not use this box; ComprobarPaso then skips it, and its
// caption is not looked at.
struct Caja {
    QString titulo, fichero;
};
struct PasoEsperado {
    QString titulo;
    QString textoEmpieza;
    Caja arriba, medio, abajo, derecha;  // Label5/Text2, Label15/Text4, Label6/Text1, Label7/Text3
    // Must be written in the order of the table in Visibles.
    QStringList visibles;
};

// The right-hand box holds the result of a step and the others its input: bloque0i.txt gives
// bloque1i.txt, that gives zig0i.txt, and so on to bloque3i.txt. Steps 4 and 5 combine two inputs
// and use the upper and lower boxes; the other steps with text have a single input in the middle
// one. Step 7 shows the two pictures and no text.
const PasoEsperado kPasos[7] = {
    {" Aplicar la TDC a cada bloque de 8x8", " La TDC es simplemente", {}, {kBloque0, "bloque0i.txt"}, {},
     {kBloque1, "bloque1i.txt"}, {"Label15", "Text4", "Label10", "Label7", "Text3"}},
    {" Obtener el zigzag del bloque", " Por zigzag del bloque", {}, {kBloque1, "bloque1i.txt"}, {},
     {kZig0, "zig0i.txt"}, {"Label15", "Text4", "Label10", "Label7", "Text3"}},
    {" Generar la marca aleatoria", " Para cada elemento", {}, {kZig0, "zig0i.txt"}, {}, {kMarca, "mbloquei.txt"},
     {"Label15", "Text4", "Label10", "Label7", "Text3"}},
    {" Marcar el zigzag", " Para marcar un elemento cualquiera del bloque, usamos la fórmula de la derecha.",
     {kMarca, "mbloquei.txt"}, {}, {kZig0, "zig0i.txt"}, {kZig1, "zig1i.txt"},
     {"Label5", "Text2", "Label6", "Text1", "Label10", "Shape4", "Label11", "Label12", "Label13", "Label14",
      "Label7", "Text3"}},
    {" Reintegrar el zigzag en el bloque", " Una vez marcados", {kZig1, "zig1i.txt"}, {},
     {kBloque1, "bloque1i.txt"}, {kBloque2, "bloque2i.txt"},
     {"Label5", "Text2", "Label6", "Text1", "Label10", "Label7", "Text3"}},
    {" Aplicar la ITDC", " La ITDC no es más que", {}, {kBloque2, "bloque2i.txt"}, {}, {kBloque3, "bloque3i.txt"},
     {"Label15", "Text4", "Label10", "Label7", "Text3"}},
    {" Resultado de aplicar la marca", " Tras realizar todos los pasos intermedios obtenemos la imagen marcada.", {},
     {}, {}, {}, {"Label8", "Picture1", "Label9", "Picture2"}},
};

// Checks that the viewer shows step n as it must, each box from its dump.
void ComprobarPaso(Banco& b, int n)
{
    SCOPED_TRACE("PASO " + std::to_string(n));
    FormMostrarPasos* f = Ventana(b);
    // Steps are counted from 1 and the table from 0, so n must lie between 1 and 7.
    const PasoEsperado& p = kPasos[n - 1];
    EXPECT_EQ(f->Label2->text(), QString("PASO %1").arg(n));
    EXPECT_EQ(f->Label3->text(), p.titulo);
    EXPECT_TRUE(f->Label1->text().startsWith(p.textoEmpieza)) << f->Label1->text().toStdString();
    // The shared state keeps the same title and text as the labels, so both are compared.
    EXPECT_EQ(b.estado().tituloPaso, p.titulo);
    EXPECT_EQ(b.estado().textoPaso, f->Label1->text());
    EXPECT_EQ(Visibles(f), p.visibles);
    const std::tuple<QLabel*, CajaTexto*, const Caja*> cajas[] = {{f->Label5, f->Text2, &p.arriba},
                                                                  {f->Label15, f->Text4, &p.medio},
                                                                  {f->Label6, f->Text1, &p.abajo},
                                                                  {f->Label7, f->Text3, &p.derecha}};
    for (const auto& [etiqueta, caja, esperada] : cajas) {
        if (esperada->fichero.isEmpty())
            continue;
        EXPECT_EQ(etiqueta->text(), esperada->titulo);
        EXPECT_EQ(NombreLeido(caja), esperada->titulo) << "a screen reader names the box by its caption";
        ComprobarQueCabe(caja);
        // The expected text is read from the dump at the time of the check, with its line ends
        // turned into CR LF as the box holds them. The dumps must therefore still be in the
        // working folder.
        const QString texto = LineasConCrLf(Contenido(b.Trabajo(esperada->fichero)));
        // Without this, a dump that is absent and a box that is empty would be equal and pass.
        EXPECT_FALSE(texto.isEmpty()) << esperada->fichero.toStdString();
        EXPECT_EQ(caja->Text(), texto) << esperada->fichero.toStdString();
    }
    // The size is fixed, so a test that goes to step 7 has to load a picture of 64x40.
    if (n == 7) {
        EXPECT_EQ(f->Picture2->size(), QSize(64, 40));
        EXPECT_TRUE(f->Picture1->TieneImagen());
        EXPECT_EQ(NombreLeido(f->Picture1), "IMAGEN ORIGINAL");
        EXPECT_EQ(NombreLeido(f->Picture2), "IMAGEN MARCADA");
    }
}

TEST(MostrarPasos, JpgMarksOnLoadThenWalksTheSevenStepsWithTheCounterEdges)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    Banco b;
    const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 64, 40);
    b.Menu(b.mdi->MnuItemJPGPasos);
    FormMostrarPasos* f = Ventana(b);
    // Before loading there is only the empty picture frame, and no way to move through the steps.
    EXPECT_EQ(f->Label2->text(), "PASO 0");
    EXPECT_EQ(f->Label3->text(), "Cargar la Imagen a marcar");
    EXPECT_FALSE(f->Label1->isVisibleTo(f));
    EXPECT_EQ(Visibles(f), (QStringList{"Label8", "Picture1"}));
    EXPECT_FALSE(f->Picture1->TieneImagen());
    EXPECT_EQ(Botones(f), (QStringList{"Cargar...", "Salir"}));

    Cargar(b, original);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(b.dialogo.filtros.last(), "JPG (*.jpg)|*.jpg");
    // The outputs are complete as soon as the file is loaded, before any step is shown: the steps
    // only display what has already been done.
    EXPECT_EQ(Leer(b.carpeta.Usuario("foto_Marcada.jpg")).size(), QSize(64, 40));
    EXPECT_EQ(Contenido(b.carpeta.Usuario("foto_Marca_Generada.txt")),
              Contenido(b.Trabajo("mtotal.txt")) + "\r\n");
    EXPECT_EQ(f->Label2->text(), "PASO 0");
    EXPECT_TRUE(f->Label1->isVisibleTo(f));
    EXPECT_TRUE(f->Label1->text().startsWith("A continuación vamos a ver cómo se realiza"));
    EXPECT_EQ(f->Picture1->size(), QSize(64, 40));
    EXPECT_EQ(Botones(f), (QStringList{"Al Principio", "Siguiente", "Al Final", "Salir"}));

    // Each click shows the step that pasoMarcar holds and then raises it, so the seventh leaves 8.
    for (int n = 1; n <= 7; ++n) {
        f->CommandSiguiente->click();
        ComprobarPaso(b, n);
    }
    EXPECT_EQ(b.estado().pasoMarcar, 8);
    // With the counter at 8 there is no step to show; the click only brings it back to 7, which is
    // why the one after it shows step 7 again.
    f->CommandSiguiente->click();  // the eighth changes nothing
    ComprobarPaso(b, 7);
    EXPECT_EQ(b.estado().pasoMarcar, 7);
    f->CommandSiguiente->click();  // the ninth shows step 7 again
    ComprobarPaso(b, 7);

    // "Al Principio" shows step 1 but leaves the counter at 1, so the next "Siguiente" shows step
    // 1 a second time and only the one after that goes on to step 2.
    f->Command2->click();  // Al Principio
    ComprobarPaso(b, 1);
    EXPECT_EQ(b.estado().pasoMarcar, 1);
    f->CommandSiguiente->click();
    ComprobarPaso(b, 1);
    f->CommandSiguiente->click();
    ComprobarPaso(b, 2);

    // "Al Final" behaves alike at the other end: the next "Siguiente" stays on step 7.
    f->Command3->click();  // Al Final
    ComprobarPaso(b, 7);
    f->CommandSiguiente->click();
    ComprobarPaso(b, 7);

    f->Command1->click();  // Salir
    EXPECT_EQ(Ventana(b), nullptr);
    // Closing removes the dumps from the working folder but leaves the user's three files.
    EXPECT_EQ(Ficheros(b.Trabajo()), QStringList{}) << "left behind";
    EXPECT_EQ(Ficheros(b.carpeta.Usuario("")),
              (QStringList{"foto.jpg", "foto_Marca_Generada.txt", "foto_Marcada.jpg"}));
    // The counter and the chosen file live in the shared state, not in the window, so they have to
    // be reset on closing or the next viewer would start with them.
    EXPECT_EQ(b.estado().pasoMarcar, 1);
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

TEST(MostrarPasos, Jp2KeepsTheIntroductionHiddenUntilTheFirstStep)
{
    if (!CarpetaAplicacion::Real("marca") || !CarpetaAplicacion::Real("jasper"))
        GTEST_SKIP() << "marca or jasper is not part of the build";
    Banco b;
    // The JP2 original is encoded from a bitmap by the application's script; the bitmap is then
    // removed from the user's folder.
    const QString bmp = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 64, 40);
    const QString jp2 = b.carpeta.Usuario("foto.jp2");
    ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvAJP2(bmp, jp2), {jp2}));
    QFile::remove(bmp);
    b.Menu(b.mdi->MnuIteJ2kPasos);
    FormMostrarPasos* f = Ventana(b);
    Cargar(b, jp2);

    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(b.dialogo.filtros.last(), "JPG2000 (*.jp2)|*.jp2");
    EXPECT_GT(QFileInfo(b.carpeta.Usuario("foto_Marcada.jp2")).size(), 0);
    EXPECT_EQ(Contenido(b.carpeta.Usuario("foto_Marca_Generada.txt")),
              Contenido(b.Trabajo("mtotal.txt")) + "\r\n");
    EXPECT_FALSE(QFile::exists(b.Trabajo("ImgCorrecta.bmp")));
    EXPECT_EQ(f->Picture1->size(), QSize(64, 40));
    // Here the two formats differ: after loading a JPG the introduction is shown, after a JP2 the
    // label stays hidden until "Siguiente" fills it with the text of step 1.
    EXPECT_FALSE(f->Label1->isVisibleTo(f));
    EXPECT_EQ(Botones(f), (QStringList{"Al Principio", "Siguiente", "Al Final", "Salir"}));

    f->CommandSiguiente->click();
    EXPECT_TRUE(f->Label1->isVisibleTo(f));
    ComprobarPaso(b, 1);
    f->Command3->click();
    ComprobarPaso(b, 7);
}

// A cancel must not go on with the file that marking at once had chosen, and
// a failed marking leaves the viewer ready for another "Cargar...".
TEST(MostrarPasos, ACancelOrAFailedMarkingLeavesTheViewerAsItWas)
{
    // No check for the real marca is needed: the cancelled case does not get as far as the
    // embedder, and the other one puts its own script in its place.
    const struct {
        const char* caso;
        bool cancelar;
        const char* marca;  // body of a failing embedder, or null
    } casos[] = {{"cancel after marking at once chose a file", true, nullptr},
                 {"the embedder fails", false, "echo 'marca: sin memoria' >&2; exit 1"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Banco b;
        const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 16, 16);
        // Choosing a file for marking at once leaves its name in the state that the steps viewer
        // also uses. Opening the viewer afterwards sets up the case in which a cancel could pick
        // up that name.
        b.Menu(b.mdi->MnuItemJPGUnaVez);
        b.dialogo.respuestas.enqueue(original);
        b.Menu(b.mdi->mnuItemAbrir);
        b.Menu(b.mdi->MnuItemJPGPasos);
        b.Asentar();
        if (c.marca)
            b.carpeta.HerramientaSh("marca", c.marca);
        FormMostrarPasos* f = Ventana(b);
        // An empty optional stands for a dialog that was cancelled.
        b.dialogo.respuestas.enqueue(c.cancelar ? std::nullopt : std::optional<QString>(original));
        f->Command4->click();

        // A cancel is silent, while a failure gives exactly one message. From here on both cases
        // must look the same: no outputs, no picture, step 0 and "Cargar..." still on offer.
        EXPECT_EQ(b.mensajes.textos.size(), c.cancelar ? 0 : 1) << b.mensajes.textos.join("\n").toStdString();
        EXPECT_EQ(Ficheros(b.carpeta.Usuario("")), QStringList{"foto.jpg"});
        EXPECT_EQ(Botones(f), (QStringList{"Cargar...", "Salir"}));
        EXPECT_FALSE(f->Picture1->TieneImagen());
        EXPECT_EQ(f->Label2->text(), "PASO 0");
        EXPECT_FALSE(f->Label1->isVisibleTo(f));
    }
}

// A row of eight numbers shows whole in every box of every step, however
// wide the numbers the embedder wrote.
TEST(MostrarPasos, TheWidestRowsShowWholeInEveryStep)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    Banco b;
    b.Menu(b.mdi->MnuItemJPGPasos);
    FormMostrarPasos* f = Ventana(b);
    Cargar(b, EscribirJpg(b.carpeta.Usuario("foto.jpg"), 64, 40));
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    // The dumps are replaced after loading, because marking writes them and each step reads its
    // own when it is shown. The zigzag and mark boxes are checked with the rows the embedder
    // wrote.
    for (const char* bloque : {"bloque0i.txt", "bloque1i.txt", "bloque2i.txt", "bloque3i.txt"})
        Crear(b.Trabajo(bloque), BloqueMasAncho());
    // Stops at 6 because step 7 has no text boxes.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("PASO " + std::to_string(n));
        f->CommandSiguiente->click();
        for (CajaTexto* caja : {f->Text1, f->Text2, f->Text3, f->Text4})
            if (caja->isVisibleTo(f))
                ComprobarQueCabe(caja);
    }
}

// Step 1 is shown first so that there is something on screen to keep when the next step fails.
TEST(MostrarPasos, AMissingDumpIsAMessageAndTheStepOnScreenStays)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    Banco b;
    const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 64, 40);
    b.Menu(b.mdi->MnuItemJPGPasos);
    FormMostrarPasos* f = Ventana(b);
    Cargar(b, original);
    f->CommandSiguiente->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    // Step 2 needs this dump for its right-hand box, while step 1 does not use it and can still be
    // compared in full afterwards.
    QFile::remove(b.Trabajo("zig0i.txt"));

    f->CommandSiguiente->click();
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(b.Trabajo("zig0i.txt"))) << b.mensajes.textos[0].toStdString();
    // Title, text, captions and boxes are all still those of step 1, so a failed step may not
    // leave a mixture of two steps behind.
    ComprobarPaso(b, 1);
    // The counter stays on the step that failed, so another "Siguiente" would try step 2 again
    // instead of passing over it.
    EXPECT_EQ(b.estado().pasoMarcar, 2);
}

} // namespace
