// What a picture box reads and holds: only the top-left part that a box cut
// to 5000 twips can show (a bitmap's other rows are not even read), cut once
// to the box, and nothing once the box is hidden; and the bitmaps the
// analysis window shrinks from their rows.
#include "Apoyo.h"
#include "Bmp24.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormMarcar.h"
#include "FormImagen.h"
#include "FormMostrarPasos.h"
#include "Twips.h"
#include <QDirIterator>
#include <QImageReader>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The pixel (x, y) of the fixture bitmaps: each differs from its neighbours.
QRgb PixelVariado(int x, int y)
{
    return qRgb((x * y + 11) & 255, (y * 5 + x * 3) & 255, (x * 7 + y) & 255);
}

// A 24-bit bitmap of w x h pixels given by `pixel`; rows stored top-down when
// asked, and `hueco` bytes between the header and the pixels (which the
// header's offset then points past).
QString Bmp24(const QString& ruta, int ancho, int alto, bool arribaAbajo, int hueco = 0,
              QRgb (*pixel)(int x, int y) = PixelVariado)
{
    const int paso = (ancho * 3 + 3) / 4 * 4;
    QByteArray b(54 + hueco + paso * alto, '\0');
    auto u16 = [&b](int i, quint16 v) { qToLittleEndian(v, b.data() + i); };
    auto u32 = [&b](int i, quint32 v) { qToLittleEndian(v, b.data() + i); };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, b.size());
    u32(10, 54 + hueco);
    u32(14, 40);
    u32(18, ancho);
    u32(22, static_cast<quint32>(arribaAbajo ? -alto : alto));
    u16(26, 1);
    u16(28, 24);
    for (int y = 0; y < alto; ++y) {
        const int fila = arribaAbajo ? y : alto - 1 - y;
        for (int x = 0; x < ancho; ++x) {
            char* p = b.data() + 54 + hueco + fila * paso + x * 3;
            const QRgb c = pixel(x, y);
            p[0] = static_cast<char>(qBlue(c));
            p[1] = static_cast<char>(qGreen(c));
            p[2] = static_cast<char>(qRed(c));
        }
    }
    Crear(ruta, b);
    return ruta;
}

// The files to read: the corpus's bitmaps and JPEGs that Qt reads the same
// way twice, and bitmaps of the layouts a tool or a user may give.
QStringList Muestras(const CarpetaAplicacion& carpeta)
{
    QStringList r = {Bmp24(carpeta.Usuario("abajo.bmp"), 37, 29, false),
                     Bmp24(carpeta.Usuario("arriba.bmp"), 37, 29, true),
                     Bmp24(carpeta.Usuario("hueco.bmp"), 6, 5, false, 1024),
                     Bmp24(carpeta.Usuario("uno.bmp"), 1, 1, false),
                     EscribirBmp(carpeta.Usuario("qt.bmp"), 401, 350)};
    // Cut short: the pixels the header promises are not all there.
    QFile abajo(r[0]);
    EXPECT_TRUE(abajo.open(QIODevice::ReadOnly));
    r << carpeta.Usuario("corto.bmp");
    Crear(r.last(), abajo.readAll().chopped(200));
    const QString corpus = QStringLiteral(QVE_CORPUS_DIR);
    if (!corpus.isEmpty()) {
        for (const char* carpetaCorpus : {"/bmpsuite/g", "/bmpsuite/q", "/jpeg", "/photos"}) {
            QDirIterator it(corpus + carpetaCorpus, {"*.bmp", "*.jpg", "*.jpeg"}, QDir::Files);
            while (it.hasNext())
                r << it.next();
        }
    }
    return r;
}

// Whether Qt's reader sets every pixel of the file: a damaged file whose
// pixels it leaves as memory held them (an RLE bitmap that skips pixels, rows
// cut short) is no reference. The reader reads into an image of the right size
// and format when given one, so the file is read twice over two opposite
// fills, which must not show through.
bool LecturaDefinida(const QString& ruta, const QImage& entera)
{
    if (entera.isNull())
        return true;
    QImage lecturas[2];
    const uint rellenos[2] = {0u, ~0u};
    for (int i = 0; i < 2; ++i) {
        lecturas[i] = QImage(entera.size(), entera.format());
        lecturas[i].setColorTable(entera.colorTable());
        lecturas[i].fill(rellenos[i]);
        QImageReader lector(ruta);
        if (!lector.read(&lecturas[i]))
            return false;
    }
    return lecturas[0] == lecturas[1] && lecturas[0] == entera;
}

