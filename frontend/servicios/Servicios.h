// The services the workbench asks of the platform: processes, message boxes,
// questions, the open dialog and the end of the application. The real ones
// live in ProcesosPosix, MensajesQt, PreguntasQt and DialogoQt; tests give
// their own.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Process and window services of the tool runner.
class ServiciosProceso {
public:
    static constexpr int STILL_ACTIVE = 259;

    virtual ~ServiciosProceso() = default;
    // Starts argv[0] with argv hidden (no terminal, standard output discarded,
    // standard error written to ficheroErrores); returns the process id, or 0
    // when it could not be started (error then says why).
    virtual qint64 IniciarOculto(const QStringList& argv, const QString& ficheroErrores,
                                 QString* error) = 0;
    // Opens a process for status queries; returns a handle, or 0 on failure.
    virtual qintptr AbrirProceso(qint64 pid) = 0;
    // Reads the exit code (STILL_ACTIVE while running) into codigo; returns
    // false, leaving codigo unchanged, when the status cannot be read.
    virtual bool LeerCodigoSalida(qintptr proceso, int& codigo) = 0;
    // Releases a handle from AbrirProceso.
    virtual void CerrarProceso(qintptr proceso) = 0;
    virtual void Dormir(int milisegundos) = 0;
    // Waits at most milisegundos for the process (from AbrirProceso; 0 for
    // none) to end and returns as soon as it has, so that the tool's end is
    // seen at once rather than at the next pass. By default, Dormir.
    virtual void EsperarFin(qintptr proceso, int milisegundos)
    {
        (void)proceso;
        Dormir(milisegundos);
    }
    // Returns one of our own top-level windows whose title is exactly titulo, or 0.
    virtual qintptr BuscarVentana(const QString& titulo) = 0;
    // Posts a close request to a window; returns true when it was posted.
    virtual bool PedirCierre(qintptr ventana) = 0;
};

// Message boxes. No message may block a test, so every box goes through here.
class ServicioMensajes {
public:
    virtual ~ServicioMensajes() = default;
    virtual void MostrarError(const QString& texto) = 0;
};

// Questions to the user. No question may block a test either.
class ServicioPreguntas {
public:
    virtual ~ServicioPreguntas() = default;
    // Asks a question whose answers are "Sí" and "No", "No" the default;
    // returns true for "Sí".
    virtual bool PreguntarSiNo(const QString& texto) = 0;
};

// The open-file dialog behind CommonDialog1.
class ServicioDialogo {
public:
    virtual ~ServicioDialogo() = default;
    // Shows the dialog with a filter "NAME (*.ext)|*.ext|..."; returns the
    // chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<QString> ElegirFichero(const QString& filtro) = 0;
    // Shows the save dialog with such a filter, proposing a path; returns the
    // path chosen (it may exist: the caller asks before replacing it), or
    // nothing when the user cancelled.
    virtual std::optional<QString> ElegirFicheroGuardar(const QString& filtro, const QString& propuesto) = 0;
    // Shows the folder dialog; returns the chosen folder's full path, or
    // nothing when the user cancelled (or the service picks no folders).
    virtual std::optional<QString> ElegirCarpeta() { return std::nullopt; }
};

// Everything the main window is given from outside.
struct Servicios {
    ServiciosProceso* procesos = nullptr;
    ServicioMensajes* mensajes = nullptr;
    ServicioDialogo* dialogo = nullptr;
    ServicioPreguntas* preguntas = nullptr;
    // Ends the application at once (Archivo > Salir).
    std::function<void()> terminar;
};
