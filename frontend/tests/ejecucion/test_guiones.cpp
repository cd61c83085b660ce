// The scripts: their exact text in both dialects, and the sh scripts run for
// real by /bin/sh in an application folder whose name would break any
// unquoted or double-quoted command line.
#include "Apoyo.h"
#include "Ejecutor.h"
#include "FicheroTrabajo.h"
#include "Guiones.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The application folder of the expected batch texts. TextoGuion only builds a string for the
// dialect it is given, so these tests run no batch file.
const QString A = "C:\\QVE";

// One script with its expected file name, the label of its first line and the lines of its own.
// The label is kept apart because it may differ from the file name: convAJP2.bat is labelled
// convBMPAJP2.bat.
struct CasoWindows {
    const char* fichero;
    Guion guion;
    const char* etiqueta;
    QStringList cuerpo;
};

// Builds the frame that the batch scripts share: the label and two empty remarks, echo switched
// off, a blank line, the body, and last the deletion of the script itself.
QString Esperado(const QString& etiqueta, const QStringList& cuerpo, const QString& fichero)
{
    QStringList l{":: " + etiqueta, "::", "::", "@ECHO OFF", "ECHO."};
    l << cuerpo << "del \"C:\\QVE\\auxiliar\\" + fichero + "\"";
    // join() puts CRLF only between lines, so the one that ends the last line is added by hand.
    return l.join("\r\n") + "\r\n";
}

