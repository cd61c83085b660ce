// The conversion window: the input picture under "Original", the result of
// convertir or jasper under "Resultado", each with its full path.
#pragma once

#include "Formulario.h"

class CajaImagen;
class QFrame;
class QLabel;
class QPushButton;

class FormConvertir1 : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Convertir1;
    static constexpr QSize kDisenoTwips{15480, 10440};  // the client area
    explicit FormConvertir1(Principal& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;

    // Hides the input picture, its label and "Convertir".
    void OcultarEntrada();
    // Hides both sides and "Convertir".
    void OcultarTodo();
    // Hides the result and forgets its path (a result never outlives its input).
    void OcultarResultado();
    // A new input file is shown: the result goes and the title names what is
    // converted ("Convertir PNG en JPG" for a PNG file).
    void NuevaEntrada(const QString& fichero);

    QLabel* Label3;  // "Original"
    QLabel* Label4;  // "Resultado"
    QFrame* Shape1;
    QFrame* Shape2;
    CajaImagen* Picture1;  // input
    CajaImagen* Picture2;  // result
    QLabel* Label1;        // input path
    QLabel* Label2;        // output path
    QPushButton* Command1; // "Convertir"
    QPushButton* Command2; // "Salir"

private:
    void Convertir();
    // Shows the result picture from a file and the output path.
    void MostrarResultado(const QString& imagen);
};
