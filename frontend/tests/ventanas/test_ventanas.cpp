// The main window, its menus and the child windows, driven through the real
// menu actions and buttons on the offscreen platform.
#include "Apoyo.h"
#include "Controles.h"
#include "Ejecutor.h"
#include "FormAnalisis.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "FormSalida.h"
#include "Twips.h"
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// The tree as a screen reader reads it.
void Arbol(QWidget* menu, int nivel, QStringList& salida)
{
    // The walk is depth first and an item's line goes in before its submenu's, so the list comes
    // out in reading order. The shortcut checks run on the way, at every depth, and an item that
    // gains a shortcut fails here by its text.
    for (QAction* a : menu->actions()) {
        // Ctrl+O and Ctrl+Q are the only shortcuts (F10 and the mnemonics aside).
        if (a->text() == "&Abrir")
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        else if (a->text() == "&Salir")
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        else
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        // No item carries a check mark, so the lines need to tell apart only enabled and disabled
        // items.
        EXPECT_FALSE(a->isCheckable());
        // Two spaces a level: "Archivo" is level 0 and has none, "De una vez" under Marcar > JPG
        // is level 3 and has six. The name comes from NombreLeido and not from text(), which still
        // holds the "&".
        salida << QString(nivel * 2, ' ') + NombreLeido(menu, a) + (a->isEnabled() ? "" : " [inactivo]");
        if (a->menu())
            Arbol(a->menu(), nivel + 1, salida);
    }
}

// The windows now loaded, in the fixed order of this list and not in the order they were opened.
// The tests compare the result with whole lists, so it proves both that a window is there and that
// no other one is.
QList<Ventana> Cargadas(Banco& b)
{
    QList<Ventana> r;
    for (Ventana v : {Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                      Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida, Ventana::Analisis, Ventana::Lote})
        if (b.mdi->ventanas.Cargada(v))
            r << v;
    return r;
}

// Opens a file through Archivo > Abrir. The answer has to be in the queue before the item is
// triggered, because the dialog takes it from there while the menu action runs.
void Abrir(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    b.Menu(b.mdi->mnuItemAbrir);
}

// The state every other test of this file starts from: the image window alone and empty, no
// operation chosen, and therefore Abrir, Recientes and Cerrar disabled.
TEST(MainWindow, StartsWithTheEmptyImageWindowAndTheWholeMenuTree)
{
    Banco b;
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    QStringList arbol;
    Arbol(b.mdi->menuBar(), 0, arbol);
    // Compared as one list, so an item that is added, moved, renamed or enabled at the start shows
    // up as a difference. "Salir" is the one item of Archivo that is enabled before an operation
    // is chosen.
    EXPECT_EQ(arbol, (QStringList{"Archivo", "  Abrir [inactivo]", "  Recientes [inactivo]", "  Cerrar [inactivo]",
                                  "  Salir",
                                  "Aplicaciones", "  Convertir...", "    BMP en JPG", "    BMP en JP2",
                                  "    JPG en BMP", "    JP2 en BMP", "  Marcar...", "    JPG", "      De una vez",
                                  "      Por Pasos", "    JP2", "      De una vez", "      Por Pasos",
                                  "  Reconocer Marca...", "    JPG", "    JP2", "  Ver", "  Analizar...", "  Analizar carpeta...",
                                  "Acerca de..."}));
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Imagen});
    FormImagen* imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    EXPECT_TRUE(imagen->Visible());
    EXPECT_EQ(imagen->Caption(), "Imagen");
    EXPECT_FALSE(imagen->Picture1->TieneImagen());
    EXPECT_EQ(b.estado().tipoOperacion, Operacion::kNinguna);
    EXPECT_EQ(b.estado().formatoImagen, 0);
}

// The first start: large enough to show the largest work window whole, or
// maximised on a smaller screen, such as the offscreen platform's 800 x 600.
TEST(MainWindow, OpensLargeEnoughForItsLargestWorkWindowOrMaximised)
{
    Banco b;
    const QSize necesario = b.mdi->TamanoNecesario();
    // A precondition of the test and not a result: on a screen as wide as the size asked for, the
    // window would have no reason to open maximised and the next check would prove nothing.
    ASSERT_GT(necesario.width(), b.mdi->screen()->availableGeometry().width()) << "a screen smaller than the windows";
    EXPECT_TRUE(b.mdi->isMaximized());

    // At the size it asks for, every window shows whole, with no scroll bar.
    b.mdi->showNormal();
    // The size may exceed the screen, and that does not matter: what is measured is whether the
    // work windows fit inside the MDI area at this size.
    b.mdi->resize(necesario);
    for (Ventana v : {Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                      Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida, Ventana::Analisis, Ventana::Lote}) {
        Formulario* f = b.mdi->ventanas.Cargar(v);
        f->Show();
        SCOPED_TRACE(f->Caption().toStdString());
        // The frame's geometry, title bar and borders included, is in the coordinates of the
        // area's viewport, so it can be compared with the viewport's rectangle directly.
        const QRect marco = f->Marco()->geometry();
        EXPECT_TRUE(b.mdi->area->viewport()->rect().contains(marco))
            << "a window of " << marco.width() << " x " << marco.height() << " in an area of "
            << b.mdi->area->viewport()->width() << " x " << b.mdi->area->viewport()->height();
        // Fitting is not enough: a window squeezed to fit would pass the check above, so its size
        // must also still be the one it asks for.
        EXPECT_EQ(f->size(), f->sizeHint()) << "the client area of the design";
    }
}

