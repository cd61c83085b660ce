// The background work of a window that runs a tool and then reads what the
// tool left away from the event loop: the run under way, the runs cancelled
// whose tools are still ending, and the reading of the results.
//
//   TrabajoVentana<Carga> trabajo_;
//   trabajo_.ejecucion = new EjecucionAsincrona(...);   // a run starts
//   ... in its alTerminar: trabajo_.ejecucion = nullptr; trabajo_.Leer(this, [..] { return Carga..; }, [this] { .. });
//   ... in the reading's end: const Carga c = trabajo_.TomarCarga();
//   trabajo_.Cancelar();   // "Cancelar": the tool ends on its own time
//   trabajo_.Detener();    // the window closes: nothing is left running
#pragma once

#include "EjecucionAsincrona.h"
#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

template <typename Carga>
class TrabajoVentana {
public:
    EjecucionAsincrona* ejecucion = nullptr;  // the run under way, or none
    QFutureWatcher<Carga>* carga = nullptr;   // the reading of its results, or none

    // Whether a run or the reading of its results is under way.
    bool Ocupado() const { return ejecucion || carga; }

    // Reads the results on the pool with `leer`; `alAcabar` is called on the
    // window's thread once they are in (TomarCarga then gives them).
    template <typename Lectura, typename AlAcabar>
    void Leer(QObject* ventana, Lectura leer, AlAcabar alAcabar)
    {
        carga = new QFutureWatcher<Carga>(ventana);
        QObject::connect(carga, &QFutureWatcherBase::finished, ventana, std::move(alAcabar));
        carga->setFuture(QtConcurrent::run(std::move(leer)));
    }

    Carga TomarCarga()
    {
        Carga c = carga->result();
        carga->deleteLater();
        carga = nullptr;
        return c;
    }

    // The run ends its tool and goes (with its folder) once the tool has
    // ended; the reading under way is dropped.
    void Cancelar()
    {
        if (ejecucion) {
            ejecucion->Cancelar();
            canceladas_.removeAll(nullptr);  // those whose tools have ended are gone
            canceladas_ << ejecucion;
            ejecucion = nullptr;
        }
        SoltarCarga(false);
    }

    // Ends every run, cancelled ones too, and waits for their tools and the
    // reading (the window closes or the workbench ends).
    void Detener()
    {
        if (ejecucion)
            canceladas_ << ejecucion;
        ejecucion = nullptr;
        // Deleting a run ends its tool's group and waits for it.
        for (const QPointer<EjecucionAsincrona>& c : std::as_const(canceladas_))
            delete c.data();
        canceladas_.clear();
        SoltarCarga(true);
    }

private:
    void SoltarCarga(bool esperar)
    {
        if (!carga)
            return;
        carga->disconnect();
        if (esperar)
            carga->waitForFinished();
        carga->deleteLater();
        carga = nullptr;
    }

    QList<QPointer<EjecucionAsincrona>> canceladas_;  // cancelled, their tools ending
};
