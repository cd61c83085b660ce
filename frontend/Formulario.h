// A child window of the main window. Like every window of the workbench it is
// "loaded" (created with its controls at their design state, then its load
// step runs) on first use and "unloaded" by its closing step; the next use
// loads it afresh. Loading does not show it: Show() does.
#pragma once

#include "Ventanas.h"
#include <QWidget>

class MDIForm1;
struct EstadoCompartido;
class QMdiSubWindow;

class Formulario : public QWidget {
public:
    // anchoTwips x altoTwips is the client area of the window.
    Formulario(MDIForm1& principal, const QString& caption, int anchoTwips, int altoTwips);

    virtual Ventana Id() const = 0;
    // The load step: runs once each time the window is loaded.
    virtual void AlCargar() {}
    // The closing step: runs when the window is unloaded, however it is closed.
    virtual void AlDescargar() {}

    void Show();
    void Hide();
    bool Visible() const;
    void SetCaption(const QString& caption);
    QString Caption() const;
    // Unloads this window (its closing step runs).
    void Unload();

    QMdiSubWindow* Marco() const { return marco_; }
    void SetMarco(QMdiSubWindow* marco);
    QSize sizeHint() const override { return diseno_; }

protected:
    MDIForm1& principal_;
    EstadoCompartido& estado_;

private:
    QMdiSubWindow* marco_ = nullptr;
    QString caption_;
    QSize diseno_;
};
