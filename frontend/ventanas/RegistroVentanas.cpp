#include "RegistroVentanas.h"

#include "Espera.h"
#include "Formulario.h"
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>

namespace {

// What a window that scrolls sits in: no frame of its own, and the size its
// window asks for (a scroll area asks for no more than a few dozen lines).
// The window takes the area's size, but never less than its design: below
// that it scrolls as a whole. (A resizable scroll area would also make it as
// tall as its wrapped labels would like, taller than its design.)
class Desplazamiento : public QScrollArea {
public:
    explicit Desplazamiento(Formulario* f)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        f->setMinimumSize(f->sizeHint().expandedTo(f->minimumSizeHint()));
        setWidget(f);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }

protected:
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            widget()->resize(viewport()->size().expandedTo(widget()->minimumSize()));
        return QScrollArea::viewportEvent(e);
    }
};

// The frame of a child window. The system close command goes through the
// registry, so that the window's closing step runs and it is unloaded.
class MarcoHijo : public QMdiSubWindow {
public:
    std::function<void()> pedirDescarga;
    bool soltando = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (soltando) {
            e->accept();
            return;
        }
        e->ignore();
        if (pedirDescarga)
            pedirDescarga();
    }
};

} // namespace

RegistroVentanas::~RegistroVentanas()
{
    Abandonar();
}

Formulario* RegistroVentanas::Cargar(Ventana v)
{
    if (Formulario* f = cargadas_.value(v, nullptr))
        return f;
    Formulario* f = fabricas_.value(v)();
    auto* marco = new MarcoHijo;
    if (f->Desplazable())
        marco->setWidget(new Desplazamiento(f));
    else
        marco->setWidget(f);
    marco->setAttribute(Qt::WA_DeleteOnClose, false);
    // Its closing step may clean up the work folder: a command of its own.
    marco->pedirDescarga = ConEspera(marco, [this, v] { Descargar(v); });
    area_->addSubWindow(marco);
    marco->resize(marco->sizeHint());
    // A window that scrolls is no larger than the area: every part of it can
    // be reached by its scroll bars.
    if (f->Desplazable() && area_->isVisible())
        marco->resize(marco->size().boundedTo(area_->viewport()->size()));
    // One work window at a time: each opens at the top-left corner of the area
    // rather than where the area's placement would cascade it (the windows it
    // closes are still there while it is being placed).
    marco->move(0, 0);
    marco->hide();
    f->SetMarco(marco);
    // Loaded before its load step runs, so the step may use the window itself.
    cargadas_.insert(v, f);
    f->AlCargar();
    return f;
}

void RegistroVentanas::Descargar(Ventana v)
{
    Formulario* f = cargadas_.value(v, nullptr);
    if (!f || descargando_.contains(v))
        return;
    descargando_.insert(v);
    f->AlDescargar();
    cargadas_.remove(v);
    descargando_.remove(v);
    auto* marco = static_cast<MarcoHijo*>(f->Marco());
    marco->soltando = true;
    marco->hide();
    area_->removeSubWindow(marco);
    // The window may be unloading itself from one of its own handlers.
    marco->deleteLater();
}

void RegistroVentanas::Descargar(std::initializer_list<Ventana> ventanas)
{
    for (Ventana v : ventanas)
        Descargar(v);
}

void RegistroVentanas::DescargarTodas()
{
    for (Ventana v : cargadas_.keys())
        Descargar(v);
}

void RegistroVentanas::Abandonar()
{
    for (Formulario* f : std::as_const(cargadas_)) {
        auto* marco = static_cast<MarcoHijo*>(f->Marco());
        marco->soltando = true;
        marco->pedirDescarga = nullptr;
    }
    cargadas_.clear();
}
