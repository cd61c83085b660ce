// A child window of the main window. Like every window of the workbench it is
// "loaded" (created with its controls at their design state, then its load
// step runs) on first use and "unloaded" by its closing step; the next use
// loads it afresh. Loading does not show it: Show() does.
#pragma once

#include "EstadoCompartido.h"
#include "Principal.h"
#include "RegistroVentanas.h"
#include "Ventanas.h"
#include <QWidget>

class QMdiSubWindow;

class Formulario : public QWidget {
public:
    // disenoTwips is the client area of the window (width x height in twips).
    Formulario(Principal& principal, const QString& caption, QSize disenoTwips);

    virtual Ventana Id() const = 0;
    // The load step: runs once each time the window is loaded.
    virtual void AlCargar() {}
    // The closing step: runs when the window is unloaded, however it is closed.
    virtual void AlDescargar() {}

    // Shows the window in front, with the keyboard on its first button.
    void Show();
    void Hide();
    bool Visible() const;
    void SetCaption(const QString& caption);
    QString Caption() const;
    // Unloads this window (its closing step runs).
    void Unload();

    QMdiSubWindow* Marco() const { return marco_; }
    // Whether the window scrolls as a whole when its frame is smaller than
    // its design (a small screen, or a large scale), rather than cut controls.
    virtual bool Desplazable() const { return false; }
    void SetMarco(QMdiSubWindow* marco);
    QSize sizeHint() const override { return diseno_; }
    // What the frame adds to the client area: its borders and title bar.
    QSize Borde() const;

protected:
    // Lets an image file be dropped on the window: the main window opens it
    // as Archivo > Abrir would, when Abrir would take it.
    void AdmitirArrastre();
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    Principal& principal_;
    EstadoCompartido& estado_;
    RegistroVentanas& ventanas_;

private:
    // Gives the keyboard focus to the first visible, enabled button, or to the window.
    void Enfocar();

    QMdiSubWindow* marco_ = nullptr;
    QString caption_;
    QSize diseno_;
};
