// The process and window services of the tool runner on Linux.
#pragma once

#include "Servicios.h"
#include <QHash>
#include <functional>

class ProcesosPosix : public ServiciosProceso {
public:
    ~ProcesosPosix() override;

    // From now on SIGINT, SIGTERM and SIGHUP end the workbench in order: the
    // running script and its tool are asked to stop (SIGTERM, SIGKILL after
    // two seconds), alFinal runs (it removes the work folder), and the process
    // ends by the same signal. This happens at once, also while a tool is
    // waited for. Once per process; needs the application object.
    void AtenderSenales(std::function<void()> alFinal);

    qint64 IniciarOculto(const QStringList& argv, const QString& ficheroErrores, QString* error) override;
    qintptr AbrirProceso(qint64 pid) override;
    bool LeerCodigoSalida(qintptr proceso, int& codigo) override;
    void CerrarProceso(qintptr proceso) override;
    // Both handle the events that are not the user's meanwhile (the windows
    // are painted, an ending signal is seen); the user's clicks and keys wait
    // until the command is over, as while the thread was asleep.
    void Dormir(int milisegundos) override;
    void EsperarFin(qintptr proceso, int milisegundos) override;
    qintptr BuscarVentana(const QString& titulo) override;
    bool PedirCierre(qintptr ventana) override;

private:
    [[noreturn]] void TerminarPorSenal(int senal);

    QHash<qint64, int> terminados_;  // exit codes of reaped children, by pid
    QList<qint64> hijos_;            // children not yet reaped
    std::function<void()> alFinal_;
};
