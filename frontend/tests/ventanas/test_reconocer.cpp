// Recognition end to end: the recognition window and its steps viewer driven
// through the real menu actions and buttons, with the real convertir, jasper,
// marca and desmarca in an application folder whose name holds blanks and
// shell characters. Marked images are made here with the tools themselves,
// as the marking command makes them.
#include "Apoyo.h"
#include "Controles.h"
#include "FicherosTexto.h"
#include "FormDesmarcar.h"
#include "FormMarcar.h"
#include "FormPasosDesmarcar.h"
#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QProcess>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include "VentanaAyuda.h"
#include "Veredictos.h"
#include <gtest/gtest.h>

namespace {

#define REQUIERE_HERRAMIENTAS()                                               \
    if (!HerramientasReales())                                                \
    GTEST_SKIP() << "convertir, jasper, marca and desmarca are not all part of this build"

QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The res.txt that desmarca writes for bitmaps made from the same files.
QString ResultadoDirecto(const CarpetaAplicacion& c, int formato, const QString& original, const QString& marcada,
                         const QString& marca)
{
    const QString carpeta = c.Usuario("directo");
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    Convertir(c, formato, marcada, carpeta + "/out.bmp");
    Convertir(c, formato, original, carpeta + "/imagOriginal.bmp");
    QFile::copy(marca, carpeta + "/mtotal.txt");
    Herramienta(c, "desmarca", {"imagOriginal.bmp"}, carpeta);
    return QString::fromUtf8(Contenido(carpeta + "/res.txt"));
}

FormDesmarcar* AbrirReconocer(Banco& b, int formato)
{
    b.Menu(formato == 1 ? b.mdi->MnuItemDesmarcarJPG : b.mdi->MnuItemDesmarcarJP2);
    return b.mdi->ventanas.SiCargada<FormDesmarcar>();
}

// Chooses a file through one of the "Cargar..." buttons.
void Cargar(Banco& b, QPushButton* boton, const std::optional<QString>& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    boton->click();
}

void ElegirLosTres(Banco& b, FormDesmarcar* f, const Marcado& m)
{
    Cargar(b, f->Command1, m.original);
    Cargar(b, f->Command2, m.marcada);
    Cargar(b, f->Command4, m.marca);
}

FormPasosDesmarcar* Visor(Banco& b)
{
    return b.mdi->ventanas.SiCargada<FormPasosDesmarcar>();
}

std::string Mensajes(const Banco& b)
{
    return b.mensajes.textos.join("\n").toStdString();
}

const QStringList kFicherosDetector = {"res.txt",      "bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt",
                                       "zig0e.txt",    "zig1e.txt",    "mbloquee.txt", "derror.txt",   "out.bmp",
                                       "imagOriginal.bmp", "mtotal.txt", "ImgCorrecta.bmp"};

// Marks a JPEG and a JPEG 2000 image, recognises each with its original,
// marked image and mark file, and then the unmarked original against itself.
TEST(Reconocer, MarkedImagesOfBothFormatsGiveTheDetectorsOwnCountsAndTheOriginalNone)
{
    REQUIERE_HERRAMIENTAS();
    for (const int formato : {1, 2}) {
        SCOPED_TRACE(formato == 1 ? "JPG" : "JP2");
        Banco b;
        const Marcado m = MarcarConHerramientas(b.carpeta, formato, "foto con blancos it's");
        const QString esperado = ResultadoDirecto(b.carpeta, formato, m.original, m.marcada, m.marca);
        ASSERT_TRUE(esperado.startsWith("Bloques en los que\r\nsi se detecta marca: ")) << esperado.toStdString();

        FormDesmarcar* f = AbrirReconocer(b, formato);
        ElegirLosTres(b, f, m);
        const QString filtro = formato == 1 ? "JPG (*.jpg)|*.jpg" : "JPG2000 (*.jp2)|*.jp2";
        EXPECT_EQ(b.dialogo.filtros, (QStringList{filtro, filtro, "TEXTO (*.txt)|*.txt"}));
        // Both pictures are shown, from display copies for JPEG 2000.
        EXPECT_EQ(f->Picture1->size(), QSize(72, 56));
        EXPECT_EQ(f->Picture2->size(), QSize(72, 56));
        EXPECT_EQ(f->Text1->Text(), QString::fromUtf8(Contenido(m.marca)));
        ASSERT_TRUE(f->Command3->isVisibleTo(f));

        f->Command3->click();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        EXPECT_TRUE(f->Command5->isVisibleTo(f));
        EXPECT_TRUE(f->Command6->isVisibleTo(f));
        EXPECT_EQ(Contenido(b.Trabajo("mtotal.txt")), Contenido(m.marca) + "\r\n");

        f->Command5->click();  // "Ver Resultados"
        FormPasosDesmarcar* p = Visor(b);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Visible());
        EXPECT_TRUE(f->Visible()) << "the viewer opens beside the recognition window";
        EXPECT_EQ(p->Label2->text(), "PASO 5");
        EXPECT_EQ(p->Label3->text(), " ESTADÍSTICAS OBTENIDAS");
        EXPECT_EQ(p->Leyenda[7]->text(), "RESULTADOS");
        EXPECT_EQ(p->Text[7]->Text(), esperado);
        EXPECT_EQ(p->Text[7]->blockCount(), 9) << "every line of res.txt, the empty ones too";
        p->CommandSiguiente->click();
        EXPECT_EQ(p->Label2->text(), "PASO 5");
        EXPECT_EQ(b.estado().pasoDesmarcar, 6);

        // The unmarked original against itself, while the viewer is open.
        Cargar(b, f->Command2, m.original);
        f->Command3->click();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        b.Asentar();
        EXPECT_EQ(Visor(b), nullptr) << "the viewer of the previous recognition closed";
        f->Command5->click();
        const QString res = Visor(b)->Text[7]->Text();
        EXPECT_TRUE(res.startsWith("Bloques en los que\r\nsi se detecta marca: 0\r\n")) << res.toStdString();
        EXPECT_TRUE(res.endsWith("Porcentaje de deteccion: 0.000000 \r\n")) << res.toStdString();
        EXPECT_EQ(res, ResultadoDirecto(b.carpeta, formato, m.original, m.original, m.marca));
    }
}

