// What the workbench remembers between runs, in the user's settings
// (QSettings of the application's organization and name: on Linux
// $XDG_CONFIG_HOME/Ridaver/Trabajo_QVE.conf): the main window's geometry and
// the files last opened with Archivo > Abrir, and the analysis window's
// families of attacks and the set window's (whether each is made, and its
// list of values).
#pragma once

#include <QByteArray>
#include <QStringList>

// The main window's geometry as QWidget::saveGeometry gave it; empty the first time.
QByteArray GeometriaGuardada();
void GuardarGeometria(const QByteArray& geometria);

// The files last opened, the newest first, at most kMaximoRecientes.
constexpr int kMaximoRecientes = 8;
QStringList FicherosRecientes();
// Puts a file first; an older entry of the same file goes, and the ninth.
void AnadirReciente(const QString& fichero);
void QuitarReciente(const QString& fichero);

// A family of attacks of the analysis window as last chosen: whether it is
// made and its list of values; `porOmision` the first time.
struct EleccionAtaque {
    bool activa = true;
    QString valores;
};
// `grupo` is the window's: "analisis" for the analysis window, "lote" for
// the set's, each with its own choices.
EleccionAtaque AtaqueGuardado(const QString& familia, const QString& porOmision,
                              const QString& grupo = QStringLiteral("analisis"));
void GuardarAtaque(const QString& familia, const EleccionAtaque& eleccion,
                   const QString& grupo = QStringLiteral("analisis"));