TEST(GuionesWindows, EveryScriptHasTheBatchLinesOfTheWorkbench)
{
    const QString conv = "\"C:\\QVE\\auxiliar\\convertir.exe\"";
    const QString jas = "\"C:\\QVE\\auxiliar\\jasper.exe\"";
    const QString aux = "C:\\QVE\\auxiliar\\";
    // Where a script takes a number, 1 selects convertir and 2 selects jasper, so those scripts
    // appear twice. Input and output paths are quoted in every row, while marca and desmarca get a
    // bare name after a cd into their folder.
    const QList<CasoWindows> casos = {
        {"convertir.bat", GuionConvertir("C:\\img\\foto.bmp", "C:\\img\\foto.jpg"), "convertir.bat",
         {conv + " -i \"C:\\img\\foto.bmp\" -o \"C:\\img\\foto.jpg\""}},
        {"convAJP2.bat", GuionConvAJP2("C:\\img\\foto.bmp", "C:\\img\\foto.jp2"), "convBMPAJP2.bat",
         {jas + " -f \"C:\\img\\foto.bmp\" -F \"C:\\img\\foto.jp2\" -T jp2"}},
        {"convABMP.bat", GuionConvABMP("C:\\img\\foto.jp2", "C:\\img\\foto.bmp"), "convABMP.bat",
         {jas + " -f \"C:\\img\\foto.jp2\" -F \"C:\\img\\foto.bmp\" -T bmp"}},
        {"convimgcorrecta.bat", GuionConvImgCorrecta("C:\\img\\foto.jp2"), "convimgCorrecta.bat",
         {jas + " -f \"C:\\img\\foto.jp2\" -F \"" + aux + "ImgCorrecta.bmp\" -T bmp"}},
        {"borrarImgcorrecta.bat", GuionBorrarImgCorrecta(), "borrarImgcorrecta.bat",
         {"del \"" + aux + "ImgCorrecta.bmp\""}},
        {"BatBorrarImagenMarcaJPG.bat", GuionBorrarImagenMarcaJPG(), "BatBorrarImagenMarcaJPG.bat",
         {"del \"" + aux + "jpgEnBmp.bmp\""}},
        {"jpgEnBmp.bat", GuionJpgEnBmp("C:\\img\\foto.jpg"), "BatBMPenJPG.bat",
         {conv + " -i \"C:\\img\\foto.jpg\" -o \"" + aux + "jpgEnBmp.bmp\""}},
        {"BatParaImagenSalida.bat", GuionParaImagenSalida(1, "C:\\img\\foto_Marcada.jpg"), "BatParaImagenSalida.bat",
         {conv + " -i \"" + aux + "out.bmp\" -o \"C:\\img\\foto_Marcada.jpg\""}},
        {"BatParaImagenSalida.bat", GuionParaImagenSalida(2, "C:\\img\\foto_Marcada.jp2"), "BatParaImagenSalida.bat",
         {jas + " -f \"" + aux + "out.bmp\" -F \"C:\\img\\foto_Marcada.jp2\" -T jp2"}},
        {"cambios.bat", GuionCambios("C:\\img\\foto.jpg"), "NuevoBatConCambios.bat",
         {conv + " -i \"C:\\img\\foto.jpg\" -o \"" + aux + "nom_fich_correcto.bmp\""}},
        {"batmarcarjp2pasos.bat", GuionMarcarJp2Pasos("C:\\img\\foto.jp2"), "NuevoBatConCambiosjp2.bat",
         {jas + " -f \"C:\\img\\foto.jp2\" -F \"" + aux + "ImgCorrecta.bmp\" -T bmp"}},
        {"marca.bat", GuionMarca("jpgEnBmp.bmp"), "marcar.bat",
         {"cd \"C:\\QVE\\auxiliar\"", "marca.exe jpgEnBmp.bmp"}},
        {"BatconvertirEnOut.bat", GuionConvertirEnOut(1, "C:\\img\\m.jpg"), "BatconvertirEnOut.bat",
         {conv + " -i \"C:\\img\\m.jpg\" -o \"" + aux + "out.bmp\""}},
        {"BatconvertirEnOut.bat", GuionConvertirEnOut(2, "C:\\img\\m.jp2"), "BatconvertirEnOut.bat",
         {jas + " -f \"C:\\img\\m.jp2\" -F \"" + aux + "out.bmp\" -T bmp"}},
        {"BatConvertirImagenOriginal.bat", GuionConvertirImagenOriginal(1, "C:\\img\\o.jpg"),
         "BatConvertirImagenOriginal.bat", {conv + " -i \"C:\\img\\o.jpg\" -o \"" + aux + "imagOriginal.bmp\""}},
        {"BatConvertirImagenOriginal.bat", GuionConvertirImagenOriginal(2, "C:\\img\\o.jp2"),
         "BatConvertirImagenOriginal.bat",
         {jas + " -f \"C:\\img\\o.jp2\" -F \"" + aux + "imagOriginal.bmp\" -T bmp"}},
        {"BatDesmarcarImagen.bat", GuionDesmarcarImagen(), "BatDesmarcarImagen.bat",
         {"cd \"C:\\QVE\\auxiliar\"", "desmarca.exe imagOriginal.bmp"}},
    };
    for (const CasoWindows& c : casos) {
        SCOPED_TRACE(c.fichero);
        // The file name depends on the dialect: the script checked here as convertir.bat is
        // convertir.sh in the sh tests.
        EXPECT_EQ(FicheroGuion(Dialecto::Windows, c.guion.nombre), c.fichero);
        EXPECT_EQ(TextoGuion(c.guion, A, Dialecto::Windows).toStdString(),
                  Esperado(c.etiqueta, c.cuerpo, c.fichero).toStdString());
    }
}

TEST(GuionesWindows, CleanUpDeletesTheListInOrderThenItself)
{
    QStringList cuerpo;
    // The whole text is compared, so the order of the names counts too. The list holds one script,
    // jpgEnBmp.bat, whose name changes to jpgEnBmp.sh in the other dialect.
    for (const char* f : {"bloque0i.txt", "bloque1i.txt", "mbloquei.txt", "zig0i.txt", "zig1i.txt", "bloque2i.txt",
                          "bloque3i.txt", "param.txt", "nom_fich_correcto.bmp", "out.bmp", "mtotal.txt",
                          "bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt", "mbloquee.txt", "res.txt",
                          "zig0e.txt", "zig1e.txt", "imagOriginal.bmp", "ImgCorrecta.bmp", "jpgEnBmp.bat",
                          "derror.txt"})
        cuerpo << QString("del \"C:\\QVE\\auxiliar\\%1\"").arg(f);
    EXPECT_EQ(TextoGuion(GuionAuxiliares(), A, Dialecto::Windows).toStdString(),
              Esperado("FicherosAuxiliares.bat", cuerpo, "auxiliares.bat").toStdString());
}

