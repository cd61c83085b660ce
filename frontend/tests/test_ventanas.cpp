// The main window, its menus and the child windows, driven through the real
// menu actions and buttons on the offscreen platform.
#include "Apoyo.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "FormSalida.h"
#include "Twips.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Flattens a menu tree depth first into one text line per action, indented two spaces per level
// and tagged when disabled, so the whole tree compares as one list. On the way it checks that each
// action has no shortcut and is not checkable.
void Arbol(const QList<QAction*>& acciones, int nivel, QStringList& salida)
{
    for (QAction* a : acciones) {
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_FALSE(a->isCheckable());
        salida << QString(nivel * 2, ' ') + a->text() + (a->isEnabled() ? "" : " [inactivo]");
        if (a->menu())
            Arbol(a->menu()->actions(), nivel + 1, salida);
    }
}

// Lists the loaded windows in the fixed order of the loop below, not in the order they were
// opened. Expected lists with more than one window must follow that order.
QList<Ventana> Cargadas(Banco& b)
{
    QList<Ventana> r;
    for (Ventana v : {Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                      Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida})
        if (b.mdi->ventanas.Cargada(v))
            r << v;
    return r;
}

// Answers the open dialog with the given file. The answer has to be queued before the menu action
// is triggered, because the dialog takes it while the action runs.
void Abrir(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    b.Menu(b.mdi->mnuItemAbrir);
}

// The starting state: just the empty image window is loaded, and Abrir and Cerrar are disabled
// because no window that takes a file is open yet.
TEST(MainWindow, StartsWithTheEmptyImageWindowAndTheWholeMenuTree)
{
    Banco b;
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    QStringList arbol;
    Arbol(b.mdi->menuBar()->actions(), 0, arbol);
    EXPECT_EQ(arbol, (QStringList{"Archivo", "  Abrir [inactivo]", "  Cerrar [inactivo]", "  Salir",
                                  "Aplicaciones", "  Convertir...", "    BMP en JPG", "    BMP en JP2",
                                  "    JPG en BMP", "    JP2 en BMP", "  Marcar...", "    JPG", "      De una vez",
                                  "      Por Pasos", "    JP2", "      De una vez", "      Por Pasos",
                                  "  Reconocer Marca...", "    JPG", "    JP2", "  Ver", "Acerca de..."}));
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Imagen});
    FormImagen* imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    EXPECT_TRUE(imagen->Visible());
    EXPECT_EQ(imagen->Caption(), "Imagen");
    EXPECT_FALSE(imagen->Picture1->TieneImagen());
    EXPECT_EQ(b.estado().tipoOperacion, 0);
    EXPECT_EQ(b.estado().formatoImagen, 0);
    // At 15 twips to the pixel this is 641 by 457 pixels.
    EXPECT_EQ(b.mdi->area->size(), QSize(TwipsAPixeles(9615), TwipsAPixeles(6855)));
}

// All four items share one window class and differ in caption, operation type and target
// extension. The rows run on the same Banco, so from the second one on the window is already
// loaded and must be prepared again in place.
TEST(MainWindow, ConversionItemsPrepareTheConversionWindow)
{
    Banco b;
    const struct {
        QAction* accion;
        const char* caption;
        int tipo;
        const char* extension;
    } casos[] = {{b.mdi->mnuItemBMPtoJPG, "Convertir BMP en JPG", 1, ".jpg"},
                 {b.mdi->mnuItemBMPToJ2K, "Convertir BMP en JP2", 2, ".jp2"},
                 {b.mdi->mnuItemJPGToBMP, "Convertir JPG en BMP", 3, ".bmp"},
                 {b.mdi->mnuItemJ2KToBMP, "Convertir JP2 en BMP", 4, ".bmp"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caption);
        b.Menu(c.accion);
        FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(f->Caption(), c.caption);
        EXPECT_EQ(b.estado().tipoOperacion, c.tipo);
        EXPECT_EQ(b.estado().extensionDestino, c.extension);
        EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
        EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
        // The image window of the start must be gone: choosing a conversion replaces it instead of
        // opening beside it.
        EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Convertir1});
        EXPECT_TRUE(f->Command2->isVisibleTo(f));
        // Command1 stays hidden until a picture has been opened; Command2, which closes the
        // window, is there from the start.
        EXPECT_FALSE(f->Command1->isVisibleTo(f));
    }
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE") << "the image window's closing step";
}

