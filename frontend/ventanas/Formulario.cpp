#include "Formulario.h"

#include "Espera.h"
#include "RegistroVentanas.h"
#include "Twips.h"
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>

namespace {

// Returns the local file of a drag that carries exactly one, or an empty string.
QString FicheroArrastrado(const QMimeData* datos)
{
    if (!datos || !datos->hasUrls() || datos->urls().size() != 1 || !datos->urls().first().isLocalFile())
        return {};
    return datos->urls().first().toLocalFile();
}

} // namespace

Formulario::Formulario(Principal& principal, const QString& caption, QSize disenoTwips)
    : principal_(principal), estado_(principal.Estado()), ventanas_(principal.Ventanas()), caption_(caption)
{
    diseno_ = QSize(TwipsAPixeles(disenoTwips.width()), TwipsAPixeles(disenoTwips.height()));
    resize(diseno_);
    setFont(Fuente("MS Sans Serif", 8.25, false));
}

void Formulario::SetMarco(QMdiSubWindow* marco)
{
    marco_ = marco;
    marco_->setWindowTitle(caption_);
}

QSize Formulario::Borde() const
{
    return marco_->sizeHint() - sizeHint();
}

void Formulario::AdmitirArrastre()
{
    setAcceptDrops(true);
}

void Formulario::dragEnterEvent(QDragEnterEvent* e)
{
    dragMoveEvent(e);
}

void Formulario::dragMoveEvent(QDragMoveEvent* e)
{
    if (principal_.AdmiteFichero(FicheroArrastrado(e->mimeData())))
        e->acceptProposedAction();
    else
        e->ignore();
}

void Formulario::dropEvent(QDropEvent* e)
{
    const QString fichero = FicheroArrastrado(e->mimeData());
    if (!principal_.AdmiteFichero(fichero))
        return;
    e->acceptProposedAction();
    // A drop is no click: it may come while a tool runs, and then waits for it.
    EjecutarOrden(this, [this, fichero] { principal_.AbrirFichero(fichero); });
}

void Formulario::Show()
{
    // A window that scrolls fits the area as it is now (the main window may
    // have changed size since it was loaded).
    if (QMdiArea* area = marco_->mdiArea(); area && area->isVisible() && Desplazable() && !marco_->isMaximized())
        marco_->resize(marco_->sizeHint().boundedTo(area->viewport()->size()));
    marco_->show();
    marco_->raise();
    // The shown window gets the keyboard: its buttons' mnemonics work only
    // while the focus is inside it.
    if (QMdiArea* area = marco_->mdiArea())
        area->setActiveSubWindow(marco_);
    Enfocar();
}

void Formulario::Enfocar()
{
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (qobject_cast<QPushButton*>(w) && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void Formulario::Hide()
{
    marco_->hide();
}

bool Formulario::Visible() const
{
    return marco_->isVisible();
}

void Formulario::SetCaption(const QString& caption)
{
    caption_ = caption;
    marco_->setWindowTitle(caption);
}

QString Formulario::Caption() const
{
    return caption_;
}

void Formulario::Unload()
{
    ventanas_.Descargar(Id());
}
