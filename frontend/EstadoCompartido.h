// The state the windows of the workbench share. One object, owned by the main
// window and handed to every window.
#pragma once

#include "DialogoComun.h"
#include "Entorno.h"
#include <QString>

struct EstadoCompartido {
    explicit EstadoCompartido(const Entorno& e, ServicioDialogo* dialogo) : entorno(e), CommonDialog1(dialogo) {}

    Entorno entorno;            // {A}, the script dialect, processes and messages
    DialogoComun CommonDialog1; // its FileName is the current input file

    // 1 BMP to JPEG, 2 BMP to JPEG 2000, 3 JPEG to BMP, 4 JPEG 2000 to BMP,
    // 7 mark a JPEG, 8 mark a JPEG 2000; 0 until an operation is chosen.
    qint16 tipoOperacion = 0;
    QString extensionDestino;  // ".jpg", ".jp2" or ".bmp"
    QString ficheroSalida;     // output path, set by Archivo > Abrir
    qint16 formatoImagen = 0;  // 1 JPEG, 2 JPEG 2000: step viewers and recognition
    QString rutaImgCorrecta;   // display copy of a JPEG 2000 file

    // Marking.
    QString ficheroMarcado;  // marked output image of the last marking
    qint16 pasoMarcar = 1;   // the step the marking viewer's "Siguiente" shows next

    // Recognition.
    QString rutaOriginal, rutaMarcada, rutaMarca;  // the three chosen files; empty = none
    QString textoMarca;                            // the chosen mark file's lines, each with CR LF
    qint16 pasoDesmarcar = 1;                      // the step the recognition viewer shows next

    // Title and explanation of the step last prepared by either viewer.
    QString tituloPaso, textoPaso;
};
