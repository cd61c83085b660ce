// The process and window services of the tool runner on Linux.
#pragma once

#include "Servicios.h"
#include <QHash>

class ProcesosPosix : public ServiciosProceso {
public:
    ~ProcesosPosix() override;
    qint64 IniciarOculto(const QStringList& argv, const QString& ficheroErrores, QString* error) override;
    qintptr AbrirProceso(qint64 pid) override;
    bool LeerCodigoSalida(qintptr proceso, int& codigo) override;
    void CerrarProceso(qintptr proceso) override;
    void Dormir(int milisegundos) override;
    qintptr BuscarVentana(const QString& titulo) override;
    bool PedirCierre(qintptr ventana) override;

private:
    QHash<qint64, int> terminados_;  // exit codes of reaped children, by pid
    QList<qint64> hijos_;            // children not yet reaped
};
