// The about window.
#pragma once

#include "Formulario.h"

class QLabel;
class QPushButton;

class FormSalida : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Salida;
    static constexpr QSize kDisenoTwips{7200, 6240};  // the client area
    explicit FormSalida(Principal& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;

    QLabel* LabelVersion;   // "Versión " and the application's version
    QPushButton* Command1;  // "Salir"
};
