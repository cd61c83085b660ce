#include "Espera.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

int ordenes = 0;      // EsperaOrden alive
int pausas = 0;       // PausaEspera alive
bool puesto = false;  // our wait cursor is on the application's stack
bool enCurso = false;  // a command of EjecutarOrden is running

// The commands that came while another one ran, in their order.
struct Pendiente {
    QPointer<QObject> contexto;
    std::function<void()> orden;
};
std::vector<Pendiente> pendientes;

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

void EjecutarOrden(QObject* contexto, std::function<void()> orden)
{
    if (enCurso) {
        pendientes.push_back({contexto, std::move(orden)});
        return;
    }
    {
        struct Marca {
            Marca() { enCurso = true; }
            ~Marca() { enCurso = false; }
        } marca;
        EsperaOrden espera;
        orden();
    }
    // Back in the event loop, not inside whatever called this one.
    std::vector<Pendiente> despues;
    despues.swap(pendientes);
    for (Pendiente& p : despues)
        if (p.contexto)
            QTimer::singleShot(0, p.contexto, [c = p.contexto.data(), o = std::move(p.orden)] { EjecutarOrden(c, o); });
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

std::optional<QString> ServiciosEnPausa::ElegirFicheroGuardar(const QString& filtro, const QString& propuesto)
{
    PausaEspera pausa;
    return s_.dialogo->ElegirFicheroGuardar(filtro, propuesto);
}

std::optional<QString> ServiciosEnPausa::ElegirCarpeta()
{
    PausaEspera pausa;
    return s_.dialogo->ElegirCarpeta();
}
