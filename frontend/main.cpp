// Trabajo_QVE: the workbench's front end. It starts with the main window and
// an empty image window; every tool runs from {A}/auxiliar, {A} being the
// folder of this executable.
#include "Arranque.h"
#include "MDIForm1.h"
#include "ProcesosPosix.h"
#include "ServiciosQt.h"
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepararAplicacion(app);
    ProcesosPosix procesos;
    MensajesQt mensajes;
    DialogoQt dialogo;
    PreguntasQt preguntas;
    Servicios servicios{&procesos, &mensajes, &dialogo, &preguntas, [] { QCoreApplication::exit(0); }};
    MDIForm1 principal(QCoreApplication::applicationDirPath(), servicios);
    mensajes.padre = &principal;
    dialogo.padre = &principal;
    preguntas.padre = &principal;
    principal.Iniciar();
    return app.exec();
}
