// The recognition window.
#pragma once

#include "Formulario.h"

// Ties the load and unload steps of recognition to the identifier Ventana::Desmarcar, under which
// it is unloaded.
class FormDesmarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Desmarcar;
    explicit FormDesmarcar(MDIForm1& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;
};
