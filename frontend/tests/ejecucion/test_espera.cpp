// One wait cursor over the whole of a command, from the click to the last
// thing it shows, and the arrow for every dialog, question and message.
#include "Apoyo.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormMarcar.h"
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records whether the wait cursor is on each time a widget appears.
class Aparicion : public QObject {
public:
    explicit Aparicion(QWidget* w) { w->installEventFilter(this); }
    QList<bool> esperas;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            esperas << CursorDeEspera();
        return false;
    }
};

QString Jpg(const QString& ruta)
{
    QImage im(64, 40, QImage::Format_RGB888);
    im.fill(Qt::darkCyan);
    EXPECT_TRUE(im.save(ruta, "JPG"));
    return ruta;
}

TEST(Espera, TheMarkedPictureAppearsUnderTheWaitCursorAndTheUserIsAskedUnderTheArrow)
{
    if (!CarpetaAplicacion::Real("marca"))
        GTEST_SKIP() << "marca is not part of the build";
    Banco b;
    const QString foto = Jpg(b.carpeta.Usuario("foto.jpg"));
    Crear(b.carpeta.Usuario("foto_Marca_Generada.txt"), "0.5 \r\n");
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    b.dialogo.respuestas.enqueue(foto);
    b.Menu(b.mdi->mnuItemAbrir);
    EXPECT_EQ(b.dialogo.esperas, QList<bool>{false}) << "the arrow in the open dialog";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    FormMarcar* f = b.mdi->ventanas.SiCargada<FormMarcar>();
    Aparicion marcada(f->Picture2), ruta(f->Label2);
    b.preguntas.respuestas.enqueue(true);
    f->Command1->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    EXPECT_EQ(b.preguntas.esperas, QList<bool>{false}) << "the arrow for the question";
    EXPECT_EQ(marcada.esperas, QList<bool>{true}) << "the picture comes after the last tool, still waited for";
    EXPECT_EQ(ruta.esperas, QList<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the arrow once the command is over";

    b.carpeta.HerramientaSh("marca", "exit 3");
    b.preguntas.respuestas << true << true;
    f->Command1->click();
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_EQ(b.mensajes.esperas, QList<bool>{false}) << "the arrow for the message";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A command that opens a dialog: the arrow while the user chooses, the wait
// cursor from the choice to the picture, with no tool run in between.
TEST(Espera, AChoiceInTheRecognitionWindowIsWaitedForUntilItsPictureShows)
{
    Banco b;
    const QString foto = Jpg(b.carpeta.Usuario("foto.jpg"));
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    FormDesmarcar* f = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    f->Picture1->hide();
    Aparicion original(f->Picture1);
    b.dialogo.respuestas.enqueue(foto);
    f->Command1->click();
    EXPECT_EQ(b.dialogo.esperas, QList<bool>{false});
    EXPECT_EQ(original.esperas, QList<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// While a tool runs the windows are painted, so events other than the user's
// clicks and keys are handled: a command that comes that way (a file dropped,
// the delayed click of a mnemonic) runs after the one that is running, not in
// the middle of it.
TEST(Espera, ACommandThatComesWhileAToolRunsRunsAfterTheRunningOne)
{
    Banco b;
    b.carpeta.Espiar("convertir");
    b.carpeta.HerramientaSh("convertir", "sleep 0.3; exec \"$(dirname \"$0\")/convertir.real\" \"$@\"");
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    b.dialogo.respuestas.enqueue(EscribirBmp(b.carpeta.Usuario("foto.bmp"), 48, 32));
    b.Menu(b.mdi->mnuItemAbrir);
    FormConvertir1* f = b.mdi->ventanas.SiCargada<FormConvertir1>();
    bool salirPulsado = false;
    QTimer::singleShot(50, f, [f, &salirPulsado] {
        salirPulsado = true;
        f->Command2->click();  // "Salir"
    });
    f->Command1->click();
    EXPECT_TRUE(salirPulsado) << "the click came while the tool ran";
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    ASSERT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), f) << "closed in the middle of the conversion";
    EXPECT_TRUE(f->Picture2->isVisibleTo(f));
    EXPECT_EQ(f->Label2->text(), b.carpeta.Usuario("foto.jpg"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormConvertir1>(), nullptr) << "closed after it";
}

} // namespace