// The whole workbench: "Marcar..." > "De una vez" writes the marked image and
// the mark file beside the original, and "Reconocer Marca..." reads them back.
TEST(Reconocer, WhatTheWorkbenchMarksItRecognises)
{
    REQUIERE_HERRAMIENTAS();
    for (const int formato : {1, 2}) {
        SCOPED_TRACE(formato == 1 ? "JPG" : "JP2");
        Banco b;
        const QString original = b.carpeta.Usuario("foto it's" + Extension(formato));
        Convertir(b.carpeta, formato, EscribirTextura(b.carpeta.Usuario("fuente.bmp"), 80, 64), original);
        b.Menu(formato == 1 ? b.mdi->MnuItemJPGUnaVez : b.mdi->MnuItemJ2kUnaVez);
        b.dialogo.respuestas.enqueue(original);
        b.Menu(b.mdi->mnuItemAbrir);
        b.mdi->ventanas.SiCargada<FormMarcar>()->Command1->click();  // "Marca"
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        const Marcado m{original, b.carpeta.Usuario("foto it's_Marcada" + Extension(formato)),
                        b.carpeta.Usuario("foto it's_Marca_Generada.txt")};
        ASSERT_TRUE(QFile::exists(m.marcada));
        ASSERT_TRUE(QFile::exists(m.marca));

        FormDesmarcar* f = AbrirReconocer(b, formato);
        b.Asentar();
        ElegirLosTres(b, f, m);
        f->Command3->click();
        f->Command5->click();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        const QString res = Visor(b)->Text[7]->Text();
        EXPECT_EQ(res, ResultadoDirecto(b.carpeta, formato, m.original, m.marcada, m.marca));
        EXPECT_FALSE(res.contains("si se detecta marca: 0\r\n")) << res.toStdString();
    }
}

// A desmarca that leaves each of its files with the file's own name in it, so
// that every box can be checked against the file it must show.
void DetectorQueNombraSusFicheros(const CarpetaAplicacion& c)
{
    QString cuerpo = "[ \"$1\" = imagOriginal.bmp ] || exit 9\n";
    for (const char* f : {"res.txt", "bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt", "zig0e.txt",
                          "zig1e.txt", "mbloquee.txt"})
        cuerpo += QString("printf '%1\\r\\n' > %1\n").arg(f);
    c.HerramientaSh("desmarca", cuerpo);
}

// Opens the viewer through "Por Pasos" after a recognition of two small JPEGs.
FormPasosDesmarcar* PorPasos(Banco& b)
{
    const QString jpg = b.carpeta.Usuario("foto.jpg");
    EXPECT_TRUE(QImage(16, 16, QImage::Format_RGB888).save(jpg, "JPG"));
    Crear(b.carpeta.Usuario("marca.txt"), "0.5 \r\n\r\n");
    DetectorQueNombraSusFicheros(b.carpeta);
    FormDesmarcar* f = AbrirReconocer(b, 1);
    ElegirLosTres(b, f, {jpg, jpg, b.carpeta.Usuario("marca.txt")});
    f->Command3->click();
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    f->Command6->click();
    return Visor(b);
}

struct Esperado {
    QStringList ficheros;  // file of Text1 .. Text8, empty where the box is hidden
    QStringList captions;  // the caption over each shown box
    bool flechas, signos;
};

