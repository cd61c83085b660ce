#include "Espera.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace {

int ordenes = 0;      // EsperaOrden alive
int pausas = 0;       // PausaEspera alive
bool puesto = false;  // our wait cursor is on the application's stack

void Aplicar()
{
    if (!qApp)
        return;
    const bool esperar = ordenes > 0 && pausas == 0;
    if (esperar && !puesto)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (!esperar && puesto)
        QGuiApplication::restoreOverrideCursor();
    puesto = esperar;
}

} // namespace

EsperaOrden::EsperaOrden()
{
    ++ordenes;
    Aplicar();
}

EsperaOrden::~EsperaOrden()
{
    --ordenes;
    Aplicar();
}

PausaEspera::PausaEspera()
{
    ++pausas;
    Aplicar();
}

PausaEspera::~PausaEspera()
{
    --pausas;
    Aplicar();
    // The command goes on: what the dialog covered is painted now, not when
    // the command is over.
    if (puesto)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
}

void ServiciosEnPausa::MostrarError(const QString& texto)
{
    PausaEspera pausa;
    s_.mensajes->MostrarError(texto);
}

bool ServiciosEnPausa::PreguntarSiNo(const QString& texto)
{
    PausaEspera pausa;
    return s_.preguntas->PreguntarSiNo(texto);
}

std::optional<QString> ServiciosEnPausa::ElegirFichero(const QString& filtro)
{
    PausaEspera pausa;
    return s_.dialogo->ElegirFichero(filtro);
}