TEST(LeerImagen, APartIsTheTopLeftOfThePictureAsQtReadsItAndTheSizeIsTheWholes)
{
    CarpetaAplicacion carpeta;
    int leidas = 0;
    for (const QString& ruta : Muestras(carpeta)) {
        SCOPED_TRACE(ruta.toStdString());
        const QImage entera(ruta);
        if (!LecturaDefinida(ruta, entera))
            continue;
        for (const QSize hasta : {QSize(9, 7), QSize(1, 40), QSize(5000, 5000), QSize()}) {
            MensajesRecogidos mensajes;
            const std::optional<ImagenLeida> leida = LeerImagen(ruta, mensajes, hasta);
            ASSERT_EQ(leida.has_value(), !entera.isNull()) << mensajes.textos.join("\n").toStdString();
            if (!leida)
                continue;
            const QSize parte = hasta.isEmpty() ? entera.size() : entera.size().boundedTo(hasta);
            EXPECT_EQ(leida->tamano, entera.size());
            EXPECT_EQ(leida->vista.convertToFormat(QImage::Format_RGB32),
                      entera.copy(QRect(QPoint(0, 0), parte)).convertToFormat(QImage::Format_RGB32))
                << hasta.width() << " x " << hasta.height();
            ++leidas;
        }
    }
    EXPECT_GE(leidas, 5 * 4);
}

// Read whole, a bitmap above Qt's allocation limit is refused as Qt refuses
// it; the part a box shows is read all the same.
TEST(LeerImagen, AWholeBitmapAboveQtsLimitIsRefusedButItsPartIsRead)
{
    CarpetaAplicacion carpeta;
    const QString ruta = Bmp24(carpeta.Usuario("grande.bmp"), 700, 600, false);
    const int antes = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // megabytes
    MensajesRecogidos mensajes;
    const std::optional<ImagenLeida> entera = LeerImagen(ruta, mensajes);
    const std::optional<ImagenLeida> parte = LeerImagen(ruta, mensajes, QSize(333, 333));
    QImageReader::setAllocationLimit(antes);
    EXPECT_FALSE(entera.has_value());
    EXPECT_EQ(mensajes.textos.size(), 1);
    ASSERT_TRUE(parte.has_value());
    EXPECT_EQ(parte->tamano, QSize(700, 600));
}