// One Banco serves all the rows, so each starts from the state the previous one left. The last
// four expect the same type 8 and ".jp2" as the second row, even for the JPG items, and tell the
// formats apart by formatoImagen; reordering the rows can therefore change what they must expect.
TEST(MainWindow, MarkingViewerAndRecognitionItemsOpenTheirWindowsAlone)
{
    Banco b;
    const struct {
        QAction* accion;
        Ventana ventana;
        const char* caption;
        int tipo, formato;
        const char* extension;
        bool abrir;
    } casos[] = {
        {b.mdi->MnuItemJPGUnaVez, Ventana::Marcar, "Marcar JPG", 7, 0, ".jpg", true},
        {b.mdi->MnuItemJ2kUnaVez, Ventana::Marcar, "Marcar JPG2000", 8, 0, ".jp2", true},
        {b.mdi->MnuItemJPGPasos, Ventana::MostrarPasos, "Marcar JPG paso a paso", 8, 1, ".jp2", false},
        {b.mdi->MnuIteJ2kPasos, Ventana::MostrarPasos, "Marcar JP2 paso a paso", 8, 2, ".jp2", false},
        {b.mdi->MnuItemDesmarcarJPG, Ventana::Desmarcar, "Obtener Marca en JPG", 8, 1, ".jp2", false},
        {b.mdi->MnuItemDesmarcarJP2, Ventana::Desmarcar, "Obtener Marca en JP2", 8, 2, ".jp2", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caption);
        b.Menu(c.accion);
        b.Asentar();
        Formulario* f = b.mdi->ventanas.Cargada(c.ventana);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(f->Caption(), c.caption);
        EXPECT_EQ(b.estado().tipoOperacion, c.tipo);
        // A 0 in the table means that the row makes no claim about the format.
        if (c.formato) {
            EXPECT_EQ(b.estado().formatoImagen, c.formato);
        }
        EXPECT_EQ(b.estado().extensionDestino, c.extension);
        EXPECT_EQ(b.mdi->mnuItemAbrir->isEnabled(), c.abrir);
        EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
        EXPECT_EQ(Cargadas(b), QList<Ventana>{c.ventana});
        // Counts the frames in the area as well as the loaded windows: the frame of the replaced
        // window must have left too.
        EXPECT_EQ(b.mdi->area->subWindowList().size(), 1);
        // Opened at the area's top-left corner, not cascaded off the window it replaced.
        EXPECT_EQ(f->Marco()->pos(), QPoint(0, 0));
        // Applies to the two Marcar rows; for the others SiCargada gives null and the block is
        // skipped.
        if (FormMarcar* marcar = b.mdi->ventanas.SiCargada<FormMarcar>()) {
            EXPECT_FALSE(marcar->Picture1->isVisibleTo(marcar));
            EXPECT_FALSE(marcar->Label1->isVisibleTo(marcar));
            EXPECT_FALSE(marcar->Command1->isVisibleTo(marcar));
        }
    }
}

// Choosing another conversion while its window is open changes the caption and hides the picture,
// but keeps the same window object and the file already held. Running the load step again would
// lose that state, and the enabled Cerrar is the visible proof that it did not run.
TEST(MainWindow, ChoosingAConversionAgainKeepsTheWindowAndRunsNoLoadStep)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, foto);
    EXPECT_TRUE(b.mdi->mnuItemCerrar->isEnabled());

    b.Menu(b.mdi->mnuItemJPGToBMP);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), f);
    EXPECT_TRUE(b.mdi->mnuItemCerrar->isEnabled()) << "a load step would have disabled Cerrar";
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_EQ(f->Caption(), "Convertir JPG en BMP");
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_FALSE(f->Label1->isVisibleTo(f));

    // A cancelled Abrir goes on with the file still held.
    b.dialogo.respuestas.enqueue(std::nullopt);
    b.Menu(b.mdi->mnuItemAbrir);
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    // The held foto.bmp loses its last four characters and gains the ".bmp" of the newly chosen
    // conversion, which gives the same path again.
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.bmp"));
    // The filter follows the conversion chosen at that moment, so the second dialog asks for JPG
    // although the file held is a BMP.
    EXPECT_EQ(b.dialogo.filtros, (QStringList{"BMP (*.bmp)|*.bmp", "JPG (*.jpg)|*.jpg"}));
}

