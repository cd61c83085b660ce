// Trabajo_QVE: the workbench's front end. It starts with the main window and
// an empty image window; the tools are read from {A}/auxiliar, {A} being the
// folder of this executable, and every script runs in a private work folder
// that is removed however the workbench ends.
#include "Arranque.h"
#include "MDIForm1.h"
#include "ProcesosPosix.h"
#include "ServiciosQt.h"
#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepararAplicacion(app);
    // The desktop entry of the package, for the icon and the window's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("trabajo-qve"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("trabajo-qve")));
    ProcesosPosix procesos;
    MensajesQt mensajes;
    DialogoQt dialogo;
    PreguntasQt preguntas;
    Servicios servicios{&procesos, &mensajes, &dialogo, &preguntas, [] { QCoreApplication::exit(0); }};
    MDIForm1 principal(QCoreApplication::applicationDirPath(), servicios);
    mensajes.padre = &principal;
    dialogo.padre = &principal;
    preguntas.padre = &principal;
    procesos.AtenderSenales([&principal] { principal.EliminarCarpetaTrabajo(); });
    if (!principal.Iniciar())
        return 1;
    return app.exec();
}
