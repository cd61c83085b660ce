// Marking at once: the real menu actions and buttons, the real convertir,
// jasper and marca in a temporary application folder whose name, like the
// user's files', holds blanks and shell characters.
#include "Apoyo.h"
#include "Controles.h"
#include "Ejecutor.h"
#include "FicherosTexto.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// The answer is queued before the menu action fires, because the dialog is answered from that
// queue while the action runs. The marking window has to be open already: every caller first uses
// the menu entry of its format.
void Abrir(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    b.Menu(b.mdi->mnuItemAbrir);
}

// Reads the bytes as they are, without text mode, so CR LF stays visible to the comparisons. A
// file that cannot be opened reads as empty, just like an empty one; comparing a mark file with
// mtotal.txt plus CR LF therefore still fails when neither exists.
QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Qt writes the JPEG, so the original does not depend on convertir. The bitmap it starts from is
// removed because the tests list or count what is in the user's folder.
QString EscribirJpg(const QString& ruta, int ancho, int alto)
{
    const QString bmp = EscribirBmp(ruta + ".tmp.bmp", ancho, alto);
    EXPECT_TRUE(Leer(bmp).save(ruta, "JPG"));
    QFile::remove(bmp);
    return ruta;
}

// The picture is encoded with the application's own script, so this needs a working jasper. A
// failed conversion is recorded by EXPECT_TRUE, and the path is returned all the same.
QString EscribirJp2(Banco& b, const QString& ruta, int ancho, int alto)
{
    const QString bmp = EscribirBmp(ruta + ".tmp.bmp", ancho, alto);
    EXPECT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvAJP2(bmp, ruta), {ruta}));
    QFile::remove(bmp);
    return ruta;
}

// Returns the size of a JPEG 2000 file's picture, decoded by jasper.
QSize TamanoJp2(Banco& b, const QString& jp2)
{
    const QString bmp = jp2 + ".comprobar.bmp";
    // A failed decoding gives the default QSize, -1 by -1, which equals none of the expected
    // sizes, so the caller's comparison fails too.
    if (!EjecutarYComprobar(b.estado().entorno, GuionConvABMP(jp2, bmp), {bmp}))
        return {};
    const QSize tamano = Leer(bmp).size();
    // The check bitmap lies beside the user's picture and would otherwise be counted among the
    // outputs.
    QFile::remove(bmp);
    return tamano;
}

QStringList Intermedios(const Banco& b)
{
    return Ficheros(b.Trabajo());
}

// Gives null once the window has been closed, which the tests use to check "Salir". Elsewhere the
// result is used without a check, so the window must have been opened before.
FormMarcar* Ventana(Banco& b) { return b.mdi->ventanas.SiCargada<FormMarcar>(); }

// One row for each format, so that the same test body runs for both. The action is a pointer to
// member because the table exists before any main window does; each round binds it to its own with
// (*b.mdi).*formato.accion.
struct Formato {
    const char* nombre;
    QAction* MDIForm1::*accion;
    const char* extension;
};
const Formato kFormatos[] = {{"JPG", &MDIForm1::MnuItemJPGUnaVez, "jpg"},
                             {"JP2", &MDIForm1::MnuItemJ2kUnaVez, "jp2"}};

QString Original(Banco& b, const Formato& f, const QString& base, int ancho, int alto)
{
    const QString ruta = base + "." + f.extension;
    // The QString makes this a comparison of text; two plain char pointers would be compared by
    // address.
    return QString(f.extension) == "jpg" ? EscribirJpg(ruta, ancho, alto) : EscribirJp2(b, ruta, ancho, alto);
}

// JPEG is read directly, while JP2 goes through jasper into a temporary bitmap first.
QSize TamanoMarcada(Banco& b, const Formato& f, const QString& ruta)
{
    return QString(f.extension) == "jpg" ? Leer(ruta).size() : TamanoJp2(b, ruta);
}