// What the user made of the main window comes back at the next start, after
// closing the window or after Archivo > Salir.
TEST(MainWindow, RemembersItsGeometryBetweenRuns)
{
    Banco b;
    // The window starts maximised on this platform; it has to be in its normal state for the
    // geometry set next to be the one that is kept.
    b.mdi->showNormal();
    b.mdi->setGeometry(40, 50, 700, 500);
    b.Reiniciar();
    EXPECT_FALSE(b.mdi->isMaximized());
    EXPECT_EQ(b.mdi->geometry(), QRect(40, 50, 700, 500));

    // A second rectangle, different from the first in all four numbers, so that what comes back
    // after Salir cannot be the one stored by the first restart.
    b.mdi->setGeometry(30, 20, 640, 480);
    b.Menu(b.mdi->mnuItemSalir);
    b.Reiniciar();
    EXPECT_EQ(b.mdi->geometry(), QRect(30, 20, 640, 480));
}

// The four conversions share one window. Each menu item sets its caption, the operation and the
// extension of the output, enables Abrir and leaves the window waiting for a file.
TEST(MainWindow, ConversionItemsPrepareTheConversionWindow)
{
    Banco b;
    const struct {
        QAction* accion;
        const char* caption;
        qint16 tipo;
        const char* extension;
    } casos[] = {{b.mdi->mnuItemBMPtoJPG, "Convertir BMP en JPG", Operacion::kBmpAJpg, ".jpg"},
                 {b.mdi->mnuItemBMPToJ2K, "Convertir BMP en JP2", Operacion::kBmpAJp2, ".jp2"},
                 {b.mdi->mnuItemJPGToBMP, "Convertir JPG en BMP", Operacion::kJpgABmp, ".bmp"},
                 {b.mdi->mnuItemJ2KToBMP, "Convertir JP2 en BMP", Operacion::kJp2ABmp, ".bmp"}};
    // All the cases run on the same workbench, so from the second on the window is already loaded
    // and the item has to replace what the previous one set.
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
        EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Convertir1});
        // Before a file is open the exit button shows and the convert button does not, as there is
        // nothing to convert yet.
        EXPECT_TRUE(f->Command2->isVisibleTo(f));
        EXPECT_FALSE(f->Command1->isVisibleTo(f));
    }
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE") << "the image window's closing step";
}

// Each item closes the window that was open and leaves its own one alone in the area. Abrir is
// enabled just for the two marking items, which take their file from it.
TEST(MainWindow, MarkingViewerAndRecognitionItemsOpenTheirWindowsAlone)
{
    Banco b;
    // The order of the rows matters. The second row sets kMarcarJp2 and ".jp2", and the four after
    // it expect those same values because their items do not touch them; moving a row changes what
    // the later ones should find.
    const struct {
        QAction* accion;
        Ventana ventana;
        const char* caption;
        qint16 tipo, formato;
        const char* extension;
        bool abrir;
    } casos[] = {
        // The last marking item's operation stays when a viewer opens.
        {b.mdi->MnuItemJPGUnaVez, Ventana::Marcar, "Marcar JPG", Operacion::kMarcarJpg, 0, ".jpg", true},
        {b.mdi->MnuItemJ2kUnaVez, Ventana::Marcar, "Marcar JPG2000", Operacion::kMarcarJp2, 0, ".jp2", true},
        {b.mdi->MnuItemJPGPasos, Ventana::MostrarPasos, "Marcar JPG paso a paso", Operacion::kMarcarJp2, 1, ".jp2",
         false},
        {b.mdi->MnuIteJ2kPasos, Ventana::MostrarPasos, "Marcar JP2 paso a paso", Operacion::kMarcarJp2, 2, ".jp2",
         false},
        {b.mdi->MnuItemDesmarcarJPG, Ventana::Desmarcar, "Obtener Marca en JPG", Operacion::kMarcarJp2, 1, ".jp2",
         false},
        {b.mdi->MnuItemDesmarcarJP2, Ventana::Desmarcar, "Obtener Marca en JP2", Operacion::kMarcarJp2, 2, ".jp2",
         false},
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
        // A format of 0 in the table means that the row does not check it: the marking items are
        // judged by their operation and extension.
        if (c.formato) {
            EXPECT_EQ(b.estado().formatoImagen, c.formato);
        }
        EXPECT_EQ(b.estado().extensionDestino, c.extension);
        EXPECT_EQ(b.mdi->mnuItemAbrir->isEnabled(), c.abrir);
        EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
        // Two counts of the same thing: the windows the program holds as loaded, and the frames
        // the MDI area really contains. A frame left behind by a closed window would pass the
        // first and fail the second.
        EXPECT_EQ(Cargadas(b), QList<Ventana>{c.ventana});
        EXPECT_EQ(b.mdi->area->subWindowList().size(), 1);
        // Opened at the area's top-left corner, not cascaded off the window it replaced.
        EXPECT_EQ(f->Marco()->pos(), QPoint(0, 0));
        // Runs for the first two rows, where the marking window is loaded. Its picture, path and
        // marking button stay hidden until a file is opened.
        if (FormMarcar* marcar = b.mdi->ventanas.SiCargada<FormMarcar>()) {
            EXPECT_FALSE(marcar->Picture1->isVisibleTo(marcar));
            EXPECT_FALSE(marcar->Label1->isVisibleTo(marcar));
            EXPECT_FALSE(marcar->Command1->isVisibleTo(marcar));
        }
    }
}

