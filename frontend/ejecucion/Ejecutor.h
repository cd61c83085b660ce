// The tool runner: starts a script of the work folder hidden, waits for it as
// the workbench always has, and checks what the tool left behind.
#pragma once

#include "Entorno.h"
#include "Guiones.h"
#include <QString>
#include <QStringList>
#include <optional>

struct Ejecucion {
    bool iniciada = false;      // the script was started
    QString error;              // why it could not be started
    std::optional<int> codigo;  // its exit status; empty when unknown (still running when the wait ended)
    QString mensajes;           // what it wrote to standard error (the tool's own message)
};

// Starts the script `fichero` (a file name such as convertir.sh) of the work
// folder hidden and looks at it every 100 ms until it has ended or a window
// "Finalizado - prog1" of ours was asked to close; each pass ends as soon as
// the script does. Shows the wait cursor meanwhile. Returns what is known of the run (never fails silently:
// a script that could not start has iniciada false and error set).
Ejecucion EjecutarYEsperar(const Entorno& entorno, const QString& fichero);

// Runs the script `nombreGuion` already written in the work folder and
// checks it: expected outputs inside the work folder are deleted before
// the run, the user's own files are left in place (the tools replace them only
// once complete); after the run the exit status must be 0 and every output must
// have been written by this run. Returns true, or false after one message box
// naming the file and the cause, with the tool's message when it printed one.
// A run that succeeds may still have printed something (convertir warns of a
// damaged JPEG it decoded all the same): it is put in `avisos` when given.
bool EjecutarYComprobar(const Entorno& entorno, const QString& nombreGuion, const QStringList& salidas,
                        QString* avisos = nullptr);
// The same after writing the script; false after a message when it cannot be written.
bool EjecutarYComprobar(const Entorno& entorno, const Guion& guion, const QStringList& salidas,
                        QString* avisos = nullptr);

// Makes the bitmap display copy ImgCorrecta.bmp (work folder) of a JPEG 2000
// file and sets rutaImgCorrecta to it; returns false after a message.
bool ConvertirParaMostrar(const Entorno& entorno, const QString& fichero, QString& rutaImgCorrecta);
// Deletes the display copy; returns false after a message.
bool BorrarImgCorrecta(const Entorno& entorno);
// Deletes every intermediate file of the work folder; returns false after a message.
bool BorrarFicherosAuxiliares(const Entorno& entorno);