TEST(MarcarDeUnaVez, WritesTheMarkedImageAndTheMarkBesideTheOriginalAndMarksAgain)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    for (const Formato& formato : kFormatos) {
        SCOPED_TRACE(formato.nombre);
        // A new bench for each format, so no files, answers or messages carry over from the round
        // before.
        Banco b;
        // The blanks, the quote and the $(x) would split the name, open a string or run a command
        // if a script used the path unquoted.
        const QString base = b.carpeta.Usuario("mi foto's $(x)");
        const QString original = Original(b, formato, base, 64, 40);
        const QString marcada = base + "_Marcada." + formato.extension;
        const QString marca = base + "_Marca_Generada.txt";
        b.Menu((*b.mdi).*formato.accion);
        Abrir(b, original);
        FormMarcar* f = Ventana(b);
        f->Command1->click();

        // Checked first and with ASSERT: if a message was shown, its text explains the failure
        // better than the missing outputs below would.
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        EXPECT_EQ(TamanoMarcada(b, formato, marcada), QSize(64, 40));
        const QByteArray mtotal = Contenido(b.Trabajo("mtotal.txt"));
        // The embedder writes one line for each 8x8 block: 64 / 8 = 8 across and 40 / 8 = 5 down,
        // so 40 lines.
        EXPECT_EQ(mtotal.count("\r\n"), 8 * 5) << "one line per block";
        EXPECT_EQ(Contenido(marca), mtotal + "\r\n");
        EXPECT_TRUE(f->Picture2->isVisibleTo(f));
        EXPECT_EQ(f->Picture2->size(), QSize(64, 40));
        EXPECT_EQ(f->Label2->text(), marcada);
        EXPECT_TRUE(f->Label2->isVisibleTo(f));
        EXPECT_EQ(b.estado().ficheroMarcado, marcada);
        // Both names of the intermediate bitmap are checked in both rounds, whichever of them the
        // format uses.
        EXPECT_FALSE(QFile::exists(b.Trabajo("jpgEnBmp.bmp")));
        EXPECT_FALSE(QFile::exists(b.Trabajo("ImgCorrecta.bmp")));
        EXPECT_TRUE(QFile::exists(b.Trabajo("zig1i.txt"))) << "the dumps stay until the window closes";

        // The input bitmap of the first marking is gone; a second "Marca" makes it again.
        QFile::remove(marcada);
        // With both outputs gone, the second marking has nothing to ask about replacing, and the
        // checks after it can only pass on newly written files.
        QFile::remove(marca);
        f->Command1->click();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        EXPECT_EQ(TamanoMarcada(b, formato, marcada), QSize(64, 40));
        EXPECT_EQ(Contenido(marca), Contenido(b.Trabajo("mtotal.txt")) + "\r\n");

        // Closing the window is what clears the dumps, so the working folder is compared with an
        // empty list only after this click.
        f->Command2->click();  // Salir
        EXPECT_EQ(Ventana(b), nullptr);
        EXPECT_EQ(Intermedios(b), QStringList{});
        EXPECT_EQ(Ficheros(b.carpeta.Usuario("")).size(), 3) << "the original and the two outputs";
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    }
}

// The mark file holds the lines of mtotal.txt unchanged, each with CR LF, and
// one empty line; the names drop exactly four characters of the input's. The
// tools only copy here: convertir does not take a ".jpeg" name.
TEST(MarcarDeUnaVez, MarkFileLinesAndNamesOfAnInputWithALongExtension)
{
    Banco b;
    // The script gets the source as its second argument and the destination as its fourth. The
    // "--" keeps cp from taking a path for an option.
    b.carpeta.HerramientaSh("convertir", "cp -- \"$2\" \"$4\"");
    // The output names are relative, so they land in the folder the tool is run in. The text mixes
    // line ends on purpose: CR LF after the first line, a lone CR after the second and nothing
    // after the third.
    b.carpeta.HerramientaSh("marca", "cp -- \"$1\" out.bmp && printf '1 2 \\r\\n3 4 \\r5 6' > mtotal.txt");
    const QString original = EscribirJpg(b.carpeta.Usuario("a.jpeg"), 16, 8);
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    Abrir(b, original);
    Ventana(b)->Command1->click();

    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    // Three lines come out, each ended by CR LF, then the empty one: the lone CR counts as a line
    // end, and the blank before it is kept. Taking four characters off "a.jpeg" leaves "a.", hence
    // the dot before the underscore.
    EXPECT_EQ(Contenido(b.carpeta.Usuario("a._Marca_Generada.txt")), "1 2 \r\n3 4 \r\n5 6\r\n\r\n");
    EXPECT_EQ(Leer(b.carpeta.Usuario("a._Marcada.jpg")).size(), QSize(16, 8));
    EXPECT_EQ(Ventana(b)->Label2->text(), b.carpeta.Usuario("a._Marcada.jpg"));
}