void ComprobarPaso(FormPasosDesmarcar* p, int paso)
{
    SCOPED_TRACE("PASO " + std::to_string(paso));
    const QString zo = "Zigzag del bloque central de la imagen original con ITDC realizada";
    const QString zm = "Zigzag del bloque central de la imagen marcada con ITDC realizada";
    const QString io = "Bloque 8x8 tras ITDC de imagen original";
    const QString im = "Bloque 8x8 tras ITDC de imagen marcada";
    const Esperado esperados[5] = {
        {{"bloque1e.txt", "bloque0e.txt", "bloque2e.txt", "bloque3e.txt", "", "", "", ""},
         {"Bloque 8x8 inicial de imagen marcada", "Bloque 8x8 inicial de imagen original", io, im},
         true, false},
        {{"bloque3e.txt", "bloque2e.txt", "zig0e.txt", "zig1e.txt", "", "", "", ""}, {im, io, zo, zm}, true, false},
        {{"", "", "", "", "zig0e.txt", "zig1e.txt", "mbloquee.txt", ""},
         {zo, zm, "Marca extraída del bloque central de la imagen marcada"}, false, true},
        {{"", "", "", "", "", "", "", "formula.txt"}, {QStringLiteral("FÓRMULA DE COMPROBACIÓN DE LA MARCA")}, false,
         false},
        {{"", "", "", "", "", "", "", "res.txt"}, {"RESULTADOS"}, false, false},
    };
    const Esperado& e = esperados[paso - 1];
    EXPECT_EQ(p->Label2->text(), "PASO " + QString::number(paso));
    qsizetype n = 0;
    for (int i = 0; i < 8; ++i) {
        const QString& fichero = e.ficheros[i];
        EXPECT_EQ(p->Text[i]->isVisibleTo(p), !fichero.isEmpty()) << "Text" << i + 1;
        EXPECT_EQ(p->Leyenda[i]->isVisibleTo(p), !fichero.isEmpty()) << "caption of Text" << i + 1;
        if (fichero.isEmpty())
            continue;
        const QString contenido =
            fichero == "formula.txt" ? LineasConCrLf(Contenido(QVE_FORMULA)) : fichero + "\r\n";
        EXPECT_EQ(p->Text[i]->Text(), contenido) << "Text" << i + 1;
        EXPECT_EQ(p->Leyenda[i]->text(), e.captions[n++]) << "caption of Text" << i + 1;
        EXPECT_EQ(NombreLeido(p->Text[i]), p->Leyenda[i]->text()) << "a screen reader names Text" << i + 1;
    }
    EXPECT_EQ(p->Label14->isVisibleTo(p), e.flechas);
    EXPECT_EQ(p->Label15->isVisibleTo(p), e.flechas);
    // No sum of the zigzags: no sign between them, an arrow to the mark.
    EXPECT_FALSE(p->Label9->isVisibleTo(p));
    EXPECT_EQ(p->Label10->isVisibleTo(p), e.signos);
    if (e.signos) {
        EXPECT_EQ(p->Label10->text(), "=>");
    }
}

TEST(PasosDesmarcar, StepsShowTheirFilesAndTheCounterRepeatsAtBothEnds)
{
    Banco b;
    FormPasosDesmarcar* p = PorPasos(b);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Visible());
    EXPECT_EQ(p->Caption(), "Muestra Pasos");
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());
    ComprobarPaso(p, 1);
    EXPECT_EQ(p->Label3->text(), " Aplicar la ITDC sobre la imagen original y la marcada");
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);

    // The first "Siguiente" shows PASO 1 again, the fifth PASO 5.
    for (int paso = 1; paso <= 5; ++paso) {
        p->CommandSiguiente->click();
        ComprobarPaso(p, paso);
        EXPECT_EQ(p->Label3->text(), b.estado().tituloPaso);
        EXPECT_EQ(p->Label1->text(), b.estado().textoPaso);
    }
    EXPECT_EQ(b.estado().pasoDesmarcar, 6);
    p->CommandSiguiente->click();  // the sixth changes nothing
    ComprobarPaso(p, 5);
    EXPECT_EQ(b.estado().pasoDesmarcar, 5);
    p->CommandSiguiente->click();  // the seventh shows PASO 5 again
    EXPECT_EQ(b.estado().pasoDesmarcar, 6);

    p->Command2->click();  // "Al Principio"
    ComprobarPaso(p, 1);
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);
    p->CommandSiguiente->click();
    p->CommandSiguiente->click();
    ComprobarPaso(p, 2);
    p->Command3->click();  // "Al Final"
    ComprobarPaso(p, 5);
    EXPECT_EQ(b.estado().pasoDesmarcar, 5);

    // "Por Pasos" again puts the open viewer back at its first step.
    p->Command3->click();
    b.mdi->ventanas.SiCargada<FormDesmarcar>()->Command6->click();
    EXPECT_EQ(Visor(b), p);
    ComprobarPaso(p, 1);
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
}

TEST(PasosDesmarcar, AStepWhoseFileIsMissingIsAMessageAndTheShownStepStays)
{
    Banco b;
    FormPasosDesmarcar* p = PorPasos(b);
    for (int i = 0; i < 3; ++i)
        p->CommandSiguiente->click();
    ComprobarPaso(p, 3);
    QFile::remove(b.carpeta.Auxiliar("formula.txt"));

    p->CommandSiguiente->click();
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(b.carpeta.Auxiliar("formula.txt"))) << Mensajes(b);
    ComprobarPaso(p, 3);
    EXPECT_EQ(p->Label3->text(), QStringLiteral(" Extracción de la marca"));
    EXPECT_EQ(b.estado().pasoDesmarcar, 4) << "the next press tries PASO 4 again";
}

