// The marking steps viewer.
#pragma once

#include "Formulario.h"

// Restarts the shared marking step at each load and unload, under the identifier
// Ventana::MostrarPasos.
class FormMostrarPasos : public Formulario {
public:
    static constexpr Ventana kId = Ventana::MostrarPasos;
    explicit FormMostrarPasos(MDIForm1& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;
};
