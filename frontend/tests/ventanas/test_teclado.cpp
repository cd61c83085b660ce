// The workbench without a mouse: mnemonics on every menu, item and button,
// the whole journey of a conversion from the keyboard, a focus frame that is
// seen, and boxes that a screen reader names by their captions.
#include "Apoyo.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The key of a text's mnemonic, as Qt takes it ("&Abrir": Alt+A), or 0.
int Mnemonico(const QString& texto)
{
    const QKeySequence s = QKeySequence::mnemonic(texto);
    return s.isEmpty() ? 0 : s[0].key();
}

// Checks that every item of a menu, and of its submenus, has a mnemonic of
// its own within its menu.
void ComprobarMenu(QWidget* menu, const QString& ruta)
{
    QHash<int, QString> usadas;
    for (QAction* a : menu->actions()) {
        const QString nombre = ruta + " > " + NombreLeido(menu, a);
        const int tecla = Mnemonico(a->text());
        if (menu->objectName() != "recientes") {
            EXPECT_NE(tecla, 0) << nombre.toStdString() << " has no mnemonic";
        }
        if (tecla) {
            EXPECT_FALSE(usadas.contains(tecla))
                << nombre.toStdString() << " repeats the key of " << usadas.value(tecla).toStdString();
            usadas.insert(tecla, nombre);
        }
        if (a->menu())
            ComprobarMenu(a->menu(), nombre);
    }
}

const Ventana kVentanas[] = {Ventana::Imagen,    Ventana::Convertir1,     Ventana::Marcar, Ventana::MostrarPasos,
                             Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida, Ventana::Analisis, Ventana::Lote};

TEST(Teclado, EveryMenuAndItemHasAMnemonicOfItsOwnAndShowsNoAmpersand)
{
    Banco b;
    ComprobarMenu(b.mdi->menuBar(), "");
    // A screen reader reads the items without the "&".
    EXPECT_EQ(NombreLeido(b.mdi->menuBar(), b.mdi->mnuAplicaciones->menuAction()), "Aplicaciones");
    EXPECT_EQ(NombreLeido(b.mdi->mnuArchivo, b.mdi->mnuItemAbrir), "Abrir");
}

// The menu bar's keys work in every window; a button of the same key in the
// window that has the focus would make both ambiguous (Qt then only moves the
// focus between them), so none takes them.
TEST(Teclado, ButtonsHaveMnemonicsOfTheirOwnInTheirWindowAndNoneOfTheMenuBar)
{
    Banco b;
    QHash<int, QString> barra;
    for (QAction* a : b.mdi->menuBar()->actions())
        barra.insert(Mnemonico(a->text()), a->text());
    for (Ventana v : kVentanas) {
        Formulario* f = b.mdi->ventanas.Cargar(v);
        SCOPED_TRACE(f->Caption().toStdString());
        QHash<int, QString> usadas;
        for (QPushButton* boton : f->findChildren<QPushButton*>()) {
            const QString texto = boton->text();
            // The help's "?" is read as "Ayuda"; its key is F1, in every window.
            if (boton->objectName() == "botonAyuda") {
                EXPECT_EQ(texto, "?");
                EXPECT_EQ(NombreLeido(boton), "Ayuda");
                continue;
            }
            EXPECT_EQ(NombreLeido(boton), QString(texto).remove('&')) << "what a screen reader reads";
            const int tecla = Mnemonico(texto);
            // Three "Cargar..." and three "Borrar" have six letters to share,
            // one of them Archivo's.
            if (!tecla) {
                EXPECT_TRUE(v == Ventana::Desmarcar && boton == b.mdi->ventanas.SiCargada<FormDesmarcar>()->Command9)
                    << texto.toStdString() << " has no mnemonic";
                continue;
            }
            EXPECT_FALSE(barra.contains(tecla)) << texto.toStdString() << " takes the key of the menu bar's "
                                                << barra.value(tecla).toStdString();
            EXPECT_FALSE(usadas.contains(tecla))
                << texto.toStdString() << " repeats the key of " << usadas.value(tecla).toStdString();
            usadas.insert(tecla, texto);
        }
    }
}

// Gives the main window the keyboard again: the offscreen platform, unlike a
// desktop, does not when a menu closes.
void Activar(Banco& b)
{
    b.mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.mdi.get()));
}

// Alt+L, C, B chooses "BMP en JPG"; Alt+A, A opens a file; Alt+C converts it.
TEST(Teclado, AConversionFromTheKeyboardAlone)
{
    Banco b;
    Activar(b);
    const QString bmp = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 24, 16);
    // Types a key into the open menu, which opens its submenu or triggers its item.
    const auto enMenu = [](Qt::Key tecla) {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "no menu open";
        QTest::keyClick(menu, tecla);
    };

    QTest::keyClick(b.mdi.get(), Qt::Key_L, Qt::AltModifier);
    enMenu(Qt::Key_C);
    enMenu(Qt::Key_B);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "Convertir BMP en JPG");

    Activar(b);
    b.dialogo.respuestas.enqueue(bmp);
    QTest::keyClick(b.mdi.get(), Qt::Key_A, Qt::AltModifier);
    enMenu(Qt::Key_A);
    ASSERT_TRUE(f->Command1->isVisibleTo(f));
    Activar(b);
    EXPECT_TRUE(f->Command1->hasFocus()) << "the window shown takes the keyboard";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    QTest::qWait(500);  // a button pressed from the keyboard clicks after a short delay
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(Leer(b.carpeta.Usuario("foto.jpg")).size(), QSize(24, 16));
    EXPECT_TRUE(f->Picture2->isVisibleTo(f));

    // F10 opens the first menu, as Alt does, from inside a work window too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), b.mdi->mnuArchivo);
    if (QApplication::activePopupWidget())
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

// Ctrl+O is Archivo > Abrir (only while it is enabled) and Ctrl+Q Archivo >
// Salir, from inside a work window too.
TEST(Teclado, CtrlOOpensAFileAndCtrlQLeaves)
{
    Banco b;
    EXPECT_EQ(b.mdi->mnuItemAbrir->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(b.mdi->mnuItemSalir->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    const QString bmp = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 24, 16);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    Activar(b);
    b.dialogo.respuestas.enqueue(bmp);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(b.dialogo.respuestas.isEmpty()) << "the dialog was shown";
    EXPECT_TRUE(f->Picture1->isVisibleTo(f));
    EXPECT_EQ(b.estado().CommonDialog1.FileName, bmp);
    // Abrir is disabled now: Ctrl+O shows no dialog.
    const qsizetype dialogos = b.dialogo.filtros.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(b.dialogo.filtros.size(), dialogos);

    EXPECT_EQ(b.terminado, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(b.terminado, 1);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
}

// The focused button is framed in the highlight colour, where the platform's
// own style draws at most a faint line.
TEST(Teclado, TheFocusedButtonHasAFrameThatIsSeen)
{
    Banco b;
    b.mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.mdi.get()));
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    const auto resaltados = [](QPushButton* boton) {
        const QImage im = boton->grab().toImage();
        const QRgb color = boton->palette().color(QPalette::Highlight).rgb();
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                n += (im.pixel(x, y) & 0xffffff) == (color & 0xffffff);
        return n;
    };
    ASSERT_TRUE(f->Command2->hasFocus());
    EXPECT_GT(resaltados(f->Command2), 2 * f->Command2->width()) << "a frame all round";
    f->Command2->clearFocus();
    EXPECT_EQ(resaltados(f->Command2), 0);
}

} // namespace