// A row of eight numbers shows whole in every box of the two rows, however
// wide the numbers the detector wrote; the zigzags of the row of three too.
TEST(PasosDesmarcar, TheWidestRowsShowWholeInEveryStep)
{
    Banco b;
    FormPasosDesmarcar* p = PorPasos(b);
    for (const char* bloque : {"bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt"})
        Crear(b.Trabajo(bloque), BloqueMasAncho());
    const QByteArray zigzag = QByteArray("-1023.999999 ").repeated(5) + "\r\n";
    for (const char* vector : {"zig0e.txt", "zig1e.txt", "mbloquee.txt"})
        Crear(b.Trabajo(vector), zigzag.repeated(4) + "-1023.999999 -1023.999999 ");
    for (int paso = 1; paso <= 3; ++paso) {
        SCOPED_TRACE("PASO " + std::to_string(paso));
        p->CommandSiguiente->click();
        for (int i = 0; i < 7; ++i)
            if (p->Text[i]->isVisibleTo(p))
                ComprobarQueCabe(p->Text[i]);
    }
}

// The centre box has no scroll bars: the explanation of the check must fit it.
TEST(PasosDesmarcar, TheFormulaFitsTheCentreBox)
{
    Banco b;
    FormPasosDesmarcar* p = PorPasos(b);
    for (int i = 0; i < 4; ++i)
        p->CommandSiguiente->click();
    ComprobarPaso(p, 4);
    CajaTexto* caja = p->Text[7];
    QCoreApplication::processEvents();
    EXPECT_EQ(caja->verticalScrollBar()->maximum(), 0) << "lines below the box's edge";
}

// Closing the viewer keeps the recognition's results while its window is
// open: "Ver Resultados" and "Por Pasos" show them again.
TEST(PasosDesmarcar, ClosingKeepsTheResultsForVerResultadosAndPorPasos)
{
    Banco b;
    FormPasosDesmarcar* p = PorPasos(b);
    FormDesmarcar* f = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    b.mdi->SetCaption("otro");
    p->Command1->click();  // "Salir"

    EXPECT_EQ(Visor(b), nullptr);
    EXPECT_TRUE(f->Visible());
    EXPECT_TRUE(f->Command5->isVisibleTo(f));
    EXPECT_TRUE(f->Command6->isVisibleTo(f));
    EXPECT_TRUE(f->Command3->isVisibleTo(f)) << "the three files are still chosen";
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);
    for (const QString& fichero : kFicherosDetector.mid(0, 8))
        EXPECT_TRUE(QFile::exists(b.Trabajo(fichero))) << fichero.toStdString();

    b.Asentar();
    f->Command5->click();  // "Ver Resultados": the statistics step
    p = Visor(b);
    ASSERT_NE(p, nullptr);
    ComprobarPaso(p, 5);
    p->Command1->click();
    b.Asentar();
    f->Command6->click();  // "Por Pasos"
    ASSERT_NE(Visor(b), nullptr);
    ComprobarPaso(Visor(b), 1);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    EXPECT_TRUE(QFile::exists(b.carpeta.Auxiliar("formula.txt")));
}

// Closing the recognition window, by "Salir" or because another work window
// opens, closes its steps viewer too, with the viewer's clean-up.
TEST(PasosDesmarcar, ClosesWithTheRecognitionWindow)
{
    for (const bool porSalir : {true, false}) {
        SCOPED_TRACE(porSalir ? "Salir" : "Marcar JPG");
        Banco b;
        PorPasos(b);
        FormDesmarcar* f = b.mdi->ventanas.SiCargada<FormDesmarcar>();
        if (porSalir)
            f->Command10->click();
        else
            b.Menu(b.mdi->MnuItemJPGUnaVez);
        b.Asentar();
        EXPECT_EQ(Visor(b), nullptr);
        EXPECT_EQ(b.mdi->ventanas.SiCargada<FormDesmarcar>(), nullptr);
        EXPECT_EQ(b.mdi->area->subWindowList().size(), porSalir ? 0 : 1);
        for (const QString& fichero : kFicherosDetector)
            EXPECT_FALSE(QFile::exists(b.Trabajo(fichero))) << fichero.toStdString();
        EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
        EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    }
}

