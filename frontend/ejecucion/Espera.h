// The wait cursor of a command: one wait cursor from the click to the last
// thing the command shows, over the tool runs, the gaps between them and the
// reading of large files alike.
//
//   connect(boton, &QPushButton::clicked, this, ConEspera(this, [this] { Marca(); }));
//
// A dialog, a message box or a question shown meanwhile (through the services
// seen through ServiciosEnPausa) has the arrow for its time; when it closes,
// the windows are painted again at once, so that what it covered is not left
// on the screen while the command goes on.
//
// One command at a time: while tools run the windows are painted, and what
// may arrive then other than the user's clicks and keys (a file dropped on a
// window, the delayed click of a mnemonic) must not start a second command in
// the middle of the first. Such a command runs once the first is over, as it
// did when the wait blocked everything; it is dropped if its window has gone.
#pragma once

#include "Servicios.h"
#include <QObject>
#include <functional>
#include <utility>

// While one lives, the pointer is the wait cursor over every window.
class EsperaOrden {
public:
    EsperaOrden();
    ~EsperaOrden();
    EsperaOrden(const EsperaOrden&) = delete;
    EsperaOrden& operator=(const EsperaOrden&) = delete;
};

// While one lives, the arrow is back; at its end the windows are painted.
class PausaEspera {
public:
    PausaEspera();
    ~PausaEspera();
    PausaEspera(const PausaEspera&) = delete;
    PausaEspera& operator=(const PausaEspera&) = delete;
};

// Runs a command of `contexto` (the window whose command it is) under the
// wait cursor, or after the command that is running.
void EjecutarOrden(QObject* contexto, std::function<void()> orden);

// Returns the command as EjecutarOrden runs it, for a connect.
template <typename F>
auto ConEspera(QObject* contexto, F orden)
{
    return [contexto, orden = std::move(orden)] { EjecutarOrden(contexto, orden); };
}

// The services a command uses, each under a PausaEspera.
class ServiciosEnPausa : public ServicioMensajes, public ServicioPreguntas, public ServicioDialogo {
public:
    explicit ServiciosEnPausa(const Servicios& s) : s_(s) {}
    void MostrarError(const QString& texto) override;
    bool PreguntarSiNo(const QString& texto) override;
    std::optional<QString> ElegirFichero(const QString& filtro) override;
    std::optional<QString> ElegirFicheroGuardar(const QString& filtro, const QString& propuesto) override;
    std::optional<QString> ElegirCarpeta() override;

private:
    Servicios s_;
};
