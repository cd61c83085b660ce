// The recognition steps viewer. It opens beside the recognition window and
// closes no other window.
#pragma once

#include "Formulario.h"

class FormPasosDesmarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::PasosDesmarcar;
    explicit FormPasosDesmarcar(MDIForm1& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;
};
