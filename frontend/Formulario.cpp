/*
 * Gives the windows a common design size, caption and frame. The constructor has no frame yet, so
 * it stores the caption and SetMarco applies it; Show, Hide, Visible and SetCaption use the frame
 * unchecked and must come after SetMarco.
 */
#include "Formulario.h"

#include "MDIForm1.h"
#include "Twips.h"
#include <QMdiSubWindow>

Formulario::Formulario(MDIForm1& principal, const QString& caption, int anchoTwips, int altoTwips)
    : principal_(principal), estado_(principal.estado), caption_(caption)
{
    diseno_ = QSize(TwipsAPixeles(anchoTwips), TwipsAPixeles(altoTwips));
    resize(diseno_);
    setFont(Fuente("MS Sans Serif", 8.25, false));
}

void Formulario::SetMarco(QMdiSubWindow* marco)
{
    marco_ = marco;
    marco_->setWindowTitle(caption_);
}

void Formulario::Show()
{
    marco_->show();
    marco_->raise();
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
    // Id() is virtual, so this unloads whichever window it is called on.
    principal_.ventanas.Descargar(Id());
}
