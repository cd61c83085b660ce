// Text files as the boxes show them, the open dialog's filter and cancel.
#include "Apoyo.h"
#include "Controles.h"
#include "DialogoComun.h"
#include "FicherosTexto.h"
#include <gtest/gtest.h>

namespace {

// The table pins the edges of the line rule: empty input gives no line at all, while a last line
// without an ending still gains CR LF, so "a\rb" comes out as two complete lines.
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
    // The bytes are streamed into the failure text because the rows have no names of their own.
    for (const auto& c : casos)
        EXPECT_EQ(LineasConCrLf(c.bytes), c.texto) << c.bytes.toStdString();
}

// A tool's file comes from the work folder, formula.txt from beside the tools.
TEST(FicherosTexto, ReadsFromTheWorkOrTheInstalledFolderOrNamesTheMissingFile)
{
    CarpetaAplicacion carpeta;
    MensajesRecogidos mensajes;
    // The recorder passed here collects the error messages, so the test can count them and compare
    // their wording.
    const Entorno e = carpeta.EntornoPosix(nullptr, &mensajes);
    Crear(carpeta.Trabajo("zig0i.txt"), "1.5 \r\n2.5 \r\n");
    // The same name in the other folder holds different text, so a lookup in the wrong place
    // changes the result instead of passing unnoticed. The formula.txt pair below does the same in
    // reverse.
    Crear(carpeta.Auxiliar("zig0i.txt"), "de otro sitio");
    EXPECT_EQ(LeerFicheroTexto(e, "zig0i.txt"), "1.5 \r\n2.5 \r\n");
    Crear(carpeta.Trabajo("formula.txt"), "de otro sitio");
    QFile formula(QVE_FORMULA);
    ASSERT_TRUE(formula.open(QIODevice::ReadOnly));
    EXPECT_EQ(LeerFicheroTexto(e, "formula.txt"), LineasConCrLf(formula.readAll()));

    // A missing file gives an empty optional and a single message with its full path. The count of
    // 1 also proves that the two successful reads above reported nothing.
    EXPECT_FALSE(LeerFicheroTexto(e, "res.txt").has_value());
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_TRUE(mensajes.textos[0].startsWith("No se puede leer el fichero \"" + carpeta.Trabajo("res.txt") + "\""));

    const QString marca = carpeta.Usuario("foto_Marca_Generada.txt");
    Crear(marca, "0.1 -0.2 \r\n\r\n");
    // The mark's text is loaded by its full path in the user's folder, and its trailing empty line
    // survives.
    EXPECT_EQ(CargarTextoMarca(e, marca), "0.1 -0.2 \r\n\r\n");
}

TEST(FicherosTexto, ABoxKeepsTheTextAndShowsOneLinePerLineEmptyOnesIncluded)
{
    QWidget padre;
    CajaTexto* caja = CrearCajaTexto(&padre, 0, 0, 3975, 2055, FuenteDefecto(), true, true);
    caja->SetText("1 2 \r\n\r\n3 \r\n");
    EXPECT_EQ(caja->Text(), "1 2 \r\n\r\n3 \r\n");
    // The widget's own text separates lines with a bare LF and drops the final ending, so the box
    // must keep the original for Text(). The three CR LF make three blocks, not a fourth empty
    // one.
    EXPECT_EQ(caja->toPlainText(), "1 2 \n\n3 ");
    EXPECT_EQ(caja->blockCount(), 3);
}

TEST(DialogoComun, CancelKeepsTheFileNameAndTheFilterTurnsIntoQtForm)
{
    // The scripted service hands out its answers in order: first a path, then nullopt, which
    // stands for a cancelled dialog.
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
    // The service receives the filter in its piped form on both calls, the cancelled one included;
    // FiltroQt is checked on its own below.
    EXPECT_EQ(servicio.filtros, (QStringList{"BMP (*.bmp)|*.bmp", "BMP (*.bmp)|*.bmp"}));

    EXPECT_EQ(FiltroQt("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"), "JPEG (*.jpg);;BMP (*.bmp)");
    // A description without a pattern gets one in parentheses, with semicolons turned into spaces.
    // The descriptions above already show theirs and do not get it twice.
    EXPECT_EQ(FiltroQt("TEXTO|*.txt;*.dat"), "TEXTO (*.txt *.dat)");
}

} // namespace
