// The help window: short Spanish pages installed beside the program
// ({A}/ayuda/*.html), shown in a text browser with an index and links between
// them. It opens beside whatever window is on screen and closes nothing; F1
// (anywhere in the workbench) and the "?" buttons open it at the page of the
// window in use.
#pragma once

#include "Ventanas.h"
#include <QDialog>

class QPushButton;
class QTextBrowser;

class VentanaAyuda : public QDialog {
public:
    // `carpeta`: the folder of the pages.
    VentanaAyuda(const QString& carpeta, QWidget* padre);

    // Shows a page ("veredicto.html", "ventanas.html#analisis"); false when
    // the page is not there (the window then says which file is missing).
    bool MostrarPagina(const QString& pagina);
    // The page on screen, with its anchor.
    QString Pagina() const;

    QTextBrowser* Texto;
    QPushButton* Indice;
    QPushButton* Atras;
    QPushButton* Cerrar;

private:
    QString carpeta_;
};

// The page that explains a window.
QString PaginaAyuda(Ventana ventana);
// The name of the button that opens the help in a window: "?", read as
// "Ayuda", its key F1.
class QWidget;
QPushButton* CrearBotonAyuda(QWidget* padre);