// Going from one conversion to another does not close and reload the window: the same object takes
// the new caption. What the old operation showed is hidden, but the file it had opened is still
// held.
TEST(MainWindow, ChoosingAConversionAgainKeepsTheWindowAndRunsNoLoadStep)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, foto);
    EXPECT_TRUE(b.mdi->mnuItemCerrar->isEnabled());

    b.Menu(b.mdi->mnuItemJPGToBMP);
    // The same address as before, so the window was reused and not loaded again.
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), f);
    EXPECT_TRUE(b.mdi->mnuItemCerrar->isEnabled()) << "a load step would have disabled Cerrar";
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_EQ(f->Caption(), "Convertir JPG en BMP");
    // The picture and its path are hidden because the bitmap on show is not an input of the new
    // conversion.
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_FALSE(f->Label1->isVisibleTo(f));

    // A cancelled Abrir goes on with the file still held.
    b.dialogo.respuestas.enqueue(std::nullopt);
    // An answer without a value stands for the user cancelling the dialog. Abrir then carries on
    // with the path still held, so the bitmap is shown again under the new conversion.
    b.Menu(b.mdi->mnuItemAbrir);
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    // The held "foto.bmp" loses its last four characters and gets the new operation's ".bmp",
    // which gives the same name back.
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.bmp"));
    // One entry for each time the dialog was shown, with the filter it was given: first for BMP to
    // JPG, then for JPG to BMP. The second proves that the dialog did appear before it was
    // cancelled.
    EXPECT_EQ(b.dialogo.filtros, (QStringList{"BMP (*.bmp)|*.bmp|PNG (*.png)|*.png", "JPG (*.jpg)|*.jpg"}));
}

// Acerca de replaces the open window, and the replaced window runs its closing step: the caption
// loses the file name, the path is forgotten and Abrir and Cerrar are disabled.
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
    EXPECT_EQ(salida->LabelVersion->text(), "Versión " QVE_VERSION);
    EXPECT_TRUE(salida->LabelVersion->isVisible());

    salida->Command1->click();
    // Leaving this window opens no other in its place: the image window of the start does not come
    // back.
    EXPECT_TRUE(Cargadas(b).isEmpty());
}

// The counterpart of choosing a conversion again: once the window has been closed, the next choice
// builds a new one, with neither the picture nor the path of the old.
TEST(MainWindow, TheNextUseLoadsAClosedWindowAfreshAtItsDesignState)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, foto);
    FormConvertir1* primera = b.mdi->ventanas.SiCargada<FormConvertir1>();
    primera->Command2->click();  // Salir
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), nullptr);
    // Abrir needs a window to open into, so closing the conversion disables it until an operation
    // is chosen again.
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());
    b.Asentar();

    b.Menu(b.mdi->mnuItemBMPToJ2K);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_FALSE(f->Picture1->TieneImagen());
    EXPECT_TRUE(f->Label1->text().isEmpty());
}

// Follows the working files through two closings. Closing the steps viewer resets the caption, the
// path and the step but leaves the files while the recognition window is open; closing that window
// deletes them.
TEST(MainWindow, StepViewersCloseWithTheirStepAndCleanTheAuxiliaryFolder)
{
    Banco b;
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    // Created before the viewer is loaded, because its first step reads them as soon as it opens.
    for (const QString f : {"bloque0e.txt", "bloque1e.txt", "bloque2e.txt", "bloque3e.txt"})
        Crear(b.Trabajo(f));  // what its first step shows
    // The recognition steps viewer opens beside the recognition window.
    Formulario* pasos = b.mdi->ventanas.Cargar(Ventana::PasosDesmarcar);
    EXPECT_EQ(Cargadas(b), (QList<Ventana>{Ventana::Desmarcar, Ventana::PasosDesmarcar}));
    EXPECT_EQ(pasos->Caption(), "Muestra Pasos");
    // The step, the path and the caption are set to values a fresh start would not have, so that
    // finding the starting values after the close proves they were reset.
    b.estado().pasoDesmarcar = 4;
    b.estado().CommonDialog1.FileName = "/x.jpg";
    b.mdi->SetCaption("otro");
    for (const QString f : {"res.txt", "derror.txt", "out.bmp", "mtotal.txt", "zig1e.txt"})
        Crear(b.Trabajo(f));

    // Closed through its frame, as the title bar's close button does, and not through a button of
    // the window, so the closing step must not depend on which way the user leaves.
    pasos->Marco()->close();  // the system close command
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Desmarcar});
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_EQ(b.estado().pasoDesmarcar, 1);
    // The recognition window is open: its results stay, to be seen again;
    // they go with it.
    for (const QString f : {"res.txt", "derror.txt", "out.bmp", "mtotal.txt", "zig1e.txt", "bloque0e.txt"})
        EXPECT_TRUE(QFile::exists(b.Trabajo(f))) << f.toStdString();
    // Opening the marking steps viewer closes the recognition window, and with no window left to
    // use the files they are deleted.
    b.Menu(b.mdi->MnuItemJPGPasos);
    for (const QString f : {"res.txt", "derror.txt", "out.bmp", "mtotal.txt", "zig1e.txt", "bloque0e.txt"})
        EXPECT_FALSE(QFile::exists(b.Trabajo(f))) << f.toStdString();

    Crear(b.Trabajo("param.txt"));
    // With no other window open, closing this viewer cleans the folder at once, unlike the
    // recognition viewer above.
    b.mdi->ventanas.SiCargada<FormMostrarPasos>()->Marco()->close();
    EXPECT_TRUE(Cargadas(b).isEmpty());
    EXPECT_FALSE(QFile::exists(b.Trabajo("param.txt")));
    // The whole sequence ran without a message, so no file was missed by a step or by the
    // cleaning.
    EXPECT_TRUE(b.mensajes.textos.isEmpty());
}