// Acerca de replaces the conversion window, whose closing step restores the caption, forgets the
// file and disables Abrir and Cerrar. A picture is opened first so that there is something to
// reset.
TEST(MainWindow, AboutClosesTheConversionWithItsClosingStepAndSalirClosesOnlyItself)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, foto);
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE -foto.bmp");

    b.Menu(b.mdi->mnuItemAcercaDe);
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Salida});
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
    FormSalida* salida = b.mdi->ventanas.SiCargada<FormSalida>();
    EXPECT_EQ(salida->Caption(), "Salida");
    EXPECT_TRUE(salida->Visible());

    salida->Command1->click();
    // Closing this window leaves none loaded; the image window of the start does not come back by
    // itself.
    EXPECT_TRUE(Cargadas(b).isEmpty());
}

// A window closed by its own button is unloaded, and the next use builds a new one. The test looks
// at the content, an empty picture and label, and not at the address, which a new object could
// share with the old one.
TEST(MainWindow, TheNextUseLoadsAClosedWindowAfreshAtItsDesignState)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, foto);
    FormConvertir1* primera = b.mdi->ventanas.SiCargada<FormConvertir1>();
    primera->Command2->click();  // Salir
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), nullptr);
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());
    b.Asentar();

    b.Menu(b.mdi->mnuItemBMPToJ2K);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_FALSE(f->Picture1->TieneImagen());
    EXPECT_TRUE(f->Label1->text().isEmpty());
}

// Closing a step viewer resets the shared state and deletes the tools' intermediate files from the
// work folder. Both viewers are covered: the one of the recognition and the one of the marking.
TEST(MainWindow, StepViewersCloseWithTheirStepAndCleanTheAuxiliaryFolder)
{
    Banco b;
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    // These must exist before the viewer is loaded, since it reads them at once; a missing one
    // would leave a message and fail the last check of this test.
    for (const QString f : {"bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt"})
        Crear(b.Trabajo(f));  // what its first step shows
    // The recognition steps viewer opens beside the recognition window.
    Formulario* pasos = b.mdi->ventanas.Cargar(Ventana::PasosDesmarcar);
    EXPECT_EQ(Cargadas(b), (QList<Ventana>{Ventana::Desmarcar, Ventana::PasosDesmarcar}));
    EXPECT_EQ(pasos->Caption(), "Muestra Pasos");
    // The step, the file name and the caption are set to values that differ from the expected
    // ones, so the checks after closing prove a reset and not a state that was already right.
    b.estado().pasoDesmarcar = 4;
    b.estado().CommonDialog1.FileName = "/x.jpg";
    b.mdi->SetCaption("otro");
    for (const QString f : {"res.txt", "derror.txt", "out.bmp", "mtotal.txt", "zig1e.txt"})
        Crear(b.Trabajo(f));

    pasos->Marco()->close();  // the system close command
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Desmarcar});
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);
    for (const QString f : {"res.txt", "derror.txt", "out.bmp", "mtotal.txt", "zig1e.txt", "bloque0e.txt"})
        EXPECT_FALSE(QFile::exists(b.Trabajo(f))) << f.toStdString();

    // This also replaces the recognition window still open from above, which is why no window at
    // all is left once the viewer closes.
    b.Menu(b.mdi->MnuItemJPGPasos);
    Crear(b.Trabajo("param.txt"));
    b.mdi->ventanas.SiCargada<FormMostrarPasos>()->Marco()->close();
    EXPECT_TRUE(Cargadas(b).isEmpty());
    EXPECT_FALSE(QFile::exists(b.Trabajo("param.txt")));
    EXPECT_TRUE(b.mensajes.textos.isEmpty());
}