TEST(Reconocer, TheRecogniseButtonIsThereExactlyWhileTheThreeFilesAreChosen)
{
    Banco b;
    const QString jpg = b.carpeta.Usuario("foto.jpg");
    ASSERT_TRUE(QImage(24, 16, QImage::Format_RGB888).save(jpg, "JPG"));
    Crear(b.carpeta.Usuario("primera.txt"), "1.000000 \r\n");
    Crear(b.carpeta.Usuario("segunda.txt"), "2.000000 \n3.000000 \r");
    FormDesmarcar* f = AbrirReconocer(b, 1);
    EXPECT_EQ(f->Caption(), "Obtener Marca en JPG");
    EXPECT_FALSE(f->Command3->isVisibleTo(f));

    Cargar(b, f->Command2, jpg);
    Cargar(b, f->Command4, b.carpeta.Usuario("primera.txt"));
    EXPECT_FALSE(f->Command3->isVisibleTo(f)) << "two of three";
    Cargar(b, f->Command4, b.carpeta.Usuario("segunda.txt"));
    EXPECT_EQ(f->Text1->Text(), "2.000000 \n3.000000 \r\n") << "only the second file's text";
    EXPECT_EQ(b.estado().textoMarca, f->Text1->Text());
    Cargar(b, f->Command1, jpg);
    EXPECT_TRUE(f->Command3->isVisibleTo(f));
    EXPECT_EQ(b.estado().rutaOriginal, jpg);
    EXPECT_EQ(b.estado().rutaMarcada, jpg);
    EXPECT_EQ(b.estado().rutaMarca, b.carpeta.Usuario("segunda.txt"));

    // Each "Borrar" forgets one choice and hides the buttons.
    const struct {
        QPushButton* borrar;
        QPushButton* cargar;
        QString* ruta;
        QString fichero;
    } casos[] = {{f->Command7, f->Command1, &b.estado().rutaOriginal, jpg},
                 {f->Command8, f->Command2, &b.estado().rutaMarcada, jpg},
                 {f->Command9, f->Command4, &b.estado().rutaMarca, b.carpeta.Usuario("primera.txt")}};
    for (const auto& c : casos) {
        c.borrar->click();
        EXPECT_TRUE(c.ruta->isEmpty());
        EXPECT_FALSE(f->Command3->isVisibleTo(f));
        Cargar(b, c.cargar, c.fichero);
        EXPECT_TRUE(f->Command3->isVisibleTo(f));
    }
    f->Command7->click();
    f->Command8->click();
    f->Command9->click();
    EXPECT_FALSE(f->Picture1->TieneImagen());
    EXPECT_FALSE(f->Picture2->TieneImagen());
    EXPECT_TRUE(f->Text1->Text().isEmpty());

    // The other format's command keeps the choices and changes the caption.
    Cargar(b, f->Command1, jpg);
    b.Menu(b.mdi->MnuItemDesmarcarJP2);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormDesmarcar>(), f);
    EXPECT_EQ(f->Caption(), "Obtener Marca en JP2");
    EXPECT_EQ(b.estado().formatoImagen, 2);
    EXPECT_EQ(b.estado().rutaOriginal, jpg);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
}

TEST(Reconocer, ACancelledOrUnreadableChoiceLeavesTheWindowAsItWas)
{
    Banco b;
    const QString jpg = b.carpeta.Usuario("foto.jpg");
    ASSERT_TRUE(QImage(24, 16, QImage::Format_RGB888).save(jpg, "JPG"));
    const QString rota = b.carpeta.Usuario("rota.jpg");
    Crear(rota, "no es JPEG");
    Crear(b.carpeta.Usuario("marca.txt"), "1.000000 \r\n");
    FormDesmarcar* f = AbrirReconocer(b, 1);
    Cargar(b, f->Command1, jpg);
    Cargar(b, f->Command4, b.carpeta.Usuario("marca.txt"));

    // The dialog keeps its last file on cancel; the marked side must not take it.
    Cargar(b, f->Command2, std::nullopt);
    EXPECT_FALSE(f->Picture2->TieneImagen());
    EXPECT_TRUE(b.estado().rutaMarcada.isEmpty());
    EXPECT_FALSE(f->Command3->isVisibleTo(f));
    EXPECT_EQ(b.estado().CommonDialog1.FileName, b.carpeta.Usuario("marca.txt"));

    Cargar(b, f->Command1, rota);
    Cargar(b, f->Command4, b.carpeta.Usuario("no existe.txt"));
    Cargar(b, f->Command4, b.carpeta.Usuario(""));  // a folder
    ASSERT_EQ(b.mensajes.textos.size(), 3) << Mensajes(b);
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("No se puede mostrar la imagen \"" + rota + "\""));
    EXPECT_TRUE(b.mensajes.textos[1].contains(b.carpeta.Usuario("no existe.txt")));
    EXPECT_EQ(b.estado().rutaOriginal, jpg);
    EXPECT_EQ(f->Picture1->size(), QSize(24, 16));
    EXPECT_EQ(b.estado().rutaMarca, b.carpeta.Usuario("marca.txt"));
    EXPECT_EQ(f->Text1->Text(), "1.000000 \r\n");
    EXPECT_EQ(b.estado().textoMarca, "1.000000 \r\n");
    EXPECT_EQ(b.estado().CommonDialog1.FileName, b.carpeta.Usuario("marca.txt"));
}

// The detector compares the two images block by block: a second picture of
// another size is refused at once, naming both files and sizes, whichever of
// the two is chosen second; the first choice stays.
TEST(Reconocer, PicturesOfDifferentSizesAreRefusedAsSoonAsBothAreChosen)
{
    for (const bool originalPrimero : {true, false}) {
        SCOPED_TRACE(originalPrimero ? "original first" : "marked image first");
        Banco b;
        const QString original = b.carpeta.Usuario("original.jpg");
        const QString marcada = b.carpeta.Usuario("marcada.jpg");
        ASSERT_TRUE(QImage(64, 40, QImage::Format_RGB888).save(original, "JPG"));
        ASSERT_TRUE(QImage(40, 64, QImage::Format_RGB888).save(marcada, "JPG"));
        FormDesmarcar* f = AbrirReconocer(b, 1);
        CajaImagen* primera = originalPrimero ? f->Picture1 : f->Picture2;
        CajaImagen* segunda = originalPrimero ? f->Picture2 : f->Picture1;
        Cargar(b, originalPrimero ? f->Command1 : f->Command2, originalPrimero ? original : marcada);
        Cargar(b, originalPrimero ? f->Command2 : f->Command1, originalPrimero ? marcada : original);

        EXPECT_EQ(b.mensajes.textos,
                  QStringList{"La imagen original \"" + original + "\" mide 64 x 40 píxeles y la marcada \"" + marcada +
                              "\" mide 40 x 64 píxeles: para reconocer la marca las dos deben medir lo mismo."});
        EXPECT_TRUE((originalPrimero ? b.estado().rutaMarcada : b.estado().rutaOriginal).isEmpty());
        EXPECT_FALSE(segunda->TieneImagen());
        EXPECT_TRUE(segunda->Indicacion()->isVisibleTo(f)) << "the box still says what to do";
        EXPECT_TRUE(primera->TieneImagen());

        // Forgetting the first choice lets the other size in.
        (originalPrimero ? f->Command7 : f->Command8)->click();
        Cargar(b, originalPrimero ? f->Command2 : f->Command1, originalPrimero ? marcada : original);
        EXPECT_EQ(b.mensajes.textos.size(), 1);
        EXPECT_TRUE(segunda->TieneImagen());
    }
}

