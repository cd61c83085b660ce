// The recognition steps viewer: five steps (PASO 1 to PASO 5) of the
// detection on the central 8x8 block of both images, each shown from the
// files that desmarca left in the auxiliary folder, the last one the
// statistics of res.txt. It opens beside the recognition window and closes no
// other window; its closing deletes the detector's output.
#pragma once

#include "Formulario.h"
#include <array>

class CajaTexto;
class QFrame;
class QLabel;
class QPushButton;

class FormPasosDesmarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::PasosDesmarcar;
    static constexpr QSize kDisenoTwips{15240, 10680};  // the client area
    static constexpr int kUltimoPaso = 5;

    explicit FormPasosDesmarcar(Principal& principal);
    Ventana Id() const override { return kId; }
    bool Desplazable() const override { return true; }
    void AlCargar() override;
    void AlDescargar() override;

    // Sets tituloPaso, textoPaso, the captions of the step and which captions
    // are shown. A paso outside 1..5 changes nothing.
    void TextosPasoDesmarcar(int paso);
    // Fills the boxes of the step from their files and shows only them;
    // returns true, or false after a message naming the unreadable file with
    // nothing changed. A paso outside 1..5 changes nothing and returns true.
    bool DatosPasoDesmarcar(int paso);
    // Shows a step as the window opens: pasoDesmarcar = paso, the step on
    // screen, "Salir" and "Siguiente" enabled.
    void Empezar(int paso);
    // Puts the recognition window's verdict under the statistics of PASO 5
    // (and its sentence after the step's explanation), or takes it away.
    void ActualizarVeredicto();

    QLabel* Label2;  // "PASO n"
    QLabel* Label3;  // the step's title
    QLabel* Label1;  // the step's explanation
    QFrame* Shape2;
    QFrame* Shape3;
    // Text1 to Text8 are Text[0] to Text[7]; Leyenda[i] is the label over Text[i]
    // (Label6, Label5, Label7, Label8, Label11, Label12, Label13, Label16).
    std::array<CajaTexto*, 8> Text{};
    std::array<QLabel*, 8> Leyenda{};
    QLabel* Label14;  // "==>" upper row
    QLabel* Label15;  // "==>" lower row
    QLabel* Label9;   // empty and hidden: no sign between the two zigzags
    QLabel* Label10;  // "=>": from the two zigzags to the mark
    QLabel* LabelVeredicto;  // PASO 5: the verdict's line under res.txt
    QPushButton* Command2;          // "Al Principio"
    QPushButton* CommandSiguiente;  // "Siguiente"
    QPushButton* Command3;          // "Al Final"
    QPushButton* Command1;          // "Salir"
    QPushButton* CommandAyuda;      // "?": the help on verdicts (F1 too)

private:
    // Shows a step whole (boxes, captions, number, title, explanation) and
    // enables the four buttons; false when a file of the step cannot be read,
    // with the screen unchanged.
    bool MostrarPaso(int paso);
    void Siguiente();
    void IrA(int paso);
    void HabilitarBotones();
    void PonerLeyenda(int caja, const QString& texto);

    std::array<int, 8> altoLeyenda_{};  // design heights of the captions, in pixels
    int pasoMostrado_ = 0;
};
