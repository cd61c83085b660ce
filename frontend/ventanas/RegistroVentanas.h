// The child windows by name: each exists once, is loaded on first use and
// unloaded by its closing step.
#pragma once

#include "Ventanas.h"
#include <QHash>
#include <QSet>
#include <functional>
#include <initializer_list>

class Formulario;
class QMdiArea;

class RegistroVentanas {
public:
    explicit RegistroVentanas(QMdiArea* area) : area_(area) {}
    ~RegistroVentanas();

    // Tells how a window is created; T(Principal&) builds it at its design state.
    void Registrar(Ventana v, std::function<Formulario*()> crear) { fabricas_[v] = std::move(crear); }

    // Returns the window if it is loaded, or nullptr (never loads it).
    Formulario* Cargada(Ventana v) const { return cargadas_.value(v, nullptr); }
    // Returns the window, loading it first (its load step runs) when it is not loaded.
    Formulario* Cargar(Ventana v);
    template <class T> T* Obtener() { return static_cast<T*>(Cargar(T::kId)); }
    template <class T> T* SiCargada() const { return static_cast<T*>(Cargada(T::kId)); }

    // Unloads a window: its closing step runs, then it is destroyed. Nothing
    // when it is not loaded or already being unloaded.
    void Descargar(Ventana v);
    void Descargar(std::initializer_list<Ventana> ventanas);
    // Unloads every loaded window, each with its closing step.
    void DescargarTodas();
    // Forgets every window without any closing step (the application is ending).
    void Abandonar();

private:
    QMdiArea* area_;
    QHash<Ventana, std::function<Formulario*()>> fabricas_;
    QHash<Ventana, Formulario*> cargadas_;
    QSet<Ventana> descargando_;
};