// Salir deletes the working files itself and ends the program without closing the open window
// first. The path and the caption, which the closing step would have cleared, are the evidence.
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

// The other way out. Closing the main window lets the open window run its closing step, which
// deletes the working files, and the end that Salir asks for is not called: terminado stays at 0.
TEST(MainWindow, ClosingTheMainWindowRunsTheOpenWindowsClosingStep)
{
    Banco b;
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    Crear(b.Trabajo("mtotal.txt"));
    b.mdi->close();
    EXPECT_FALSE(QFile::exists(b.Trabajo("mtotal.txt")));
    EXPECT_EQ(b.terminado, 0);
}

// Ver needs no operation: it closes the conversion window, shows the picture in the image window
// and makes that window as large as the picture. Unlike the work windows, it does not shrink the
// picture.
TEST(Ver, ShowsAnyPictureInTheImageWindowSizedToIt)
{
    Banco b;
    const QString foto = EscribirBmp(b.carpeta.Usuario("grande.bmp"), 900, 700);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    b.dialogo.respuestas.enqueue(foto);
    b.Menu(b.mdi->mnuVer);

    EXPECT_EQ(b.dialogo.filtros.last(), "JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp");
    EXPECT_EQ(Cargadas(b), QList<Ventana>{Ventana::Imagen}) << "the conversion window closed";
    // A picture that is only looked at does not become the input of an operation, so no path is
    // kept and Abrir stays disabled.
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    FormImagen* f = b.mdi->ventanas.SiCargada<FormImagen>();
    EXPECT_EQ(f->Caption(), "grande.bmp");
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Picture1->size(), QSize(900, 700));
    // The client area, not the outer frame, takes the picture's size (larger
    // than the main window's: still the picture's); the title bar comes on top.
    EXPECT_EQ(f->size(), QSize(900, 700));
    EXPECT_GT(f->Marco()->height(), 700);
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());

    // Damaged, or cancelled: nothing changes.
    const QString rota = b.carpeta.Usuario("rota.jpg");
    // The name has an extension the filter accepts, so the failure comes from reading the content
    // and not from the choice of file.
    Crear(rota, "esto no es una imagen");
    b.dialogo.respuestas.enqueue(rota);
    b.Menu(b.mdi->mnuVer);
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("No se puede mostrar la imagen \"" + rota + "\""));
    // The new file is read before the old picture is let go, so a failure leaves the caption, the
    // picture and its size as they were.
    EXPECT_EQ(f->Caption(), "grande.bmp");
    EXPECT_EQ(f->Picture1->size(), QSize(900, 700));
}

TEST(Abrir, APictureThatCannotBeLoadedIsAMessageAndNothingChanges)
{
    Banco b;
    const QString rota = b.carpeta.Usuario("rota.bmp");
    // The text begins with the two letters that open a real bitmap, so looking at the first bytes
    // would not be enough to refuse it.
    Crear(rota, "BM no es un bitmap");
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    Abrir(b, rota);

    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].startsWith("No se puede mostrar la imagen \"" + rota + "\""));
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    // The path is forgotten, no output path is made and the menu stays as before the attempt:
    // Abrir can be used again at once, and Cerrar has nothing to close.
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.estado().ficheroSalida.isEmpty());
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
}

// The output path is cut by length, not at the last dot. "FOTO.BMP" becomes "FOTO" and then
// "FOTO.jpg"; "foto.jpeg" keeps its dot, "foto.", and ends as "foto..bmp".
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
        // The format is passed to save() explicitly, so the file's content does not depend on how
        // Qt reads the extension in the name.
        QImage(8, 8, QImage::Format_RGB888).save(ruta, QString(c.nombre).endsWith("jpeg") ? "JPG" : "BMP");
        b.Menu(c.accion);
        Abrir(b, ruta);
        EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario(c.salida));
        // Gives the file up, so that the next case starts with none held.
        b.Menu(b.mdi->mnuItemCerrar);
    }
}

