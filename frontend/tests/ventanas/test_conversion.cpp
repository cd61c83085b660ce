// The four conversions end to end: the real menu actions and buttons, the
// tools in a temporary application folder whose name, like the user's
// files', holds blanks and shell characters.
#include "Apoyo.h"
#include "Controles.h"
#include "Ejecutor.h"
#include "FormConvertir1.h"
#include "FormMarcar.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Converts the current input of the conversion window.
void Convertir(Banco& b)
{
    b.mdi->ventanas.SiCargada<FormConvertir1>()->Command1->click();
}

void Abrir(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    b.Menu(b.mdi->mnuItemAbrir);
}

TEST(Conversion, BmpToJpgToBmpToJp2ToBmpWithAwkwardNames)
{
    Banco b;
    const QString base = b.carpeta.Usuario("it's $(touch inyectado) & \"y\"");
    const QString bmp = EscribirBmp(base + ".bmp", 64, 48);
    FormConvertir1* f = nullptr;

    // BMP en JPG
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, bmp);
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE -it's $(touch inyectado) & \"y\".bmp");
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(base + ".jpg").size(), QSize(64, 48));
    EXPECT_TRUE(f->Picture2->isVisibleTo(f));
    EXPECT_EQ(f->Picture2->size(), QSize(64, 48));
    EXPECT_EQ(f->Label2->text(), base + ".jpg");
    EXPECT_TRUE(f->Label2->isVisibleTo(f));

    // JPG en BMP, back over the original bitmap
    b.Menu(b.mdi->mnuItemCerrar);
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
    b.Menu(b.mdi->mnuItemJPGToBMP);
    Abrir(b, base + ".jpg");
    QFile::remove(bmp);
    Convertir(b);
    EXPECT_EQ(Leer(bmp).size(), QSize(64, 48));
    EXPECT_EQ(f->Label2->text(), bmp);

    // BMP en JP2: the result side shows the input bitmap and the new file's path
    b.Menu(b.mdi->mnuItemCerrar);
    b.Menu(b.mdi->mnuItemBMPToJ2K);
    Abrir(b, bmp);
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_GT(QFileInfo(base + ".jp2").size(), 0);
    EXPECT_TRUE(f->Picture2->isVisibleTo(f));
    EXPECT_EQ(f->Picture2->size(), QSize(64, 48));
    EXPECT_EQ(f->Label2->text(), base + ".jp2");

    // JP2 en BMP: the input is shown through a display copy that does not stay
    b.Menu(b.mdi->mnuItemCerrar);
    b.Menu(b.mdi->mnuItemJ2KToBMP);
    Abrir(b, base + ".jp2");
    EXPECT_EQ(f->Picture1->size(), QSize(64, 48));
    EXPECT_EQ(f->Label1->text(), base + ".jp2");
    EXPECT_FALSE(QFile::exists(b.Trabajo("ImgCorrecta.bmp")));
    QFile::remove(bmp);
    Convertir(b);
    EXPECT_EQ(Leer(bmp).size(), QSize(64, 48));
    EXPECT_EQ(f->Label2->text(), bmp);

    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists("inyectado"));
    EXPECT_EQ(Ficheros(b.carpeta.Usuario("")).filter("inyectado").size(), 3) << "only the .bmp, .jpg and .jp2";
    for (const QString& fichero : Ficheros(b.Trabajo()))
        EXPECT_FALSE(fichero.endsWith(".sh")) << fichero.toStdString() << " left behind";
}

// "BMP en JPG" and "BMP en JP2" offer PNG files as a second filter and convert them
// as they would a bitmap; the JPEG 2000 file holds the PNG's very pixels.
TEST(Conversion, APngFileIsTheInputOfBothBitmapConversions)
{
    Banco b;
    const QString png = b.carpeta.Usuario("foto.png");
    const QImage imagen = Leer(EscribirBmp(b.carpeta.Usuario("modelo.bmp"), 40, 30));
    ASSERT_TRUE(imagen.save(png, "PNG"));

    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, png);
    EXPECT_EQ(b.dialogo.filtros.last(), "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png");
    EXPECT_EQ(f->Picture1->size(), QSize(40, 30));
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.jpg"));
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(b.carpeta.Usuario("foto.jpg")).size(), QSize(40, 30));

    b.Menu(b.mdi->mnuItemCerrar);
    b.Menu(b.mdi->mnuItemBMPToJ2K);
    Abrir(b, png);
    EXPECT_EQ(b.dialogo.filtros.last(), "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png");
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(f->Label2->text(), b.carpeta.Usuario("foto.jp2"));

    b.Menu(b.mdi->mnuItemCerrar);
    b.Menu(b.mdi->mnuItemJ2KToBMP);
    Abrir(b, b.carpeta.Usuario("foto.jp2"));
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(b.carpeta.Usuario("foto.bmp")).convertToFormat(QImage::Format_RGB32),
              imagen.convertToFormat(QImage::Format_RGB32));
}