// A picture larger than its box is cut at the frame's inner edge, never
// over the frame's lines or the buttons below.
TEST(Reconocer, APictureStaysInsideItsFrame)
{
    Banco b;
    const QString grande = b.carpeta.Usuario("grande.jpg");
    ASSERT_TRUE(QImage(900, 700, QImage::Format_RGB888).save(grande, "JPG"));
    FormDesmarcar* f = AbrirReconocer(b, 1);
    Cargar(b, f->Command1, grande);
    Cargar(b, f->Command2, grande);
    for (const auto& [caja, marco] : {std::pair{f->Picture1, f->Shape1}, std::pair{f->Picture2, f->Shape2}}) {
        const QRect dentro = marco->geometry().adjusted(1, 1, -1, -1);
        EXPECT_TRUE(dentro.contains(caja->geometry())) << "box " << caja->geometry().width() << "x"
                                                       << caja->geometry().height();
        EXPECT_LE(caja->Height(), 5000);
        EXPECT_LE(caja->Width(), 5000);
        EXPECT_LT(caja->geometry().bottom(), f->Command1->y());
    }
}

// A JPEG 2000 image that jasper cannot convert for display is no choice either.
TEST(Reconocer, AJp2ThatCannotBeShownIsAMessage)
{
    Banco b;
    const QString jp2 = b.carpeta.Usuario("roto.jp2");
    Crear(jp2, "no es JPEG 2000");
    FormDesmarcar* f = AbrirReconocer(b, 2);
    Cargar(b, f->Command2, jp2);
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(b.Trabajo("ImgCorrecta.bmp"))) << Mensajes(b);
    EXPECT_TRUE(b.estado().rutaMarcada.isEmpty());
    EXPECT_FALSE(f->Picture2->TieneImagen());
}

// A failed conversion or detection is a message with the tool's own words,
// leaves no result to show, and the next good recognition is not blocked by
// what the failed one left (the detector's derror.txt).
TEST(Reconocer, FailuresAreMessagesAndLeaveNothingThatPassesForAResult)
{
    REQUIERE_HERRAMIENTAS();
    Banco b;
    const Marcado m = MarcarConHerramientas(b.carpeta, 1, "foto");
    const QString gris = b.carpeta.Usuario("gris.jpg");
    QImage g(72, 56, QImage::Format_Grayscale8);
    g.fill(100);
    ASSERT_TRUE(g.save(gris, "JPG"));
    const QString corta = b.carpeta.Usuario("corta.txt");
    Crear(corta, "0.5 0.25 \r\n");

    FormDesmarcar* f = AbrirReconocer(b, 1);
    ElegirLosTres(b, f, m);
    f->Command3->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);

    const struct {
        const char* caso;
        QPushButton* boton;
        QString fichero;
        QString mensaje;
        QString restaurar;
    } casos[] = {
        {"mark too short", f->Command4, corta, "mtotal.txt", m.marca},
        {"8-bit original", f->Command1, gris, "solo procesa imagenes de 24 bpp", m.original},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        b.mensajes.textos.clear();
        Cargar(b, c.boton, c.fichero);
        Crear(b.Trabajo("res.txt"), "de otra ejecucion");
        f->Command3->click();
        ASSERT_EQ(b.mensajes.textos.size(), 1);
        EXPECT_TRUE(b.mensajes.textos[0].contains(c.mensaje)) << Mensajes(b);
        EXPECT_TRUE(b.mensajes.textos[0].contains(b.Trabajo("res.txt"))) << Mensajes(b);
        EXPECT_FALSE(f->Command5->isVisibleTo(f));
        EXPECT_FALSE(f->Command6->isVisibleTo(f));
        EXPECT_FALSE(QFile::exists(b.Trabajo("res.txt")));
        EXPECT_TRUE(f->Command3->isVisibleTo(f)) << "the user can try again";
        Cargar(b, c.boton, c.restaurar);
    }
    EXPECT_TRUE(QFile::exists(b.Trabajo("derror.txt"))) << "left by the 8-bit original";

    // The marked image gone after it was chosen: the conversion's failure.
    b.mensajes.textos.clear();
    const QString copia = b.carpeta.Usuario("copia.jpg");
    ASSERT_TRUE(QFile::copy(m.marcada, copia));
    Cargar(b, f->Command2, copia);
    QFile::remove(copia);
    f->Command3->click();
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains(b.Trabajo("out.bmp"))) << Mensajes(b);
    EXPECT_FALSE(f->Command5->isVisibleTo(f));

    b.mensajes.textos.clear();
    Cargar(b, f->Command2, m.marcada);
    f->Command3->click();
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    EXPECT_FALSE(QFile::exists(b.Trabajo("derror.txt")));
    f->Command5->click();
    EXPECT_EQ(Visor(b)->Text[7]->Text(), ResultadoDirecto(b.carpeta, 1, m.original, m.marcada, m.marca));
}