// The tools are named in {A}/auxiliar; the script, its cd and the files it
// makes are in the work folder.
TEST(GuionesPosix, LayoutQuotingAndStatusLines)
{
    // Inside single quotes sh can't escape a quote, so each one is written as '\'': close, an
    // escaped quote, open again. The folder it's-7 thus appears as it'\''s-7.
    const QString w = "/run/u/trabajo-qve/it's-7-aB3dE9";
    // The trap decides the script's exit status. If the tool fails with 3, "|| estado=$?" keeps
    // the 3, the rm that follows ends with 0, and the trap still exits with 3. If the tool
    // succeeds, estado stays unset and the last status is used. Without the trap, the rm would
    // hide the failure.
    const std::string cabecera = "#\n#\ntrap 'exit \"${estado:-$?}\"' EXIT\necho\n";
    // Blanks in the application folder and quotes in the file names, both in one line. The label
    // keeps its .bat name in sh scripts as well.
    EXPECT_EQ(TextoGuion(GuionConvertir("/img/it's.bmp", "/img/it's.jpg"), "/opt/q v e", Dialecto::Posix, w)
                  .toStdString(),
              "# convertir.bat\n" + cabecera +
                  "'/opt/q v e/auxiliar/convertir' -i '/img/it'\\''s.bmp' -o '/img/it'\\''s.jpg' || estado=$?\n"
                  "rm -f -- '/run/u/trabajo-qve/it'\\''s-7-aB3dE9/convertir.sh'\n");
    // Tells the two folders apart: the tool comes from /opt/qve/auxiliar, its output and the
    // script itself from /w.
    EXPECT_EQ(TextoGuion(GuionJpgEnBmp("/img/a.jpg"), "/opt/qve", Dialecto::Posix, "/w").toStdString(),
              "# BatBMPenJPG.bat\n" + cabecera +
                  "'/opt/qve/auxiliar/convertir' -i '/img/a.jpg' -o '/w/jpgEnBmp.bmp' || estado=$?\n"
                  "rm -f -- '/w/jpgEnBmp.sh'\n");
    // "|| exit" stops the script if the work folder can't be entered, so the tool does not run on
    // a bare name in some other folder. The rm has a full path and does not depend on the cd.
    EXPECT_EQ(TextoGuion(GuionMarca("jpgEnBmp.bmp"), "/opt/qve", Dialecto::Posix, "/w").toStdString(),
              "# marcar.bat\n" + cabecera +
                  "cd -- '/w' || exit\n"
                  "'/opt/qve/auxiliar/marca' 'jpgEnBmp.bmp' || estado=$?\n"
                  "rm -f -- '/w/marca.sh'\n");
    const QString limpieza = TextoGuion(GuionAuxiliares(), "/opt/qve", Dialecto::Posix, "/w");
    // Each deletion records its own failure and lets the next one run, so one file that can't be
    // deleted does not keep the others from going.
    EXPECT_TRUE(limpieza.contains("rm -f -- '/w/jpgEnBmp.sh' || estado=$?\n"));
    EXPECT_TRUE(limpieza.contains("rm -f -- '/w/derror.txt' || estado=$?\n"));
    EXPECT_FALSE(limpieza.contains("/opt/qve")) << "the clean-up never touches the installed folder";
}

