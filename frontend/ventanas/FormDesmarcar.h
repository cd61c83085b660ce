// The recognition window: the user picks the original image, the marked image
// and the mark file; "Reconocer" turns both images into bitmaps of the
// auxiliary folder, puts the mark beside them and runs desmarca. The results
// are shown by the recognition steps viewer. Meanwhile analiza runs in the
// background on the same three files, without attacks and with the
// detector's transform, and its verdict is shown under the choices once the
// detector has ended.
#pragma once

#include "EjecucionAsincrona.h"
#include "Formulario.h"
#include "TablaAnalisis.h"
#include <optional>

class CajaImagen;
class VistaTexto;
class QFrame;
class QLabel;
class QPushButton;

class FormDesmarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Desmarcar;
    static constexpr QSize kDisenoTwips{15480, 9960};  // the client area
    explicit FormDesmarcar(Principal& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;

    // Converts the marked image into out.bmp, writes the mark into mtotal.txt
    // (plus one more CR LF), converts the original into imagOriginal.bmp and
    // runs the detector; returns true when res.txt and the dumps are this
    // run's, or false after one message box.
    bool ReconocerMarca();
    // Hides "Ver Resultados" and "Por Pasos" (no results to show).
    void OcultarResultados();

    // The verdict of the last recognition (analiza's row of the pair for the
    // inverse transform), or nullptr while it is being worked out, when it
    // could not be, or when there has been no recognition of these choices.
    const FilaAnalisis* Veredicto() const;
    // Whether analiza is still working the verdict out.
    bool CalculandoVeredicto() const;
    // Ends analiza if it runs, and waits for it (the workbench is ending).
    void DetenerVeredicto();

    QLabel* Label1;  // "IMAGEN ORIGINAL"
    QLabel* Label2;  // "IMAGEN MARCADA"
    QLabel* Label3;  // "BLOQUE DE LA IMAGEN MARCADA"
    QFrame* Shape1;
    QFrame* Shape2;
    QFrame* Shape3;
    CajaImagen* Picture1;  // the original
    CajaImagen* Picture2;  // the marked image
    VistaTexto* Text1;     // the mark file's text
    QPushButton* Command1;   // "Cargar..." the original
    QPushButton* Command7;   // "Borrar" the original
    QPushButton* Command2;   // "Cargar..." the marked image
    QPushButton* Command8;   // "Borrar" the marked image
    QPushButton* Command4;   // "Cargar..." the mark file
    QPushButton* Command9;   // "Borrar" the mark file
    QPushButton* Command3;   // "Reconocer"
    QPushButton* Command5;   // "Ver Resultados"
    QPushButton* Command6;   // "Por Pasos"
    QPushButton* Command10;  // "Salir"
    QPushButton* CommandAnalizar;  // "Analizar...": the analysis window on these three files
    QPushButton* CommandAyuda;  // "?": the help on verdicts (F1 too)
    QLabel* LabelVeredicto;    // the verdict in its colour, with the percentage, the null mean and z
    QLabel* LabelExplicacion;  // the verdict's one line of why

private:
    // Shows the open dialog with a filter; returns the chosen file, or an
    // empty string on cancel with the dialog's file name as it was.
    QString Elegir(const QString& filtro);
    void CargarImagen(CajaImagen* caja, QString& ruta);
    // Whether a picture of `tamano` chosen as the original (or the marked
    // image) matches the other one chosen; false after a message naming both.
    bool MismoTamano(bool original, const QString& fichero, QSize tamano);
    void CargarMarca();
    void Borrar(QString& ruta);
    // "Reconocer" and "Analizar..." are there exactly while the three files are chosen.
    void ActualizarReconocer();
    void Reconocer();
    void VerPasos(bool resultados);
    // Starts analiza on the three files; its verdict waits for the detector.
    void IniciarVeredicto();
    void AlTerminarVeredicto(const EjecucionAsincrona::Resultado& r);
    // Forgets the verdict (the choices have changed) and stops its run.
    void OlvidarVeredicto();
    // Puts the verdict, or where it stands, under the choices, and tells an
    // open steps viewer.
    void MostrarVeredicto();

    QSize tamanoOriginal_, tamanoMarcada_;  // in pixels, of the chosen pictures
    EjecucionAsincrona* ejecucionVeredicto_ = nullptr;
    std::optional<FilaAnalisis> veredicto_;  // analiza's, perhaps before the detector has ended
    QString causaVeredicto_;                 // why there is none, when analiza failed
    bool detectorTerminado_ = false;         // the detector's result of these choices is in
};
