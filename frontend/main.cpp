// Trabajo_QVE: the workbench's front end. It starts with the main window and
// an empty image window; the tools are read from {A}/auxiliar, {A} being the
// folder of this executable, and every script runs in a private work folder
// that is removed however the workbench ends. --help and --version are
// answered before Qt starts, so they need no display.
#include "Arranque.h"
#include "MDIForm1.h"
#include "ProcesosPosix.h"
#include "ServiciosQt.h"
#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const std::optional<int> estado = AtenderOpciones(argc, argv))
        return *estado;
    QApplication app(argc, argv);
    PrepararAplicacion(app);
    // The desktop entry of the package, for the icon and the window's name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QVE_ID_ESCRITORIO));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("trabajo-qve")));
    QString aviso;
    const QString baseTrabajo = CarpetaTrabajo::BasePorDefecto(&aviso);
    if (!aviso.isEmpty())
        std::fprintf(stderr, "trabajo-qve: %s\n", aviso.toLocal8Bit().constData());
    ProcesosPosix procesos;
    MensajesQt mensajes;
    DialogoQt dialogo;
    PreguntasQt preguntas;
    Servicios servicios{&procesos, &mensajes, &dialogo, &preguntas, [] { QCoreApplication::exit(0); }};
    MDIForm1 principal(QCoreApplication::applicationDirPath(), servicios, baseTrabajo);
    mensajes.padre = &principal;
    dialogo.padre = &principal;
    preguntas.padre = &principal;
    procesos.AtenderSenales([&principal] { principal.EliminarCarpetaTrabajo(); });
    if (!principal.Iniciar())
        return 1;
    return app.exec();
}