// Earlier files in the auxiliary folder are removed before the embedder runs,
// so a failed run can never show or copy them as its own.
TEST(MarcarDeUnaVez, AFailedEmbedderIsAMessageAndNothingStaleIsShownOrCopied)
{
    // Two ways to fail: an exit code other than zero, and a zero exit code without the promised
    // file. The second is noticed only if the output itself is looked for.
    const struct {
        const char* caso;
        const char* cuerpo;
        const char* mensaje;
    } casos[] = {
        {"fails", "echo 'marca: sin memoria para 64x40' >&2; exit 1", "código 1"},
        {"writes nothing", "exit 0", "la herramienta no lo ha escrito"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Banco b;
        const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 16, 16);
        b.Menu(b.mdi->MnuItemJPGUnaVez);
        Abrir(b, original);
        // Leftovers of an earlier run, planted after opening and before marking. If they were not
        // removed, the case that exits with 0 would find an out.bmp and pass for a success.
        EscribirBmp(b.Trabajo("out.bmp"), 8, 8);
        Crear(b.Trabajo("mtotal.txt"), "0.5 \r\n");
        b.carpeta.HerramientaSh("marca", c.cuerpo);
        FormMarcar* f = Ventana(b);
        f->Command1->click();

        ASSERT_EQ(b.mensajes.textos.size(), 1);
        const QString m = b.mensajes.textos[0];
        // The message names the file that should have been produced, in both cases.
        EXPECT_TRUE(m.contains(b.Trabajo("out.bmp"))) << m.toStdString();
        EXPECT_TRUE(m.contains(c.mensaje)) << m.toStdString();
        EXPECT_EQ(Ficheros(b.carpeta.Usuario("")), QStringList{"foto.jpg"});
        EXPECT_FALSE(f->Picture2->isVisibleTo(f));
        EXPECT_FALSE(f->Label2->isVisibleTo(f));
        EXPECT_TRUE(f->Command1->isVisibleTo(f)) << "the user can try again";
        // The input bitmap is deleted after a failure as well, not only after a success.
        EXPECT_FALSE(QFile::exists(b.Trabajo("jpgEnBmp.bmp")));
    }
}

// The failure comes late: the embedder has already succeeded and a new mark exists in the working
// folder when the last conversion fails. Neither old output may change at that point, since a new
// mark would not match the old image.
TEST(MarcarDeUnaVez, ExistingOutputsAreReplacedOnlyOnceTheNewOnesAreComplete)
{
    if (!CarpetaAplicacion::Real("marca") || !CarpetaAplicacion::Real("convertir"))
        GTEST_SKIP() << "marca or convertir is not part of the build";
    Banco b;
    const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 24, 16);
    const QString marcada = b.carpeta.Usuario("foto_Marcada.jpg");
    const QString marca = b.carpeta.Usuario("foto_Marca_Generada.txt");
    // The old outputs are short texts, so any overwriting, even a partial one, shows in the
    // comparison.
    Crear(marcada, "imagen anterior");
    Crear(marca, "marca anterior");
    // convertir works as always except for the marked output, where it fails.
    ASSERT_TRUE(QFile::rename(b.carpeta.Auxiliar("convertir"), b.carpeta.Auxiliar("convertir.real")));
    // Only the destination decides, so converting the original to a bitmap still reaches the real
    // program. exec hands on the arguments and the exit code unchanged.
    b.carpeta.HerramientaSh("convertir", "case \"$4\" in *_Marcada.jpg) echo 'Error: disco lleno' >&2; exit 1;; esac\n"
                                         "exec \"$(dirname \"$0\")/convertir.real\" \"$@\"");
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    Abrir(b, original);
    FormMarcar* f = Ventana(b);
    b.preguntas.respuestas << true << true;  // replace both
    f->Command1->click();

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(marcada)) << b.mensajes.textos[0].toStdString();
    EXPECT_TRUE(b.mensajes.textos[0].endsWith("Error: disco lleno")) << b.mensajes.textos[0].toStdString();
    EXPECT_EQ(Contenido(marcada), "imagen anterior");
    EXPECT_EQ(Contenido(marca), "marca anterior") << "no new mark beside an old image";
    // The exact list also shows that no half-written or temporary file stays beside the originals.
    EXPECT_EQ(Ficheros(b.carpeta.Usuario("")),
              (QStringList{"foto.jpg", "foto_Marca_Generada.txt", "foto_Marcada.jpg"}));
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));

    // QFile::rename does not overwrite, so the wrapper has to go before the real program can get
    // its name back.
    QFile::remove(b.carpeta.Auxiliar("convertir"));
    ASSERT_TRUE(QFile::rename(b.carpeta.Auxiliar("convertir.real"), b.carpeta.Auxiliar("convertir")));
    // Both old files are still there, so the second attempt asks about each of them again.
    b.preguntas.respuestas << true << true;
    f->Command1->click();
    // Still the one message of the failed attempt: the successful one added none.
    ASSERT_EQ(b.mensajes.textos.size(), 1) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(marcada).size(), QSize(24, 16));
    EXPECT_EQ(Contenido(marca), Contenido(b.Trabajo("mtotal.txt")) + "\r\n");
}

