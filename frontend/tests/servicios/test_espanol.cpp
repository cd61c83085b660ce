// Spanish throughout: Qt's own dialogs and buttons speak Spanish, the real
// message boxes and questions too, and a picture that cannot be read is
// explained in our own words.
#include "Apoyo.h"
#include "Controles.h"
#include "ServiciosQt.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The buttons of a message box as a screen reader reads them, and the default one.
struct Botones {
    QStringList textos;
    QString porDefecto;
};

// Runs `mostrar`, which opens a modal box, and meanwhile reads the box and
// presses the button whose read text is `pulsar`.
Botones Responder(const std::function<void()>& mostrar, const QString& pulsar)
{
    Botones leidos;
    QTimer::singleShot(0, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja) {
            ADD_FAILURE() << "no message box";
            return;
        }
        QAbstractButton* elegido = nullptr;
        for (QAbstractButton* b : caja->buttons()) {
            leidos.textos << NombreLeido(b);
            if (NombreLeido(b) == pulsar)
                elegido = b;
        }
        if (caja->defaultButton())
            leidos.porDefecto = NombreLeido(caja->defaultButton());
        if (elegido)
            elegido->click();
        else
            caja->reject();
    });
    mostrar();
    return leidos;
}

TEST(Espanol, QtsOwnButtonsAreSpanish)
{
    QDialogButtonBox botones(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QStringList textos;
    for (QAbstractButton* b : botones.buttons())
        textos << NombreLeido(b);
    textos.sort();
    EXPECT_EQ(textos, (QStringList{"Abrir", "Aceptar", "Cancelar"}));

    // The open dialog the workbench shows is Qt's own on this platform.
    QFileDialog dialogo;
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    QStringList etiquetas;
    for (QLabel* l : dialogo.findChildren<QLabel*>())
        etiquetas << l->text().remove('&');
    EXPECT_TRUE(etiquetas.contains("Ver en:")) << etiquetas.join("|").toStdString();
    EXPECT_TRUE(etiquetas.contains("Nombre de fichero:")) << etiquetas.join("|").toStdString();
}

TEST(Espanol, TheQuestionBeforeReplacingIsSiOrNoWithNoTheDefault)
{
    PreguntasQt preguntas;
    bool respuesta = true;
    const Botones leidos = Responder([&] { respuesta = preguntas.PreguntarSiNo("¿Reemplazarlo?"); }, "No");
    EXPECT_FALSE(respuesta);
    EXPECT_EQ(leidos.textos, (QStringList{"Sí", "No"}));
    EXPECT_EQ(leidos.porDefecto, "No");

    Responder([&] { respuesta = preguntas.PreguntarSiNo("¿Reemplazarlo?"); }, "Sí");
    EXPECT_TRUE(respuesta);
}

TEST(Espanol, AnErrorBoxSaysAceptar)
{
    MensajesQt mensajes;
    const Botones leidos = Responder([&] { mensajes.MostrarError("No se puede."); }, "Aceptar");
    EXPECT_EQ(leidos.textos, QStringList{"Aceptar"});
}

TEST(Espanol, APictureThatCannotBeReadIsExplainedInSpanish)
{
    CarpetaAplicacion carpeta;
    const QString texto = carpeta.Usuario("texto.jpg");
    Crear(texto, "esto no es una imagen");
    const QString carpetaConNombre = carpeta.Usuario("carpeta.bmp");
    QDir().mkpath(carpetaConNombre);
    const struct {
        QString ruta;
        const char* causa;
    } casos[] = {{carpeta.Usuario("no_existe.bmp"), "el fichero no existe"},
                 {carpetaConNombre, "es una carpeta, no un fichero"},
                 {texto, "su contenido no es una imagen JPEG ni BMP"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.causa);
        MensajesRecogidos mensajes;
        EXPECT_FALSE(LeerImagen(c.ruta, mensajes));
        EXPECT_EQ(mensajes.textos,
                  QStringList{"No se puede mostrar la imagen \"" + c.ruta + "\": " + QString::fromUtf8(c.causa) + "."});
    }
}

} // namespace
