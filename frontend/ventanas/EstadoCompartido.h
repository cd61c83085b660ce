// The state the windows of the workbench share. One object, owned by the main
// window and handed to every window.
#pragma once

#include "DialogoComun.h"
#include "Entorno.h"
#include <QByteArray>
#include <QString>

// The values of tipoOperacion: the operation Archivo > Abrir and the work
// windows work for (5 and 6 are not used; 0 until one is chosen).
namespace Operacion {
constexpr qint16 kNinguna = 0;
constexpr qint16 kBmpAJpg = 1;
constexpr qint16 kBmpAJp2 = 2;
constexpr qint16 kJpgABmp = 3;
constexpr qint16 kJp2ABmp = 4;
constexpr qint16 kMarcarJpg = 7;
constexpr qint16 kMarcarJp2 = 8;

// The four conversions, shown in the conversion window.
constexpr bool EsConversion(qint16 tipo) { return tipo >= kBmpAJpg && tipo <= kJp2ABmp; }
// The two markings at once, shown in the marking window.
constexpr bool EsMarcado(qint16 tipo) { return tipo == kMarcarJpg || tipo == kMarcarJp2; }
} // namespace Operacion

struct EstadoCompartido {
    EstadoCompartido(const Entorno& e, ServicioDialogo* dialogo, ServicioPreguntas* preguntas)
        : entorno(e), CommonDialog1(dialogo), preguntas(preguntas)
    {
    }

    Entorno entorno;               // {A}, the script dialect, processes and messages
    DialogoComun CommonDialog1;    // its FileName is the current input file
    ServicioPreguntas* preguntas;  // questions before a command replaces the user's files

    qint16 tipoOperacion = Operacion::kNinguna;  // one of Operacion
    QString extensionDestino;  // ".jpg", ".jp2" or ".bmp"
    QString ficheroSalida;     // output path, set by Archivo > Abrir
    qint16 formatoImagen = 0;  // 1 JPEG, 2 JPEG 2000: step viewers and recognition
    QString rutaImgCorrecta;   // display copy of a JPEG 2000 file
    bool imagenAlLado = false; // the image window is being loaded beside a work window

    // Marking.
    QString ficheroMarcado;  // marked output image of the last marking
    struct {
        QString original, marcada, marca;
    } ultimoMarcado;  // the files of the last marking that was done whole (the analysis starts with them)
    qint16 pasoMarcar = 1;   // the step the marking viewer's "Siguiente" shows next

    // Recognition.
    QString rutaOriginal, rutaMarcada, rutaMarca;  // the three chosen files; empty = none
    QByteArray textoMarca;  // the chosen mark file's lines, each with CR LF, in UTF-8 (tens of MB: not decoded)
    qint16 pasoDesmarcar = 1;                      // the step the recognition viewer shows next

    // Title and explanation of the step last prepared by either viewer.
    QString tituloPaso, textoPaso;
};