// The script runs in the test's working folder, where an executed $(...) or
// `...` would leave its mark.
TEST(GuionesPosix, NamesWithShellCharactersReachTheToolLiterally)
{
    CarpetaAplicacion carpeta;
    // QFile::copy refuses to overwrite, so a tool already in that place has to go first.
    QFile::remove(carpeta.Auxiliar("convertir"));
    ASSERT_TRUE(QFile::copy(QVE_HERRAMIENTA_FALSA, carpeta.Auxiliar("convertir")));
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
    // The name holds a quote, blanks, $(...), &, double quotes, a semicolon and backticks. If the
    // shell interpreted either substitution, touch would create a file that the test looks for
    // afterwards.
    const QString entrada = EscribirBmp(carpeta.Usuario("it's $(touch inyectado) & \"y\"; `touch inyectado2`.bmp"), 8, 8);
    const QString salida = carpeta.Usuario("it's $(touch inyectado) & \"y\"; `touch inyectado2`.jpg");

    ASSERT_TRUE(EjecutarYComprobar(e, GuionConvertir(entrada, salida), {salida})) << mensajes.textos.join("\n").toStdString();
    // Exactly four arguments: the blanks split nothing and no character was lost or added by the
    // quoting.
    EXPECT_EQ(carpeta.ArgumentosRecibidos("convertir"), (QStringList{"-i", entrada, "-o", salida}));
    EXPECT_FALSE(Leer(salida).isNull());
    EXPECT_FALSE(QFile::exists("inyectado"));
    EXPECT_FALSE(QFile::exists("inyectado2"));
    EXPECT_FALSE(QFile::exists(carpeta.Trabajo("convertir.sh"))) << "the script deletes itself";
}

// marca and desmarca run inside the work folder and take their bitmap by its
// bare name, so blanks in either folder's name cannot split it.
TEST(GuionesPosix, LocalToolsRunInsideTheWorkFolderWithTheBareName)
{
    CarpetaAplicacion carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
    // Pairs each script with the tool it starts and the one argument that the tool should receive.
    const struct {
        Guion guion;
        const char* herramienta;
        const char* bitmap;
    } casos[] = {{GuionMarca("nom_fich_correcto.bmp"), "marca", "nom_fich_correcto.bmp"},
                 {GuionDesmarcarImagen(), "desmarca", "imagOriginal.bmp"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.herramienta);
        carpeta.HerramientaSh(c.herramienta, "printf '%s\\n' \"$(pwd -P)\" \"$@\" > visto.txt");
        ASSERT_TRUE(EjecutarYComprobar(e, c.guion, {carpeta.Trabajo("visto.txt")}));
        QFile visto(carpeta.Trabajo("visto.txt"));
        ASSERT_TRUE(visto.open(QIODevice::ReadOnly));
        // pwd -P resolves symbolic links, so the expected folder is made canonical too; a
        // temporary folder reached through a link would differ otherwise.
        EXPECT_EQ(QString::fromUtf8(visto.readAll()),
                  QDir(carpeta.Trabajo()).canonicalPath() + "\n" + c.bitmap + "\n");
    }
}

TEST(GuionesPosix, CleanUpDeletesIntermediateFilesAndKeepsTheTools)
{
    CarpetaAplicacion carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
    const QStringList antes = Ficheros(carpeta.Auxiliar());
    // Makes sure that the folder holds something that could be lost; comparing two empty lists
    // later would prove nothing.
    ASSERT_TRUE(antes.contains("formula.txt"));
    // Creates every file of the list, so that a name missing from the script would remain in the
    // folder and show up in the comparison.
    for (const QString& f : FicherosAuxiliares(Dialecto::Posix))
        Crear(carpeta.Trabajo(f));
    Crear(carpeta.Trabajo("foto.jpg"));

    ASSERT_TRUE(BorrarFicherosAuxiliares(e));
    // The clean-up script was written to this same folder, so the exact list also shows that it
    // deleted itself.
    EXPECT_EQ(Ficheros(carpeta.Trabajo()), QStringList{"foto.jpg"}) << "only the listed files go";
    EXPECT_EQ(Ficheros(carpeta.Auxiliar()), antes);
    EXPECT_TRUE(mensajes.textos.isEmpty());
}

} // namespace