// Salir deletes the work files and asks for the end once, but skips the closing steps of the
// windows. The file name and the caption left as they were are the evidence.
TEST(MainWindow, SalirCleansUpAndEndsWithoutAnyClosingStep)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, foto);
    Crear(b.Trabajo("out.bmp"));

    b.Menu(b.mdi->mnuItemSalir);
    EXPECT_EQ(b.terminado, 1);
    EXPECT_FALSE(QFile::exists(b.Trabajo("out.bmp")));
    EXPECT_EQ(b.estado().CommonDialog1.FileName, foto) << "the conversion window's closing step did not run";
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE -foto.bmp");
}

// The other way out: closing the main window does run the closing step of the open window, which
// deletes the work file, and does not go through the ending that Salir counts in terminado.
TEST(MainWindow, ClosingTheMainWindowRunsTheOpenWindowsClosingStep)
{
    Banco b;
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    Crear(b.Trabajo("mtotal.txt"));
    b.mdi->close();
    EXPECT_FALSE(QFile::exists(b.Trabajo("mtotal.txt")));
    EXPECT_EQ(b.terminado, 0);
}

// Ver shows a picture outside any conversion: it closes the conversion window, leaves the shared
// file name empty and keeps Abrir disabled.
TEST(Ver, ShowsAnyPictureInTheImageWindowSizedToIt)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("grande.bmp"), 900, 700);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    // Queued by hand because the Abrir helper would trigger the Abrir item and not Ver.
    b.dialogo.respuestas.enqueue(foto);
    b.Menu(b.mdi->mnuVer);

    EXPECT_EQ(b.dialogo.filtros.last(), "JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp");
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Imagen}) << "the conversion window closed";
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    FormImagen* f = b.mdi->ventanas.SiCargada<FormImagen>();
    EXPECT_EQ(f->Caption(), "grande.bmp");
    EXPECT_TRUE(f->Visible());
    // The picture keeps its full size here, unlike in the conversion window, where it is cut to
    // 5000 twips.
    EXPECT_EQ(f->Picture1->size(), QSize(900, 700));
    EXPECT_EQ(f->Marco()->size(), QSize(900, 700)) << "larger than the main window, still the picture's size";
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());

    // Damaged, or cancelled: nothing changes.
    const QString rota = b.carpeta.Usuario("rota.jpg");
    Crear(rota, "esto no es una imagen");
    b.dialogo.respuestas.enqueue(rota);
    b.Menu(b.mdi->mnuVer);
    // The count of 1 also shows that the good picture above gave no message.
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("No se puede mostrar la imagen \"" + rota + "\""));
    EXPECT_EQ(f->Caption(), "grande.bmp");
    EXPECT_EQ(f->Picture1->size(), QSize(900, 700));
}

// A failed load must leave everything as it was before Abrir: no file name, no output path, the
// plain caption, and Cerrar still disabled.
TEST(Abrir, APictureThatCannotBeLoadedIsAMessageAndNothingChanges)
{
    Banco b;
    const QString rota = b.carpeta.Usuario("rota.bmp");
    // The text begins with BM, as a bitmap does, so neither the extension nor the first two bytes
    // give it away; the failure comes from decoding the rest.
    Crear(rota, "BM no es un bitmap");
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, rota);

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("No se puede mostrar la imagen \"" + rota + "\""));
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.estado().ficheroSalida.isEmpty());
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
}