// A picture larger than 5000 twips is shrunk whole into that square, its
// aspect kept.
TEST(Abrir, PicturesAreFittedInto5000TwipsAndTheWindowsLayoutIsInTwips)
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

    // The square's side is 5000 / 15 = 333.3, so 333 pixels. The height is the longer side and
    // takes it whole; the width follows as 300 x 333 / 500 = 199.8. The tolerance of 1 leaves the
    // rounding of the shorter side open.
    Abrir(b, EscribirBmp(b.carpeta.Usuario("alta.bmp"), 300, 500));
    EXPECT_NEAR(f->Picture1->width(), 200, 1);
    EXPECT_EQ(f->Picture1->height(), 333);
    // Back in twips the height is 333 x 15 = 4995 and not 5000: the part of a pixel lost on the
    // way does not return.
    EXPECT_EQ(f->Picture1->Height(), 4995);
    // The pixmap itself has been scaled to the box; the box does not crop a larger one.
    EXPECT_EQ(f->Picture1->pixmap().size(), f->Picture1->size());
    b.Menu(b.mdi->mnuItemCerrar);
    // The same rule with the width as the longer side: 500 becomes 333, and 40 becomes 40 x 333 /
    // 500 = 26.6.
    Abrir(b, EscribirBmp(b.carpeta.Usuario("ancha.bmp"), 500, 40));
    EXPECT_EQ(f->Picture1->width(), 333);
    EXPECT_NEAR(f->Picture1->height(), 27, 1);
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(f->Label1->isVisibleTo(f));
    EXPECT_TRUE(f->Command1->isVisibleTo(f));
    EXPECT_EQ(f->Label1->text(), b.carpeta.Usuario("ancha.bmp"));
}

// Cerrar lets go of the file but not of the window: the picture, its path and the button are
// hidden, and Abrir is enabled again for the same operation.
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
    // Marking keeps the format, so taking ".jpg" off and putting ".jpg" back gives the input's own
    // path.
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.jpg"));
    EXPECT_TRUE(QFile::exists(b.Trabajo("jpgEnBmp.sh"))) << "written for the marking, not run";

    b.Menu(b.mdi->mnuItemCerrar);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormMarcar>(), f);
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_FALSE(f->Label1->isVisibleTo(f));
    EXPECT_FALSE(f->Command1->isVisibleTo(f));
    // With a space at the end: Cerrar writes a caption of its own, not the "Ridaver QVE" that a
    // window's closing step leaves.
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE ");
    EXPECT_TRUE(b.estado().CommonDialog1.FileName.isEmpty());
    EXPECT_TRUE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(b.mdi->mnuItemCerrar->isEnabled());
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("foto.jpg")) << "Cerrar keeps the output path";
}

// An empty work window says in its picture area what to do next, until a
// picture is there; Cerrar brings the hint back.
TEST(Indicaciones, AnEmptyWorkWindowSaysWhatToDoNext)
{
    Banco b;
    FormImagen* imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    EXPECT_TRUE(imagen->Picture1->Indicacion()->isVisibleTo(imagen));
    EXPECT_EQ(imagen->Picture1->Indicacion()->text(), "Aplicaciones > Ver: elija una imagen JPG o BMP para verla aquí.");

    // The table holds pointers to members and not the actions themselves; they are applied to the
    // main window inside the loop.
    const struct {
        QAction* MDIForm1::*accion;
        const char* indicacion;
    } casos[] = {
        {&MDIForm1::mnuItemBMPtoJPG, "Archivo > Abrir: elija la imagen BMP o PNG que quiere convertir en JPG, o arrástrela aquí."},
        {&MDIForm1::mnuItemBMPToJ2K, "Archivo > Abrir: elija la imagen BMP o PNG que quiere convertir en JP2, o arrástrela aquí."},
        {&MDIForm1::mnuItemJPGToBMP, "Archivo > Abrir: elija la imagen JPG que quiere convertir en BMP, o arrástrela aquí."},
        {&MDIForm1::mnuItemJ2KToBMP, "Archivo > Abrir: elija la imagen JP2 que quiere convertir en BMP, o arrástrela aquí."},
        {&MDIForm1::MnuItemJPGUnaVez, "Archivo > Abrir: elija la imagen JPG que quiere marcar, o arrástrela aquí."},
        {&MDIForm1::MnuItemJ2kUnaVez, "Archivo > Abrir: elija la imagen JPG2000 que quiere marcar, o arrástrela aquí."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indicacion);
        // The window is dereferenced first because the smart pointer that holds it has no "->*"
        // operator.
        b.Menu((*b.mdi).*c.accion);
        b.Asentar();
        // The item has left one work window loaded. If it is not the conversion's, it is the
        // marking's, and its picture box is the one to look at.
        Formulario* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
        CajaImagen* picture = f ? b.mdi->ventanas.SiCargada<FormConvertir1>()->Picture1 : nullptr;
        if (!f) {
            f = b.mdi->ventanas.SiCargada<FormMarcar>();
            picture = b.mdi->ventanas.SiCargada<FormMarcar>()->Picture1;
        }
        EXPECT_TRUE(picture->Indicacion()->isVisibleTo(f));
        EXPECT_EQ(picture->Indicacion()->text(), QString::fromUtf8(c.indicacion));
    }

    const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 20, 10);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Abrir(b, foto);
    // The hint and the picture take turns in the same box, so the hint has to go when a file opens
    // and return when it is closed.
    EXPECT_FALSE(f->Picture1->Indicacion()->isVisibleTo(f));
    b.Menu(b.mdi->mnuItemCerrar);
    EXPECT_TRUE(f->Picture1->Indicacion()->isVisibleTo(f));
}