// Lets the event loop run until `hecho` holds; false after a minute (a
// safety net for a hung tool, not a measure of speed).
bool Esperar(const std::function<bool()>& hecho)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!hecho()) {
        if (reloj.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// analiza's own row of the pair for the detector's transform, by the names
// of its columns.
QHash<QString, QString> FilaDeAnaliza(const CarpetaAplicacion& c, const Marcado& m)
{
    QProcess p;
    p.start(c.Auxiliar("analiza"), {"--sin-ataques", "--csv", "-", "--", m.original, m.marcada, m.marca});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lineas = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QStringList cabecera = lineas.value(0).split(',');
    for (const QString& l : lineas.mid(1)) {
        const QStringList campos = l.split(',');
        QHash<QString, QString> fila;
        for (qsizetype i = 0; i < cabecera.size(); ++i)
            fila[cabecera[i]] = campos.value(i);
        if (fila["ataque"] == "ninguno" && fila["transformada"] == "inversa")
            return fila;
    }
    ADD_FAILURE() << "analiza gave no row of the pair";
    return {};
}

// The mark file with every number's sign turned.
QByteArray Negada(const QString& marca)
{
    static const QRegularExpression numero(QStringLiteral("(-?)([0-9]+\\.[0-9]+)"));
    QString texto = QString::fromUtf8(Contenido(marca));
    QString r;
    qsizetype desde = 0;
    for (auto it = numero.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r += texto.mid(desde, m.capturedStart() - desde);
        r += (m.captured(1).isEmpty() ? "-" : "") + m.captured(2);
        desde = m.capturedEnd();
    }
    return (r + texto.mid(desde)).toUtf8();
}

// After the detector's own result the window shows the verdict of analiza
// on the same three files (inverse transform, no attacks): for the own mark,
// for the mark another seed gives the same picture and for the own mark
// negated. The steps viewer's statistics say it too.
TEST(Reconocer, TheVerdictIsAnalizasForTheOwnMarkAnotherSeedAndTheNegatedMark)
{
    if (!HerramientasReales({"analiza", "convertir", "jasper", "marca", "desmarca"}))
        GTEST_SKIP() << "analiza, convertir, jasper, marca and desmarca are not all part of this build";
    Banco b;
    const QString nombre = "foto it's $(x)";
    const Marcado propia =
        MarcarConHerramientas(b.carpeta, 2, nombre, EscribirTextura(b.carpeta.Usuario("fuente.bmp"), 256, 192));
    // The mark another seed gives the same picture, as a mark file.
    const QString otra = b.carpeta.Usuario("otra semilla");
    QDir().mkpath(otra);
    Convertir(b.carpeta, 2, propia.original, otra + "/base.bmp");
    Herramienta(b.carpeta, "marca", {"--semilla", "8", "base.bmp"}, otra);
    Crear(b.carpeta.Usuario("otra_Marca.txt"), LineasConCrLf(Contenido(otra + "/mtotal.txt")).toUtf8() + "\r\n");
    Crear(b.carpeta.Usuario("negada_Marca.txt"), Negada(propia.marca));

    const struct {
        const char* que;
        QString marca;
        const char* veredicto;
    } casos[] = {{"own mark", propia.marca, "marca presente"},
                 {"another seed", b.carpeta.Usuario("otra_Marca.txt"), "no detectada"},
                 {"negated", b.carpeta.Usuario("negada_Marca.txt"), "por debajo del azar"}};
    FormDesmarcar* f = AbrirReconocer(b, 2);
    ElegirLosTres(b, f, propia);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const Marcado m{propia.original, propia.marcada, c.marca};
        Cargar(b, f->Command4, m.marca);
        EXPECT_EQ(f->LabelVeredicto->text(), "") << "a new choice takes the earlier verdict away";
        f->Command3->click();
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        ASSERT_TRUE(Esperar([f] { return !f->CalculandoVeredicto(); }));
        const FilaAnalisis* v = f->Veredicto();
        ASSERT_NE(v, nullptr) << f->LabelExplicacion->text().toStdString();

        const QHash<QString, QString> fila = FilaDeAnaliza(b.carpeta, m);
        EXPECT_EQ(v->veredicto, fila["veredicto"]);
        EXPECT_EQ(v->veredicto, c.veredicto);
        EXPECT_EQ(v->porcentaje, fila["porcentaje"].toDouble());
        EXPECT_EQ(v->nuloMedia, fila["nulo_media"].toDouble());
        EXPECT_EQ(v->z, fila["z"].toDouble());
        // The detector's own percentage is analiza's.
        const QString res = ResultadoDirecto(b.carpeta, 2, m.original, m.marcada, m.marca);
        EXPECT_TRUE(res.contains(QString::number(v->porcentaje, 'f', 6))) << res.toStdString();

        // The words, the colour, the figures with a decimal comma, and why.
        const QString titulo = TituloVeredicto(fila["veredicto"]);
        const QString linea = f->LabelVeredicto->text();
        const QString coma = [](const QString& n) {
            return QString::number(n.toDouble(), 'f', 2).replace('.', ',');
        }(fila["z"]);
        EXPECT_TRUE(linea.contains(titulo)) << linea.toStdString();
        EXPECT_TRUE(linea.contains(ColorVeredicto(fila["veredicto"]).name())) << linea.toStdString();
        EXPECT_TRUE(linea.contains(QString::number(fila["porcentaje"].toDouble(), 'f', 2).replace('.', ',') + " %"));
        EXPECT_TRUE(linea.contains("z = " + coma)) << linea.toStdString();
        EXPECT_TRUE(f->LabelExplicacion->text().contains("z = " + coma)) << f->LabelExplicacion->text().toStdString();
        EXPECT_EQ(NombreLeido(f->LabelVeredicto), "Veredicto: " + titulo);

        // "Ver Resultados": the same line under the detector's text, and the
        // statistics step says it in one sentence.
        f->Command5->click();
        FormPasosDesmarcar* p = Visor(b);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->LabelVeredicto->isVisibleTo(p));
        EXPECT_TRUE(p->LabelVeredicto->text().contains(titulo));
        EXPECT_TRUE(p->LabelVeredicto->text().contains("z = " + coma));
        EXPECT_GE(p->LabelVeredicto->y(), p->Text[7]->y() + p->Text[7]->height()) << "under the detector's text";
        EXPECT_TRUE(p->Label1->text().endsWith(FraseVeredicto(*v))) << p->Label1->text().toStdString();
        EXPECT_TRUE(p->Label1->text().contains("«" + titulo + "»"));
        p->Command2->click();  // "Al Principio": no verdict at PASO 1
        EXPECT_FALSE(p->LabelVeredicto->isVisibleTo(p));
    }
    // "Borrar" takes the verdict away with the choice.
    f->Command9->click();
    EXPECT_EQ(f->Veredicto(), nullptr);
    EXPECT_EQ(f->LabelVeredicto->text(), "");
}