// The cut is by length and does not look for the dot. "FOTO.BMP" becomes "FOTO" and then
// "FOTO.jpg", but "foto.jpeg" keeps its dot as "foto." and ends as "foto..bmp".
TEST(Abrir, OutputPathDropsFourCharactersAndAddsTheTargetExtension)
{
    Banco b;
    const struct {
        QAction* accion;
        const char* nombre;
        const char* salida;
    } casos[] = {{b.mdi->mnuItemBMPtoJPG, "FOTO.BMP", "FOTO.jpg"},
                 {b.mdi->mnuItemBMPToJ2K, "foto.bmp", "foto.jp2"},
                 {b.mdi->mnuItemJPGToBMP, "foto.jpeg", "foto..bmp"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = b.carpeta.Usuario(c.nombre);
        // The format is named explicitly, so each file holds a real picture of the kind its
        // conversion expects, whatever the case or length of its extension.
        QImage(8, 8, QImage::Format_RGB888).save(ruta, QString(c.nombre).endsWith("jpeg") ? "JPG" : "BMP");
        b.Menu(c.accion);
        Abrir(b, ruta);
        EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario(c.salida));
        // Forgets the file so that the next row starts without an input held from this one.
        b.Menu(b.mdi->mnuItemCerrar);
    }
}

// Pictures over the limit are cut, not scaled: the other side keeps its size. The geometry checks
// first fix the scale of 15 twips to the pixel on which the later numbers rest.
TEST(Abrir, PicturesAreCutTo5000TwipsHeightThenWidthAndTheWindowsLayoutIsInTwips)
{
    Banco b;
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    // At 96 dpi a pixel is 15 twips.
    EXPECT_EQ(f->Label3->geometry(), QRect(104, 56, 233, 25));
    EXPECT_EQ(f->Command2->geometry(), QRect(824, 616, 105, 41));
    EXPECT_EQ(f->Shape2->geometry(), QRect(584, 88, 417, 417));
    const QFont cabecera = f->Label3->font();
    EXPECT_EQ(cabecera.family(), "Liberation Sans");
    EXPECT_EQ(cabecera.pointSizeF(), 13.5);
    EXPECT_TRUE(cabecera.bold());
    EXPECT_EQ(f->Label1->font().pointSizeF(), 8.25);
    EXPECT_TRUE(f->Label1->font().bold());

    Abrir(b, EscribirBmp(b.carpeta.Usuario("alta.bmp"), 300, 500));
    // 500 pixels are 7500 twips, over the limit, and 5000 / 15 gives 333 whole pixels, which is
    // 4995 twips when read back. The width of 300 pixels is 4500 twips and stays.
    EXPECT_EQ(f->Picture1->size(), QSize(300, 333));
    EXPECT_EQ(f->Picture1->Height(), 4995);
    b.Menu(b.mdi->mnuItemCerrar);
    Abrir(b, EscribirBmp(b.carpeta.Usuario("ancha.bmp"), 500, 40));
    // Now the width is the side over the limit: 7500 twips are cut to 333 pixels, while the height
    // of 40 pixels, 600 twips, stays.
    EXPECT_EQ(f->Picture1->size(), QSize(333, 40));
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(f->Label1->isVisibleTo(f));
    EXPECT_TRUE(f->Command1->isVisibleTo(f));
    EXPECT_EQ(f->Label1->text(), b.carpeta.Usuario("ancha.bmp"));
}

// Cerrar drops the input and hides the picture, its label and the action button, but the window
// stays loaded and visible, ready for another Abrir.
TEST(Cerrar, ForgetsTheInputAndHidesTheMarkingSidesWithoutClosingTheWindow)
{
    Banco b;
    const QString foto = b.carpeta.Usuario("foto.jpg");
    QImage(16, 16, QImage::Format_RGB888).save(foto, "JPG");
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    Abrir(b, foto);
    FormMarcar* f = b.mdi->ventanas.SiCargada<FormMarcar>();
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(f->Command1->isVisibleTo(f));
    EXPECT_EQ(f->Label1->text(), foto);
    // Marking a JPG keeps the extension, so the output path equals the input path here.
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.jpg"));
    EXPECT_TRUE(QFile::exists(b.Trabajo("jpgEnBmp.sh"))) << "written for the marking, not run";

    b.Menu(b.mdi->mnuItemCerrar);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormMarcar>(), f);
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_FALSE(f->Label1->isVisibleTo(f));
    EXPECT_FALSE(f->Command1->isVisibleTo(f));
    // Cerrar leaves a trailing space in the caption, whereas a window's closing step leaves none;
    // the comparison is exact and tells the two paths apart.
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE ");
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.jpg")) << "Cerrar keeps the output path";
}

} // namespace
