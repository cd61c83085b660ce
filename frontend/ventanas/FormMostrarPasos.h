// The marking steps viewer: "Cargar..." marks an image as marking at once
// does, then "Siguiente", "Al Principio" and "Al Final" walk through the seven
// steps of the marking of the central 8x8 block, each shown from the
// embedder's dumps in the auxiliary folder.
#pragma once

#include "Formulario.h"

class CajaImagen;
class CajaTexto;
class QFrame;
struct ImagenLeida;
class QLabel;
class QPushButton;

class FormMostrarPasos : public Formulario {
public:
    static constexpr Ventana kId = Ventana::MostrarPasos;
    static constexpr QSize kDisenoTwips{15240, 10680};  // the client area
    explicit FormMostrarPasos(Principal& principal);
    Ventana Id() const override { return kId; }
    bool Desplazable() const override { return true; }
    void AlCargar() override;
    void AlDescargar() override;

    // Sets tituloPaso, textoPaso, the captions of the boxes and which labels
    // of the matrix area show, for a step 1 to 7; any other step changes nothing.
    void TextosPasoMarcar(int paso);
    // Fills the boxes of a step 1 to 7 from their dumps (step 7: the two
    // pictures) and shows only the boxes, pictures and frame of that step.
    // Returns true (also for any other step, which changes nothing), or false
    // after a message naming the file, with nothing on screen changed.
    bool DatosPasoMarcar(int paso);

    QLabel* Label2;    // "PASO n"
    QLabel* Label3;    // the step's title
    QLabel* Label1;    // the introduction, then the step's explanation
    QFrame* Shape2;
    QFrame* Shape3;
    QLabel* Label8;    // "IMAGEN ORIGINAL"
    CajaImagen* Picture1;
    QLabel* Label9;    // "IMAGEN MARCADA"
    CajaImagen* Picture2;
    QLabel* Label5;    // caption of Text2, upper left
    CajaTexto* Text2;
    QLabel* Label15;   // caption of Text4, middle left
    CajaTexto* Text4;
    QLabel* Label6;    // caption of Text1, lower left
    CajaTexto* Text1;
    QLabel* Label10;   // the arrow
    QFrame* Shape4;    // frame of the formula
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label7;    // caption of Text3, right
    CajaTexto* Text3;
    QPushButton* Command4;          // "Cargar..."
    QPushButton* Command2;          // "Al Principio"
    QPushButton* CommandSiguiente;  // "Siguiente"
    QPushButton* Command3;          // "Al Final"
    QPushButton* Command1;          // "Salir"

private:
    void Cargar();
    bool CargarJpg(const QString& fichero);
    bool CargarJp2(const QString& fichero);
    void MostrarOriginal(const ImagenLeida& original);
    void Siguiente();
    // "Al Principio" and "Al Final": shows the step and leaves pasoMarcar on it.
    void IrAPaso(int paso);
    // Shows the number, title and explanation of the step and enables the four buttons.
    void MostrarTextos(int paso);
    // Enables "Salir", "Siguiente", "Al Principio" and "Al Final".
    void HabilitarBotones();
};
