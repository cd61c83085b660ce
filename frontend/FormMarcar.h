// The marking window. This file holds what the menus and Archivo > Abrir /
// Cerrar reach (the input and result sides); the marking itself goes here too.
#pragma once

#include "Formulario.h"

class CajaImagen;
class QLabel;
class QPushButton;

class FormMarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Marcar;
    explicit FormMarcar(MDIForm1& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;

    // Hides the original, its path and "Marca".
    void OcultarEntrada();
    // Hides both pictures, both paths and "Marca".
    void OcultarTodo();

    CajaImagen* Picture1;   // the original
    QLabel* Label1;         // its full path
    QPushButton* Command1;  // "Marca"
    CajaImagen* Picture2;   // the marked image
    QLabel* Label2;         // the marked output's full path
};