// The analysis window's pictures: a bitmap shrunk from its rows, each pixel
// the mean of its block. The fixture's blocks are 3 x 4 pixels of one colour
// give or take 2 across each row, so each mean is the block's colour; rows
// are padded, stored either way, and behind a gap.
TEST(ReducirBmp24, EachPixelIsTheMeanOfItsBlockHoweverTheRowsAreStored)
{
    CarpetaAplicacion carpeta;
    const auto bloque = [](int bx, int by) { return qRgb(20 + bx * 23, 40 + by * 37, 200 - bx * 9 - by * 11); };
    const auto pixel = [](int x, int y) {
        const QRgb c = qRgb(20 + x / 3 * 23, 40 + y / 4 * 37, 200 - x / 3 * 9 - y / 4 * 11);
        const int d = (x % 3 - 1) * 2;
        return qRgb(qRed(c) + d, qGreen(c) - d, qBlue(c) + d);
    };
    for (const auto& [nombre, arribaAbajo, hueco] :
         {std::tuple{"abajo.bmp", false, 0}, std::tuple{"arriba.bmp", true, 0}, std::tuple{"hueco.bmp", false, 100}}) {
        SCOPED_TRACE(nombre);
        const QString ruta = Bmp24(carpeta.Usuario(nombre), 30, 20, arribaAbajo, hueco, pixel);
        const std::optional<QImage> r = ReducirBmp24(ruta, QSize(10, 5));
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->size(), QSize(10, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(QColor(r->pixel(x, y)), QColor(bloque(x, y))) << x << ", " << y;
    }
    // Nothing to shrink, or nothing to shrink from.
    const QString ruta = Bmp24(carpeta.Usuario("uno.bmp"), 30, 20, false);
    EXPECT_FALSE(ReducirBmp24(ruta, QSize(31, 5)).has_value());
    EXPECT_FALSE(ReducirBmp24(ruta, QSize(10, 0)).has_value());
    QFile corto(ruta);
    ASSERT_TRUE(corto.open(QIODevice::ReadOnly));
    Crear(carpeta.Usuario("corto.bmp"), corto.readAll().chopped(10));
    EXPECT_FALSE(ReducirBmp24(carpeta.Usuario("corto.bmp"), QSize(10, 5)).has_value());
}

// A box holds what it shows: its picture cut as the box is cut, and nothing
// when it is hidden, unless it is to show the same picture again.
TEST(CajaImagen, HoldsOnlyThePartItShowsAndNothingOnceHidden)
{
    QWidget ventana;
    ventana.resize(800, 800);
    QLabel cabecera("Imagen", &ventana);
    QFrame* marco = CrearRectangulo(&ventana, 240, 840, 3000, 9000);
    CajaImagen* caja = CrearCajaImagen(&ventana, 480, 1320, 5255, 5295);
    caja->SetMarco(marco, &cabecera);
    ventana.show();

    QImage grande(900, 700, QImage::Format_RGB32);
    grande.fill(Qt::darkGreen);
    caja->MostrarImagen(grande);
    caja->Recortar5000();
    EXPECT_EQ(caja->height(), TwipsAPixeles(5000));
    EXPECT_LT(caja->width(), TwipsAPixeles(5000)) << "cut to its frame";
    EXPECT_EQ(caja->pixmap().size(), caja->size());

    caja->hide();
    EXPECT_FALSE(caja->TieneImagen());

    caja->ConservarOculta(true);
    caja->MostrarImagen(grande);
    caja->Recortar5000();
    caja->show();
    caja->hide();
    caja->show();
    EXPECT_TRUE(caja->TieneImagen());
    EXPECT_EQ(caja->pixmap().size(), caja->size());
}

// Through the real commands: no picture box of a work window holds more of
// its picture than it shows, however large the picture.
TEST(CajaImagen, TheWorkWindowsHoldNoMoreOfALargePictureThanTheyShow)
{
    Banco b;
    const auto comprobar = [](QWidget* ventana) {
        for (CajaImagen* caja : ventana->findChildren<CajaImagen*>()) {
            SCOPED_TRACE(NombreLeido(caja).toStdString());
            if (caja->TieneImagen()) {
                EXPECT_LE(caja->pixmap().width(), caja->width());
                EXPECT_LE(caja->pixmap().height(), caja->height());
            }
        }
    };
    // The operation's menu item, Abrir with the file, then the window's button.
    const auto abrirYPulsar = [&b](QAction* operacion, const QString& fichero, auto* ventana) {
        b.Menu(operacion);
        b.dialogo.respuestas.enqueue(fichero);
        b.Menu(b.mdi->mnuItemAbrir);
        ventana = b.mdi->ventanas.SiCargada<std::remove_pointer_t<decltype(ventana)>>();
        ventana->Command1->click();
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        EXPECT_TRUE(ventana->Picture2->TieneImagen());
        return ventana;
    };
    comprobar(abrirYPulsar(b.mdi->mnuItemBMPtoJPG, EscribirBmp(b.carpeta.Usuario("grande.bmp"), 700, 520),
                           static_cast<FormConvertir1*>(nullptr)));
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    const QString jpg = b.carpeta.Usuario("grande.jpg");
    comprobar(abrirYPulsar(b.mdi->MnuItemJPGUnaVez, jpg, static_cast<FormMarcar*>(nullptr)));

    b.Menu(b.mdi->MnuItemJPGPasos);
    FormMostrarPasos* p = b.mdi->ventanas.SiCargada<FormMostrarPasos>();
    b.preguntas.respuestas << true << true;
    b.dialogo.respuestas.enqueue(jpg);
    p->Command4->click();
    p->Command3->click();  // "Al Final": both pictures
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_TRUE(p->Picture1->TieneImagen());
    EXPECT_TRUE(p->Picture2->TieneImagen());
    comprobar(p);

    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    FormDesmarcar* d = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    b.dialogo.respuestas << jpg << b.carpeta.Usuario("grande_Marcada.jpg");
    d->Command1->click();
    d->Command2->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_TRUE(d->Picture2->TieneImagen());
    comprobar(d);
}

// The conversion, marking and recognition windows show the whole picture,
// shrunk to fit their box with its aspect kept (the bottom-right corner is
// there); a click or Enter shows it at full size in the image window, which
// opens beside the work window and leaves it, its menus and its input alone.
TEST(CajaImagen, AWorkWindowShowsA600x400PictureWholeAndAClickShowsItAtFullSize)
{
    Banco b;
    // Four quarters of four colours: a cut picture lacks three of them.
    QImage modelo(600, 400, QImage::Format_RGB32);
    const QRgb cuartos[4] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(220, 220, 40)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            modelo.setPixel(x, y, cuartos[(x >= 300) + 2 * (y >= 200)]);
    const QString bmp = b.carpeta.Usuario("seiscientos.bmp");
    ASSERT_TRUE(modelo.save(bmp, "BMP"));

    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    b.dialogo.respuestas.enqueue(bmp);
    b.Menu(b.mdi->mnuItemAbrir);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    CajaImagen* caja = f->Picture1;
    const QImage vista = caja->pixmap().toImage();
    EXPECT_EQ(vista.size(), caja->size());
    EXPECT_LE(caja->width(), TwipsAPixeles(5000));
    EXPECT_LE(caja->height(), TwipsAPixeles(5000));
    EXPECT_GE(caja->width(), TwipsAPixeles(5000) - 2) << "as large as the box may be";
    EXPECT_NEAR(double(caja->width()) / caja->height(), 1.5, 0.02) << "the aspect kept";
    const QPoint esquinas[4] = {{2, 2}, {vista.width() - 3, 2}, {2, vista.height() - 3},
                                {vista.width() - 3, vista.height() - 3}};
    for (int i = 0; i < 4; ++i) {
        const QRgb p = vista.pixel(esquinas[i]);
        EXPECT_NEAR(qRed(p), qRed(cuartos[i]), 8) << i;
        EXPECT_NEAR(qGreen(p), qGreen(cuartos[i]), 8) << i;
        EXPECT_NEAR(qBlue(p), qBlue(cuartos[i]), 8) << i;
    }
    // Inside its frame, as before.
    EXPECT_TRUE(f->Shape1->geometry().contains(caja->geometry()));

    // A click: the whole picture at full size, beside the conversion window.
    QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(10, 10));
    FormImagen* imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    ASSERT_NE(imagen, nullptr);
    EXPECT_EQ(imagen->Picture1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), modelo);
    EXPECT_EQ(imagen->Caption(), "seiscientos.bmp");
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), f);
    EXPECT_EQ(b.estado().CommonDialog1.FileName, bmp);
    EXPECT_TRUE(b.mdi->mnuItemCerrar->isEnabled());
    // Closing it leaves the conversion as it was: it still converts this input.
    b.mdi->ventanas.Descargar(Ventana::Imagen);
    EXPECT_EQ(b.estado().CommonDialog1.FileName, bmp);
    f->Command1->click();
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(b.carpeta.Usuario("seiscientos.jpg")).size(), QSize(600, 400));
    ASSERT_TRUE(f->Picture2->TieneImagen());
    EXPECT_NEAR(double(f->Picture2->width()) / f->Picture2->height(), 1.5, 0.02);

    // Enter on the result: the JPEG written.
    f->Picture2->setFocus();
    QTest::keyClick(f->Picture2, Qt::Key_Return);
    imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    ASSERT_NE(imagen, nullptr);
    EXPECT_EQ(imagen->Picture1->pixmap().size(), QSize(600, 400));
    EXPECT_EQ(imagen->Caption(), "seiscientos.jpg");
    // Aplicaciones > Ver is a command of its own: it closes the work window.
    b.dialogo.respuestas.enqueue(bmp);
    b.Menu(b.mdi->mnuVer);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), nullptr);
    EXPECT_NE(b.mdi->ventanas.SiCargada<FormImagen>(), nullptr);

    // The recognition window's boxes, smaller than 5000 twips, fit it whole too.
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    FormDesmarcar* d = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    b.dialogo.respuestas << b.carpeta.Usuario("seiscientos.jpg");
    d->Command1->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_TRUE(d->Shape1->geometry().contains(d->Picture1->geometry()));
    EXPECT_NEAR(double(d->Picture1->width()) / d->Picture1->height(), 1.5, 0.02);
    EXPECT_GT(d->Picture1->width(), TwipsAPixeles(4000)) << "shrunk to the frame, not cut";
}

} // namespace
