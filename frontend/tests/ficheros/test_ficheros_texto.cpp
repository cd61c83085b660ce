// Text files as the boxes show them, the open dialog's filter and cancel.
#include "Apoyo.h"
#include "Controles.h"
#include "DialogoComun.h"
#include "FicherosTexto.h"
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FicherosTexto, LinesEndAtCrLfOrALoneCrAndEachGetsCrLf)
{
    const struct {
        QByteArray bytes;
        QString texto;
    } casos[] = {
        {"", ""},
        {"1.000000 2.000000 \r\n3.000000 \r\n", "1.000000 2.000000 \r\n3.000000 \r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"sin fin de linea", "sin fin de linea\r\n"},
        {"\r\n\r\nx\r\n", "\r\n\r\nx\r\n"},  // empty lines stay
        {"a\nb\r\n", "a\nb\r\n"},            // a lone LF is part of the line
        {"F\xf3rmula\r\n", QStringLiteral("Fórmula\r\n")},
        {"F\xc3\xb3rmula\r\n", QStringLiteral("Fórmula\r\n")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(LineasConCrLf(c.bytes), c.texto) << c.bytes.toStdString();
}

// Given a piece at a time, cut anywhere (between a CR and its LF too), the
// lines come out as from the whole text; in UTF-8 bytes they are the bytes
// themselves when they are so already, not a copy of them.
TEST(FicherosTexto, PiecesCutAnywhereGiveTheLinesOfTheWholeAndUtf8LinesAreNotCopied)
{
    const QByteArray casos[] = {"", "1.0 2.0 \r\n3.0 \r\n", "a\rb", "a\r\r\nb\n\r", "\r\n\r\nx", "a\nb\r\n",
                                "F\xf3rmula\r", "F\xc3\xb3rmula\r\nfin"};
    for (const QByteArray& bytes : casos) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(LineasConCrLfUtf8(bytes), LineasConCrLf(bytes).toUtf8());
        FinesDeLinea entero;
        QByteArray deUnaVez;
        entero.Anadir(bytes, deUnaVez);
        entero.Terminar(deUnaVez);
        for (qsizetype corte = 0; corte <= bytes.size(); ++corte) {
            FinesDeLinea fines;
            QByteArray r;
            fines.Anadir(QByteArrayView(bytes).first(corte), r);
            fines.Anadir(QByteArrayView(bytes).sliced(corte), r);
            fines.Terminar(r);
            EXPECT_EQ(r, deUnaVez) << corte;
        }
    }
    const QByteArray hechas = QByteArray("0.5 -0.25 \r\n").repeated(1000);
    EXPECT_EQ(LineasConCrLfUtf8(hechas).constData(), hechas.constData());
}

// The copy of a tool's file, a piece at a time, is the file as it is read
// whole: across the pieces' edges (a CR LF cut in two, a character of UTF-8
// cut in two), and again from the start when a Latin-1 byte comes late.
TEST(FicherosTexto, ACopyInPiecesIsTheWholeFileAsItIsReadPlusItsTail)
{
    CarpetaAplicacion carpeta;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(nullptr, &mensajes);
    const qsizetype mega = 1 << 20;
    QByteArray linea = "0.123456 -0.654321 \r\n";
    QByteArray grande = linea.repeated(2 * mega / linea.size());
    grande.insert(mega - 1, "\r\n");        // cut between its CR and LF
    grande.insert(2 * mega - 1, "\xc3\xb3");  // a character cut in two
    grande += "sin fin";
    QByteArray latin1 = grande;
    latin1 += "\r\xf3";
    for (const QByteArray& bytes : {grande, latin1, QByteArray()}) {
        Crear(carpeta.Trabajo("mtotal.txt"), bytes);
        QFile copia(carpeta.Usuario("marca.txt"));
        ASSERT_TRUE(CopiarFicheroTexto(e, "mtotal.txt", copia, "\r\n"));
        copia.close();
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copia.readAll() == LeerFicheroTexto(e, "mtotal.txt")->toUtf8() + "\r\n") << bytes.size();
    }
    QFile nada(carpeta.Usuario("nada.txt"));
    EXPECT_FALSE(CopiarFicheroTexto(e, "no_existe.txt", nada, ""));
    EXPECT_FALSE(nada.exists()) << "nothing is written when the file cannot be read";
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_TRUE(mensajes.textos[0].startsWith("No se puede leer el fichero \"" + carpeta.Trabajo("no_existe.txt")));
}

// A tool's file comes from the work folder, formula.txt from beside the tools.
TEST(FicherosTexto, ReadsFromTheWorkOrTheInstalledFolderOrNamesTheMissingFile)
{
    CarpetaAplicacion carpeta;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(nullptr, &mensajes);
    Crear(carpeta.Trabajo("zig0i.txt"), "1.5 \r\n2.5 \r\n");
    Crear(carpeta.Auxiliar("zig0i.txt"), "de otro sitio");
    EXPECT_EQ(LeerFicheroTexto(e, "zig0i.txt"), "1.5 \r\n2.5 \r\n");
    Crear(carpeta.Trabajo("formula.txt"), "de otro sitio");
    QFile formula(QVE_FORMULA);
    ASSERT_TRUE(formula.open(QIODevice::ReadOnly));
    EXPECT_EQ(LeerFicheroTexto(e, "formula.txt"), LineasConCrLf(formula.readAll()));

    EXPECT_FALSE(LeerFicheroTexto(e, "res.txt").has_value());
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_TRUE(mensajes.textos[0].startsWith("No se puede leer el fichero \"" + carpeta.Trabajo("res.txt") + "\""));

    const QString marca = carpeta.Usuario("foto_Marca_Generada.txt");
    Crear(marca, "0.1 -0.2 \r\n\r\n");
    EXPECT_EQ(CargarTextoMarca(e, marca), "0.1 -0.2 \r\n\r\n");
}

TEST(FicherosTexto, ABoxKeepsTheTextAndShowsOneLinePerLineEmptyOnesIncluded)
{
    QWidget padre;
    CajaTexto* caja = CrearCajaTexto(&padre, 0, 0, 3975, 2055, FuenteDefecto(), true, true);
    caja->SetText("1 2 \r\n\r\n3 \r\n");
    EXPECT_EQ(caja->Text(), "1 2 \r\n\r\n3 \r\n");
    EXPECT_EQ(caja->toPlainText(), "1 2 \n\n3 ");
    EXPECT_EQ(caja->blockCount(), 3);
}

// The view of a large text: one line per line (CR LF, CR or LF), the text
// kept as given, scroll bars that reach the last line and the widest one.
TEST(VistaTexto, ShowsEveryLineAndScrollsToTheLastAndTheWidest)
{
    QWidget padre;
    VistaTexto* vista = CrearVistaTexto(&padre, 0, 0, 3375, 3615, FuenteDefecto());
    padre.show();
    vista->setPlaceholderText("elija");
    EXPECT_EQ(vista->Lineas(), 0);
    vista->SetText("a\r\nb\rc\nd\r\n");
    EXPECT_EQ(vista->Lineas(), 4);
    EXPECT_EQ(vista->Text(), "a\r\nb\rc\nd\r\n");

    const QByteArray ancha = QByteArray("-0.999999 ").repeated(22);
    QByteArray texto = QByteArray("0.5 \r\n").repeated(5000) + ancha + "\r\n" + QByteArray("0.5 \r\n").repeated(5000);
    vista->SetBytes(texto);
    EXPECT_EQ(vista->Lineas(), 10001);
    QScrollBar* v = vista->verticalScrollBar();
    QScrollBar* h = vista->horizontalScrollBar();
    QTest::keyClick(vista, Qt::Key_End);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(v->maximum() + v->pageStep(), 10001) << "the last line is the last one in sight";
    QTest::keyClick(vista, Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);
    EXPECT_GE(h->maximum() + vista->viewport()->width(),
              QFontMetrics(vista->font()).horizontalAdvance(QString::fromLatin1(ancha)));
}

TEST(DialogoComun, CancelKeepsTheFileNameAndTheFilterTurnsIntoQtForm)
{
    DialogoGuionado servicio;
    DialogoComun d(&servicio);
    servicio.respuestas.enqueue(QString("/img/foto.bmp"));
    servicio.respuestas.enqueue(std::nullopt);
    d.Filter = "BMP (*.bmp)|*.bmp";
    d.ShowOpen();
    EXPECT_EQ(d.FileName, "/img/foto.bmp");
    EXPECT_EQ(d.FileTitle(), "foto.bmp");
    d.ShowOpen();
    EXPECT_EQ(d.FileName, "/img/foto.bmp");
    EXPECT_EQ(d.FileTitle(), "foto.bmp");
    EXPECT_EQ(servicio.filtros, (QStringList{"BMP (*.bmp)|*.bmp", "BMP (*.bmp)|*.bmp"}));

    EXPECT_EQ(FiltroQt("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"), "JPEG (*.jpg);;BMP (*.bmp)");
    EXPECT_EQ(FiltroQt("TEXTO|*.txt;*.dat"), "TEXTO (*.txt *.dat)");
}

} // namespace