// Sends a drag of files onto a window as the desktop would; returns whether
// the window took it, and drops it there when it did.
bool Soltar(QWidget* ventana, const QStringList& ficheros)
{
    // Lives until the function returns, as both events only point to it. sendEvent delivers them
    // before it returns, so the events can be locals as well.
    QMimeData datos;
    QList<QUrl> urls;
    for (const QString& f : ficheros)
        urls << QUrl::fromLocalFile(f);
    datos.setUrls(urls);
    const QPoint punto(10, 10);
    QDragEnterEvent entrada(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ventana, &entrada);
    // A desktop sends no drop to a window that refused the drag, so neither does this function; a
    // refusal has to come from the first event.
    if (!entrada.isAccepted())
        return false;
    QDropEvent soltar(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ventana, &soltar);
    return soltar.isAccepted();
}

// A file dropped on a work window opens as Archivo > Abrir would: only while
// Abrir is enabled and only a file of the operation's filter.
TEST(Arrastrar, AnImageDroppedOnAWorkWindowOpensAsAbrirWould)
{
    Banco b;
    const QString bmp = EscribirBmp(b.carpeta.Usuario("FOTO.BMP"), 20, 10);
    const QString jpg = b.carpeta.Usuario("foto.jpg");
    ASSERT_TRUE(Leer(bmp).save(jpg, "JPG"));
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();

    // The refusals go first, while no file is open, so that Abrir being disabled cannot be their
    // cause. The pair is the same good file twice, which leaves the number of files as the only
    // reason.
    EXPECT_FALSE(Soltar(f, {jpg})) << "not a bitmap";
    EXPECT_FALSE(Soltar(f, {bmp, bmp})) << "two files";
    EXPECT_FALSE(f->Picture1->isVisibleTo(f));
    EXPECT_TRUE(Soltar(f, {bmp})) << "the extension in capitals";
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    // Smaller than the 333 pixels of the square, so it is shown at its own size and not enlarged.
    EXPECT_EQ(f->Picture1->size(), QSize(20, 10));
    EXPECT_EQ(f->Label1->text(), bmp);
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE -FOTO.BMP");
    // The four characters dropped are ".BMP" in capitals, and the extension added is the
    // operation's, in small letters.
    EXPECT_EQ(b.estado().ficheroSalida, b.carpeta.Usuario("FOTO.jpg"));
    EXPECT_FALSE(b.mdi->mnuItemAbrir->isEnabled());
    EXPECT_FALSE(Soltar(f, {bmp})) << "Abrir is disabled while a file is open";

    // The marking window takes a JPEG 2000 file through its display copy.
    const QString jp2 = b.carpeta.Usuario("foto.jp2");
    // The file is made with the program's own conversion script, and the test stops here if that
    // fails, since the drop below would then have nothing to open.
    ASSERT_TRUE(EjecutarYComprobar(b.estado().entorno, GuionConvAJP2(bmp, jp2), {jp2}));
    b.Menu(b.mdi->MnuItemJ2kUnaVez);
    b.Asentar();
    FormMarcar* m = b.mdi->ventanas.SiCargada<FormMarcar>();
    EXPECT_TRUE(Soltar(m, {jp2}));
    EXPECT_EQ(m->Picture1->size(), QSize(20, 10));
    EXPECT_TRUE(m->Command1->isVisibleTo(m));

    // A bitmap conversion takes a PNG file too, its second filter.
    const QString png = b.carpeta.Usuario("foto.Png");
    ASSERT_TRUE(Leer(bmp).save(png, "PNG"));
    b.Menu(b.mdi->mnuItemBMPToJ2K);
    f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    // The second filter adds PNG files and nothing more: a JPEG is still refused.
    EXPECT_FALSE(Soltar(f, {jpg}));
    EXPECT_TRUE(Soltar(f, {png}));
    EXPECT_EQ(f->Label1->text(), png);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

// The lines of the Recientes menu as a screen reader reads them, the newest first, with a mark on
// those the operation in progress cannot open.
QStringList Entradas(Banco& b)
{
    QStringList r;
    for (QAction* a : b.mdi->mnuRecientes->actions())
        r << NombreLeido(b.mdi->mnuRecientes, a) + (a->isEnabled() ? "" : " [inactivo]");
    return r;
}

// Archivo > Recientes: the last eight files opened, the newest first, kept
// between runs; each opens as Abrir would, for the operation in progress.
TEST(Recientes, TheLastEightFilesOpenedOpenAgainAsAbrirWould)
{
    Banco b;
    QStringList fotos;
    // Nine files for a list of eight, so the first must drop out. Each has a width of its own, 8 +
    // i pixels, which later tells which one was opened.
    for (int i = 1; i <= 9; ++i) {
        fotos << EscribirBmp(b.carpeta.Usuario(QStringLiteral("foto%1.bmp").arg(i)), 8 + i, 8);
        b.Menu(b.mdi->mnuItemBMPtoJPG);
        Abrir(b, fotos.last());
        b.Menu(b.mdi->mnuItemCerrar);
    }
    // The list is read back from what was stored. The menu is disabled because no operation has
    // been chosen since the start.
    b.Reiniciar();
    EXPECT_FALSE(b.mdi->mnuRecientes->menuAction()->isEnabled()) << "nothing to open for yet";

    b.Menu(b.mdi->mnuItemJPGToBMP);
    EXPECT_TRUE(b.mdi->mnuRecientes->menuAction()->isEnabled());
    QStringList esperadas;
    // Newest first: entry 1 is fotos[8], foto9.bmp, and entry 8 is fotos[1], foto2.bmp. foto1.bmp
    // is no longer there.
    for (int i = 0; i < 8; ++i)
        esperadas << QStringLiteral("%1 %2 [inactivo]").arg(i + 1).arg(fotos[8 - i]);
    EXPECT_EQ(Entradas(b), esperadas) << "bitmaps, and a JPEG is wanted";

    b.Menu(b.mdi->mnuItemBMPtoJPG);
    // Sent by hand because the test triggers the entries without the menu ever opening, and this
    // is the signal that Qt sends just before it does.
    emit b.mdi->mnuRecientes->aboutToShow();
    ASSERT_EQ(b.mdi->mnuRecientes->actions().size(), 8);
    // The third entry, after foto9 and foto8. It is fotos[6], as that list counts from 0, and its
    // width is 8 + 7 = 15.
    b.Menu(b.mdi->mnuRecientes->actions()[2]);  // foto7.bmp
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    EXPECT_EQ(f->Label1->text(), fotos[6]);
    EXPECT_EQ(f->Picture1->size(), QSize(15, 8));
    EXPECT_FALSE(b.mdi->mnuRecientes->menuAction()->isEnabled()) << "as Abrir";
    b.Asentar();
    // A file opened from the list moves to its head and is not entered a second time, so the order
    // is now foto7, foto9, foto8 and so on.
    EXPECT_TRUE(Entradas(b).first().startsWith("1 " + fotos[6])) << Entradas(b).join("|").toStdString();

    // A file that is gone is a message and leaves the list.
    b.Menu(b.mdi->mnuItemCerrar);
    QFile::remove(fotos[8]);
    // The second entry is foto9.bmp, the file just deleted, because foto7.bmp has moved ahead of
    // it.
    b.Menu(b.mdi->mnuRecientes->actions()[1]);
    EXPECT_EQ(b.mensajes.textos,
              QStringList{"No se puede mostrar la imagen \"" + fotos[8] + "\": el fichero no existe."});
    b.Asentar();
    // One less than eight: the list does not fill up again with foto1.bmp, which it had already
    // let go.
    EXPECT_EQ(Entradas(b).size(), 7);
    EXPECT_FALSE(Entradas(b).join("|").contains("foto9"));
}

// Every picture box and text box of every window is named for a screen
// reader by its caption (the step viewers' boxes are checked step by step
// in their own tests).
TEST(Accesibilidad, PictureAndTextBoxesTakeTheirCaptions)
{
    Banco b;
    const struct {
        Ventana ventana;
        QStringList nombres;
    } casos[] = {
        {Ventana::Imagen, {"Imagen"}},
        {Ventana::Convertir1, {"Original", "Resultado"}},
        {Ventana::Marcar, {"Imagen Original", "Imagen Marcada"}},
        {Ventana::Desmarcar, {"IMAGEN ORIGINAL", "IMAGEN MARCADA", "BLOQUE DE LA IMAGEN MARCADA"}},
        {Ventana::Salida, {"Bloques de 8x8", "Zigzag de las frecuencias medias", "Marca pseudoaleatoria"}},
    };
    for (const auto& c : casos) {
        // Loaded but not shown: the names have to be there before the window is first seen.
        Formulario* f = b.mdi->ventanas.Cargar(c.ventana);
        SCOPED_TRACE(f->Caption().toStdString());
        QStringList nombres;
        // The three kinds of box are picked by their type, so a new box without a caption adds a
        // name the table does not have and fails. The order counts too: it is the one in which
        // findChildren returns them.
        for (QWidget* w : f->findChildren<QWidget*>())
            if (dynamic_cast<CajaImagen*>(w) || dynamic_cast<CajaTexto*>(w) || dynamic_cast<VistaTexto*>(w))
                nombres << NombreLeido(w);
        EXPECT_EQ(nombres, c.nombres);
    }
}

// The mark file's view lays out only the lines in sight; a screen reader is
// given those as a read-only text box's text, and the line count.
TEST(Accesibilidad, TheMarkViewGivesTheLinesInSightAsTextAndItsLineCount)
{
    Banco b;
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    FormDesmarcar* f = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    QByteArray marca;
    // Far more lines than fit in the view, each with its number, so the text shows which ones are
    // in sight. They end in a space and in CR LF, to see what is kept of each.
    for (int i = 1; i <= 5000; ++i)
        marca += "linea " + QByteArray::number(i) + " 0.5 -0.25 \r\n";
    Crear(b.carpeta.Usuario("marca.txt"), marca);
    b.dialogo.respuestas.enqueue(b.carpeta.Usuario("marca.txt"));
    f->Command4->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();

    VistaTexto* vista = f->Text1;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(vista);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->state().multiLine);
    EXPECT_EQ(a->text(QAccessible::Name), "BLOQUE DE LA IMAGEN MARCADA");
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    // How many lines fit depends on the font and the height, so the view is asked. More than three
    // are required, or the comparison would say little.
    const int enVista = vista->LineasEnVista();
    ASSERT_GT(enVista, 3);
    QStringList esperadas;
    for (int i = 1; i <= enVista; ++i)
        esperadas << QStringLiteral("linea %1 0.5 -0.25 ").arg(i);
    // The lines are joined by a single "\n", with none after the last. The CR of the file is gone
    // and the space at the end of the line is kept, and the character count has to agree with the
    // text.
    EXPECT_EQ(t->characterCount(), esperadas.join(u'\n').size());
    EXPECT_EQ(t->text(0, t->characterCount()), esperadas.join(u'\n'));
    EXPECT_TRUE(a->text(QAccessible::Description).startsWith(QStringLiteral("5000 líneas")))
        << a->text(QAccessible::Description).toStdString();

    // Scrolled: the lines now in sight.
    vista->verticalScrollBar()->setValue(2999);
    EXPECT_TRUE(t->text(0, t->characterCount()).startsWith("linea 3000 0.5"));
    EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("de la 3000 a la")));
}