// The mark file is the only key to the images marked with it: marking again,
// at once or step by step, replaces it only after a "Sí".
TEST(MarcarDeUnaVez, AnExistingMarkFileIsReplacedOnlyAfterTheUserSaysSo)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    for (const bool porPasos : {false, true}) {
        SCOPED_TRACE(porPasos ? "Por Pasos" : "De una vez");
        Banco b;
        const QString original = EscribirJpg(b.carpeta.Usuario("foto.jpg"), 24, 16);
        const QString marca = b.carpeta.Usuario("foto_Marca_Generada.txt");
        Crear(marca, "la marca de las imágenes marcadas ayer\r\n\r\n");
        // Counts the runs of marca from here on, so it is set up before the first marking.
        b.carpeta.Espiar("marca");
        // Presses "Marca", or "Cargar..." of the steps viewer, for the original.
        const auto marcar = [&] {
            // "Cargar..." asks for a file on each press, so the path is queued every time. Marking
            // at once works on the file already opened.
            if (porPasos) {
                b.dialogo.respuestas.enqueue(original);
                b.mdi->ventanas.SiCargada<FormMostrarPasos>()->Command4->click();
            } else {
                Ventana(b)->Command1->click();
            }
        };
        if (porPasos) {
            b.Menu(b.mdi->MnuItemJPGPasos);
        } else {
            b.Menu(b.mdi->MnuItemJPGUnaVez);
            Abrir(b, original);
        }

        b.preguntas.respuestas.enqueue(false);
        marcar();
        // Comparing the whole list shows that one question was asked: no marked image exists yet,
        // so only the mark file needs an answer.
        EXPECT_EQ(b.preguntas.textos, QStringList{"El fichero \"" + marca + "\" ya existe. ¿Reemplazarlo?"});
        EXPECT_EQ(Contenido(marca), "la marca de las imágenes marcadas ayer\r\n\r\n");
        // No run at all, so the question comes before the embedder starts and a "No" costs no
        // work.
        EXPECT_EQ(b.carpeta.Llamadas("marca"), 0);
        EXPECT_EQ(Ficheros(b.carpeta.Usuario("")), (QStringList{"foto.jpg", "foto_Marca_Generada.txt"}));
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        if (porPasos) {
            FormMostrarPasos* pasos = b.mdi->ventanas.SiCargada<FormMostrarPasos>();
            EXPECT_TRUE(pasos->Command4->isVisibleTo(pasos)) << "ready for another Cargar...";
        }

        b.preguntas.respuestas.enqueue(true);
        marcar();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        // One run in total over both attempts, the one that followed the "Sí".
        EXPECT_EQ(b.carpeta.Llamadas("marca"), 1);
        EXPECT_EQ(Contenido(marca), Contenido(b.Trabajo("mtotal.txt")) + "\r\n");
        EXPECT_EQ(Leer(b.carpeta.Usuario("foto_Marcada.jpg")).size(), QSize(24, 16));
    }
}

// A grey image becomes an 8-bit bitmap, which the embedder cannot mark: the
// user is told so, about the file they chose.
TEST(MarcarDeUnaVez, AGreyImageIsRefusedWithItsCause)
{
    if (!CarpetaAplicacion::Real("convertir") || !CarpetaAplicacion::Real("jasper"))
        GTEST_SKIP() << "the real converters are not part of the build";
    for (const Formato& formato : kFormatos) {
        SCOPED_TRACE(formato.nombre);
        Banco b;
        QImage gris(16, 16, QImage::Format_Grayscale8);
        gris.fill(90);
        const QString jpg = b.carpeta.Usuario("gris.jpg");
        ASSERT_TRUE(gris.save(jpg, "JPG"));
        QString original = jpg;
        // The grey JP2 is made in two steps with the application's tools, JPEG to bitmap to JP2.
        // Both sources are removed afterwards so that the original is the only file when the
        // outputs are counted.
        if (QString(formato.extension) == "jp2") {
            const QString bmp = b.carpeta.Usuario("gris.bmp");
            ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvertir(jpg, bmp), {bmp}));
            original = b.carpeta.Usuario("gris.jp2");
            ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvAJP2(bmp, original), {original}));
            QFile::remove(bmp);
            QFile::remove(jpg);
        }
        b.Menu((*b.mdi).*formato.accion);
        Abrir(b, original);
        Ventana(b)->Command1->click();

        ASSERT_EQ(b.mensajes.textos.size(), 1);
        // The text carries the path the user picked, not that of the bitmap copy in which the 8
        // bits were found.
        EXPECT_EQ(b.mensajes.textos[0],
                  "No se puede marcar la imagen \"" + original +
                      "\": es de 8 bits por píxel (una imagen en escala de grises o con paleta de colores) y solo "
                      "se marcan imágenes en color de 24 bits por píxel.");
        EXPECT_EQ(Ficheros(b.carpeta.Usuario("")).size(), 1) << "no output";
        EXPECT_EQ(Intermedios(b), QStringList{}) << "the bitmap copy is deleted, the embedder never ran";
    }
}

} // namespace
