// CommonDialog1: the main window's open dialog, whose FileName is the
// workbench's current input file.
#pragma once

#include "Servicios.h"
#include <QString>

class DialogoComun {
public:
    explicit DialogoComun(ServicioDialogo* servicio) : servicio_(servicio) {}

    QString Filter;    // "NAME (*.ext)|*.ext|..."
    QString FileName;  // full path of the chosen file; empty = none

    // Shows the dialog. A chosen file sets FileName and the file title; a
    // cancel leaves both as they were.
    void ShowOpen();
    // Takes a file chosen another way (dropped on a window, or a recent one)
    // as the dialog takes a choice: FileName and the file title.
    void Elegir(const QString& fichero);
    // Asks where to save something (filter as above, a proposed path);
    // returns the path, or nothing on cancel. FileName and Filter stay: what
    // is saved is no input file.
    std::optional<QString> ElegirDondeGuardar(const QString& filtro, const QString& propuesto) const;
    // Asks for a folder; returns its full path, or nothing on cancel.
    // FileName and Filter stay: a folder is no input file.
    std::optional<QString> ElegirCarpeta() const { return servicio_->ElegirCarpeta(); }
    // Returns the chosen file's name without its folder.
    QString FileTitle() const { return titulo_; }

private:
    ServicioDialogo* servicio_;
    QString titulo_;
};

// Returns the filter in QFileDialog's form: "BMP (*.bmp)|*.bmp" is "BMP (*.bmp)".
QString FiltroQt(const QString& filtro);