TEST(Conversion, AFailedToolIsAMessageWithItsOwnTextAndTheResultSideStaysAsItWas)
{
    Banco b;
    const QString bmp = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 16, 16);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, bmp);
    b.carpeta.HerramientaSh("convertir", "echo 'Error: no se puede escribir el fichero de salida' >&2; exit 1");
    Convertir(b);

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    const QString m = b.mensajes.textos[0];
    EXPECT_TRUE(m.contains(b.carpeta.Usuario("foto.jpg"))) << m.toStdString();
    EXPECT_TRUE(m.contains("código 1")) << m.toStdString();
    EXPECT_TRUE(m.endsWith("Error: no se puede escribir el fichero de salida")) << m.toStdString();
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
    EXPECT_FALSE(f->Label2->isVisibleTo(f));
    EXPECT_TRUE(f->Command1->isVisibleTo(f)) << "the user can try again";
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE -foto.bmp");
}

// The result side of "BMP en JP2" shows the input, so a missing .jp2 would
// otherwise look like a success; an old .jp2 of the same name is no proof either.
TEST(Conversion, BmpToJp2ChecksThatTheJp2WasWritten)
{
    Banco b;
    const QString bmp = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 16, 16);
    Crear(b.carpeta.Usuario("foto.jp2"), "antiguo");
    b.carpeta.HerramientaSh("jasper", "exit 0");
    b.Menu(b.mdi->mnuItemBMPToJ2K);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, bmp);
    b.preguntas.respuestas.enqueue(true);  // replace the old foto.jp2
    Convertir(b);

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_EQ(b.mensajes.textos[0], "No se ha podido crear el fichero \"" + b.carpeta.Usuario("foto.jp2") +
                                         "\": la herramienta no lo ha escrito.");
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
}

QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The output of a conversion lies beside the input under the same name: it
// may be the user's only lossless original. It is replaced only after a "Sí".
TEST(Conversion, AnExistingOutputIsReplacedOnlyAfterTheUserSaysSo)
{
    const struct {
        QAction* MDIForm1::*accion;
        const char* entrada;
        const char* salida;
        const char* herramienta;
    } casos[] = {{&MDIForm1::mnuItemBMPtoJPG, "foto.bmp", "foto.jpg", "convertir"},
                 {&MDIForm1::mnuItemBMPToJ2K, "foto.bmp", "foto.jp2", "jasper"},
                 {&MDIForm1::mnuItemJPGToBMP, "foto.jpg", "foto.bmp", "convertir"},
                 {&MDIForm1::mnuItemJ2KToBMP, "foto.jp2", "foto.bmp", "jasper"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada + std::string(" > ") + c.salida);
        Banco b;
        const QString entrada = b.carpeta.Usuario(c.entrada);
        const QString salida = b.carpeta.Usuario(c.salida);
        const QString bmp = EscribirBmp(b.carpeta.Usuario("fuente.bmp"), 32, 24);
        if (entrada.endsWith(".jpg"))
            ASSERT_TRUE(Leer(bmp).save(entrada, "JPG"));
        else if (entrada.endsWith(".jp2"))
            ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvAJP2(bmp, entrada), {entrada}));
        else
            ASSERT_TRUE(QFile::copy(bmp, entrada));
        Crear(salida, "el original sin pérdidas del usuario");
        b.carpeta.Espiar(c.herramienta);
        b.Menu((*b.mdi).*c.accion);
        FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
        Abrir(b, entrada);
        const int antes = b.carpeta.Llamadas(c.herramienta);

        b.preguntas.respuestas.enqueue(false);
        Convertir(b);
        EXPECT_EQ(b.preguntas.textos, QStringList{"El fichero \"" + salida + "\" ya existe. ¿Reemplazarlo?"});
        EXPECT_EQ(Contenido(salida), "el original sin pérdidas del usuario");
        EXPECT_EQ(b.carpeta.Llamadas(c.herramienta), antes) << "no tool ran";
        EXPECT_FALSE(f->Picture2->isVisibleTo(f));
        EXPECT_TRUE(f->Command1->isVisibleTo(f));
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();

        b.preguntas.respuestas.enqueue(true);
        Convertir(b);
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        EXPECT_EQ(b.carpeta.Llamadas(c.herramienta), antes + 1);
        EXPECT_NE(Contenido(salida), "el original sin pérdidas del usuario");
        EXPECT_TRUE(f->Picture2->isVisibleTo(f));
        EXPECT_EQ(f->Label2->text(), salida);
    }
}