// On a small screen (1366 x 768) and at twice the scale on 1920 x 1080 (960 x
// 540 of the program's pixels), the analysis window and the steps viewers fit
// the area and scroll as a whole: every button can be brought into sight
// whole, and the block map's legend shows whole.
TEST(PantallaPequena, EveryButtonOfTheAnalysisAndTheStepsViewersCanBeReached)
{
    for (const QSize pantalla : {QSize(1366, 768), QSize(960, 540)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(pantalla.width()).arg(pantalla.height()).toStdString());
        // A new workbench for each size, so that nothing placed or scrolled on the first screen
        // carries over to the second.
        Banco b;
        b.mdi->showNormal();
        // The main window maximised on such a screen: less a panel and its own title bar.
        b.mdi->resize(pantalla - QSize(0, 70));
        QCoreApplication::processEvents();
        // Guards the test itself: if the area were as tall as the analysis window's design, that
        // window would fit without scrolling and the checks would pass for the wrong reason.
        ASSERT_LT(b.mdi->area->viewport()->height(), TwipsAPixeles(FormAnalisis::kDisenoTwips.height()));
        for (const Ventana v : {Ventana::Analisis, Ventana::Lote, Ventana::MostrarPasos, Ventana::PasosDesmarcar}) {
            Formulario* f = b.mdi->ventanas.Cargar(v);
            SCOPED_TRACE(f->Caption().toStdString());
            f->Show();
            QCoreApplication::processEvents();
            QMdiSubWindow* marco = f->Marco();
            EXPECT_TRUE(b.mdi->area->viewport()->rect().contains(marco->geometry()))
                << "the window fits the area";
            // In these windows the frame holds a scroll area with the form inside. A form placed
            // straight in its frame gives null here and stops the test, as it could not scroll.
            auto* desplazamiento = qobject_cast<QScrollArea*>(marco->widget());
            ASSERT_NE(desplazamiento, nullptr);
            for (QPushButton* boton : f->findChildren<QPushButton*>()) {
                SCOPED_TRACE(NombreLeido(boton).toStdString());
                // Checked for hidden buttons too, before they are skipped: one outside the form
                // could not be reached by scrolling when a later step shows it.
                EXPECT_TRUE(f->rect().contains(boton->geometry())) << "inside the window, which scrolls";
                if (!boton->isVisibleTo(f))
                    continue;
                // Scrolls just as far as needed, with no margin. The button's place is then worked
                // out in the viewport's coordinates, since its geometry in the form does not
                // change when the form scrolls.
                desplazamiento->ensureWidgetVisible(boton, 0, 0);
                const QRect sitio(boton->mapTo(desplazamiento->viewport(), QPoint(0, 0)), boton->size());
                EXPECT_TRUE(desplazamiento->viewport()->rect().contains(sitio)) << "brought into sight whole";
            }
            if (auto* analisis = dynamic_cast<FormAnalisis*>(f)) {
                // The legend wraps its text, so the height it needs depends on its width; with
                // less than that its last lines would be cut off.
                EXPECT_GE(analisis->Leyenda->height(), analisis->Leyenda->heightForWidth(analisis->Leyenda->width()));
            }
            // Unloaded before the next one is loaded, so the windows are measured one at a time.
            b.mdi->ventanas.Descargar(v);
        }
    }
}

} // namespace