// A verdict that cannot be worked out takes nothing from the detector's
// result: no message, "Ver Resultados" stays, and the line says why.
TEST(Reconocer, AVerdictThatCannotBeHadLeavesTheDetectorsResult)
{
    if (!HerramientasReales())
        GTEST_SKIP() << "convertir, jasper, marca and desmarca are not all part of this build";
    Banco b;
    b.carpeta.HerramientaSh("analiza", "echo 'analiza: m.txt: tiene 3 números y hacen falta 22' >&2; exit 1");
    const Marcado m = MarcarConHerramientas(b.carpeta, 1, "foto");
    FormDesmarcar* f = AbrirReconocer(b, 1);
    ElegirLosTres(b, f, m);
    f->Command3->click();
    ASSERT_TRUE(Esperar([f] { return !f->CalculandoVeredicto(); }));
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    EXPECT_TRUE(f->Command5->isVisibleTo(f));
    EXPECT_EQ(f->Veredicto(), nullptr);
    EXPECT_EQ(f->LabelVeredicto->text(), "Veredicto: no disponible");
    EXPECT_EQ(f->LabelExplicacion->text(),
              "analiza terminó con el estado 1 (analiza: m.txt: tiene 3 números y hacen falta 22)");
}

// Not a test: with QVE_CAPTURA naming a folder, under a real X server
// (xvfb-run), the recognition window with its verdict and then the help
// window are put on screen and captured with ImageMagick's import, to be
// looked at. Skipped otherwise.
TEST(Reconocer, CapturaDelVeredictoYLaAyuda)
{
    const QString carpeta = qEnvironmentVariable("QVE_CAPTURA");
    if (carpeta.isEmpty() || !HerramientasReales({"analiza", "convertir", "jasper", "marca", "desmarca"}))
        GTEST_SKIP() << "QVE_CAPTURA names no folder";
    Banco b;
    const Marcado m =
        MarcarConHerramientas(b.carpeta, 1, "foto", EscribirTextura(b.carpeta.Usuario("fuente.bmp"), 320, 240));
    b.mdi->resize(1100, 760);
    FormDesmarcar* f = AbrirReconocer(b, 1);
    ElegirLosTres(b, f, m);
    f->Command3->click();
    ASSERT_TRUE(Esperar([f] { return !f->CalculandoVeredicto(); }));
    const auto foto = [&](const QString& nombre) {
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QProcess import;
        import.start("import", {"-window", "root", carpeta + "/" + nombre});
        Esperar([&] { return import.state() == QProcess::NotRunning; });
        EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    };
    foto("reconocer.png");
    f->CommandAyuda->click();
    ASSERT_NE(b.mdi->Ayuda(), nullptr);
    b.mdi->Ayuda()->move(b.mdi->x() + 420, b.mdi->y() + 60);
    foto("ayuda.png");
    b.mdi->Ayuda()->close();
    f->Command5->click();
    foto("resultados.png");
}

} // namespace