// The display copy of a JPEG 2000 file to mark stays for the marking.
TEST(Conversion, AJp2OpenedForMarkingKeepsItsDisplayCopy)
{
    Banco b;
    const QString jp2 = b.carpeta.Usuario("foto.jp2");
    ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno,
                                   GuionConvAJP2(EscribirBmp(b.carpeta.Usuario("foto.bmp"), 24, 16), jp2), {jp2}));
    b.Menu(b.mdi->MnuItemJ2kUnaVez);
    Abrir(b, jp2);
    EXPECT_EQ(b.dialogo.filtros.last(), "JPG2000 (*.jp2)|*.jp2");
    EXPECT_EQ(b.estado().rutaImgCorrecta, b.Trabajo("ImgCorrecta.bmp"));
    EXPECT_EQ(Leer(b.Trabajo("ImgCorrecta.bmp")).size(), QSize(24, 16));
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormMarcar>()->Picture1->size(), QSize(24, 16));
    EXPECT_EQ(b.estado().ficheroSalida, jp2);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

TEST(Conversion, AJp2ThatCannotBeConvertedForDisplayLeavesTheWindowAsItWas)
{
    Banco b;
    const QString jp2 = b.carpeta.Usuario("roto.jp2");
    Crear(jp2, "no es JPEG 2000");
    Crear(b.Trabajo("ImgCorrecta.bmp"), "copia de una ejecución anterior");
    b.Menu(b.mdi->mnuItemJ2KToBMP);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, jp2);

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(b.Trabajo("ImgCorrecta.bmp")))
        << b.mensajes.textos[0].toStdString();
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
}

} // namespace

namespace {

// A result never outlives what it came from: choosing another conversion
// empties the result side; the title names what is converted, PNG too.
TEST(Conversion, TheResultGoesWhenTheOperationChangesAndTheTitleNamesTheInput)
{
    Banco b;
    const QString bmp = EscribirBmp(b.carpeta.Usuario("uno.bmp"), 40, 30);
    const QString png = b.carpeta.Usuario("dos.png");
    ASSERT_TRUE(Leer(EscribirBmp(b.carpeta.Usuario("modelo.bmp"), 30, 20)).save(png, "PNG"));

    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_EQ(f->Caption(), "Convertir BMP en JPG");
    Abrir(b, png);
    EXPECT_EQ(f->Caption(), "Convertir PNG en JPG");
    Convertir(b);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    ASSERT_TRUE(f->Picture2->isVisibleTo(f));

    // Another operation, and then another input: the earlier result is gone at once.
    b.Menu(b.mdi->mnuItemBMPToJ2K);
    EXPECT_EQ(f->Caption(), "Convertir BMP en JP2");
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
    EXPECT_FALSE(f->Label2->isVisibleTo(f));
    EXPECT_TRUE(f->Label2->text().isEmpty());
    Abrir(b, bmp);
    EXPECT_EQ(f->Caption(), "Convertir BMP en JP2");
    EXPECT_FALSE(f->Picture2->isVisibleTo(f));
    EXPECT_EQ(f->Picture1->Fichero(), bmp);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

// A JPEG cut short is still decoded, its missing part of one colour: it is
// shown with a message that says it is damaged, and so is its conversion,
// with convertir's own warning.
TEST(Conversion, ATruncatedJpegIsShownAndConvertedWithTheDamageMessage)
{
    if (!CarpetaAplicacion::Real("convertir"))
        GTEST_SKIP() << "convertir is not part of this build";
    Banco b;
    const QString jpg = b.carpeta.Usuario("cortada.jpg");
    const QString fuente = EscribirTextura(b.carpeta.Usuario("fuente.bmp"), 160, 120);
    ::Convertir(b.carpeta, 1, fuente, jpg);
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();

    b.Menu(b.mdi->mnuItemJPGToBMP);
    FormConvertir1* v = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, jpg);
    ASSERT_EQ(b.mensajes.textos.size(), 1) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("La imagen \"" + jpg + "\" está dañada o incompleta"));
    EXPECT_TRUE(b.mensajes.textos[0].contains("Mensaje del decodificador:"));
    EXPECT_TRUE(v->Picture1->isVisibleTo(v));
    EXPECT_EQ(v->Picture1->size(), QSize(160, 120));

    Convertir(b);
    ASSERT_EQ(b.mensajes.textos.size(), 2) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_TRUE(b.mensajes.textos[1].startsWith("La imagen \"" + jpg + "\" está dañada o incompleta"));
    EXPECT_TRUE(b.mensajes.textos[1].contains("Premature end of JPEG file")) << b.mensajes.textos[1].toStdString();
    EXPECT_TRUE(v->Picture2->isVisibleTo(v));
    EXPECT_EQ(Leer(b.carpeta.Usuario("cortada.bmp")).size(), QSize(160, 120));

    // A whole JPEG says nothing.
    b.mensajes.textos.clear();
    b.Menu(b.mdi->mnuItemCerrar);
    const QString entera = b.carpeta.Usuario("entera.jpg");
    ::Convertir(b.carpeta, 1, fuente, entera);
    Abrir(b, entera);
    Convertir(b);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

} // namespace
