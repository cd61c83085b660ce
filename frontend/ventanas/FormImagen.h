// The image window: shows one picture; the start-up window of the workbench.
#pragma once

#include "Formulario.h"

class CajaImagen;

class FormImagen : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Imagen;
    static constexpr QSize kDisenoTwips{3915, 3840};  // the client area
    explicit FormImagen(Principal& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;

    CajaImagen* Picture1;
    // Opened beside a work window (a click on one of its pictures), which it
    // leaves open, with the menus and the current input file as they are.
    bool AlLado() const { return alLado_; }

private:
    bool alLado_ = false;
};
