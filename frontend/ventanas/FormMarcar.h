// The marking window: the original on the left, "Marca" in the middle, the
// marked image on the right, each side with its full path. Marking writes the
// marked image and the mark file next to the original. The operations at the
// end are shared with the marking steps viewer.
#pragma once

#include "Formulario.h"
#include <QString>
#include <QStringList>

class CajaImagen;
struct Entorno;
struct EstadoCompartido;
class QFrame;
class QLabel;
class QPushButton;

class FormMarcar : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Marcar;
    static constexpr QSize kDisenoTwips{15360, 10200};  // the client area
    explicit FormMarcar(Principal& principal);
    Ventana Id() const override { return kId; }
    void AlCargar() override;
    void AlDescargar() override;

    // Hides the original, its path and "Marca".
    void OcultarEntrada();
    // Hides both pictures, both paths and "Marca".
    void OcultarTodo();
    // Loads {A}/auxiliar/out.bmp into Picture2, cuts it to 5000 twips and shows
    // it; returns false after a message, the picture unchanged.
    bool MostrarMarcada();

    QLabel* Label3;         // "Imagen Original"
    QLabel* Label4;         // "Imagen Marcada"
    QFrame* Shape1;
    QFrame* Shape2;
    CajaImagen* Picture1;   // the original
    QLabel* Label1;         // its full path
    QPushButton* Command1;  // "Marca"
    CajaImagen* Picture2;   // the marked image
    QLabel* Label2;         // the marked output's full path
    QLabel* LabelMarca;     // "Marca: " and the mark file's full path
    QPushButton* Command2;  // "Salir"

private:
    void Marca();
    bool MarcarJpg();
    bool MarcarJp2();
};

// Runs the embedder on a bitmap of the auxiliary folder (bare name) made from
// the user's image `original`: out.bmp, mtotal.txt and the dumps are made anew.
// Returns true, or false after a message naming the cause (a bitmap that is
// not 24 bits per pixel, as a grey image gives, is refused before the run).
bool EjecutarMarca(const Entorno& entorno, const QString& bitmap, const QString& original);

// The two files a marking writes next to the user's image (tipo 1 JPEG, 2
// JPEG 2000): {base}_Marcada.jpg|.jp2 and {base}_Marca_Generada.txt, {base}
// being the image's path less its last four characters.
struct SalidasMarcado {
    SalidasMarcado(const QString& entrada, int tipo);
    QString imagen;
    QString marca;
    QStringList Ambas() const { return {imagen, marca}; }
};

// Writes the marked image (tipo 1 JPEG, 2 JPEG 2000) and the mark file next to
// the current input file, {base}_Marcada.jpg|.jp2 and {base}_Marca_Generada.txt
// ({base}: the path less its last four characters), from out.bmp and
// mtotal.txt, and sets ficheroMarcado. An existing file of either name is
// replaced only once the new one is complete, the mark file only after the
// image. Returns true, with the three files kept in ultimoMarcado for the
// analysis, or false after a message.
bool GenerarSalidaMarcada(EstadoCompartido& estado, int tipo);
