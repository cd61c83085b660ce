// The about window.
#pragma once

#include "Formulario.h"

// Declares a window that hooks into loading only and exposes its button for other code to reach.
class QLabel;
class QPushButton;

class FormSalida : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Salida;
    explicit FormSalida(MDIForm1& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;

    QPushButton* Command1;  // "Salir"
};