namespace {

// The embedder and the detector through their own scripts, in an application
// folder with blanks and shell characters; a failure brings the tool's message.
TEST(GuionesPosix, TheRealEmbedderAndDetectorRunThroughTheirScripts)
{
    if (!CarpetaAplicacion::Real("marca") || !CarpetaAplicacion::Real("desmarca"))
        GTEST_SKIP() << "marca and desmarca are not part of this build";
    CarpetaAplicacion carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
    // Placed in the work folder because the script hands marca only the bare name and runs it
    // there.
    EscribirBmp(carpeta.Trabajo("jpgEnBmp.bmp"), 64, 48);

    ASSERT_TRUE(EjecutarYComprobar(e, GuionMarca("jpgEnBmp.bmp"),
                                   {carpeta.Trabajo("out.bmp"), carpeta.Trabajo("mtotal.txt")}))
        << mensajes.textos.join("\n").toStdString();
    // The detector's script takes its picture under this fixed name. Only the existence of res.txt
    // is checked, not what the detector says about the picture.
    ASSERT_TRUE(QFile::copy(carpeta.Trabajo("jpgEnBmp.bmp"), carpeta.Trabajo("imagOriginal.bmp")));
    ASSERT_TRUE(EjecutarYComprobar(e, GuionDesmarcarImagen(), {carpeta.Trabajo("res.txt")}))
        << mensajes.textos.join("\n").toStdString();

    QFile::remove(carpeta.Trabajo("imagOriginal.bmp"));
    // An 8-bit grey picture is saved as an 8 bpp BMP, which the detector rejects with a message
    // that mentions 24 bpp.
    QImage gris(64, 48, QImage::Format_Grayscale8);
    gris.fill(128);
    ASSERT_TRUE(gris.save(carpeta.Trabajo("imagOriginal.bmp"), "BMP"));
    // res.txt is still there from the successful run, so this also checks that an old result does
    // not pass for the new one.
    EXPECT_FALSE(EjecutarYComprobar(e, GuionDesmarcarImagen(), {carpeta.Trabajo("res.txt")}));
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_TRUE(mensajes.textos[0].contains("24 bpp")) << mensajes.textos[0].toStdString();
    EXPECT_FALSE(QFile::exists(carpeta.Trabajo("res.txt"))) << "the old result is gone";
}

// A work file takes its place whole: a tool that has the old one open keeps
// reading the old bytes, nothing is left beside it, and a folder that is gone
// gives a cause.
TEST(FicheroTrabajo, TakesItsPlaceWhole)
{
    CarpetaAplicacion carpeta;
    const QString ruta = carpeta.Trabajo("mtotal.txt");
    Crear(ruta, "la marca de antes");
    // Opened before the replacement and read only after it. Writing over the same file in place
    // would show the new bytes through this handle.
    QFile abierta(ruta);
    ASSERT_TRUE(abierta.open(QIODevice::ReadOnly));
    // Hidden files are listed as well, so a temporary file with a leading dot that was left behind
    // would be noticed.
    const QStringList antes = QDir(carpeta.Trabajo()).entryList(QDir::Files | QDir::Hidden);
    QString error;
    // The pieces are written one after the other with nothing added between them: "0.1 -0.2" and
    // the line end give "0.1 -0.2\r\n".
    ASSERT_TRUE(EscribirFicheroTrabajo(ruta, {"0.1 -0.2", "\r\n"}, error)) << error.toStdString();
    EXPECT_EQ(abierta.readAll(), "la marca de antes");
    QFile nueva(ruta);
    ASSERT_TRUE(nueva.open(QIODevice::ReadOnly));
    EXPECT_EQ(nueva.readAll(), "0.1 -0.2\r\n");
    EXPECT_EQ(QDir(carpeta.Trabajo()).entryList(QDir::Files | QDir::Hidden), antes);

    // The missing subfolder is not created on the way: the call returns false and explains why in
    // error.
    EXPECT_FALSE(EscribirFicheroTrabajo(carpeta.Trabajo("no_existe/res.txt"), {"1"}, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
