// What one run of analiza leaves, read at once for the analysis window: the
// table, the difference picture's factor and the three pictures scaled to fit
// a box. No widgets: it runs away from the window's thread, and the benchmark
// calls it directly.
#pragma once

#include "TablaAnalisis.h"
#include <QImage>
#include <QSize>
#include <memory>
#include <optional>

// The files of a run.
struct FicherosAnalisis {
    QString csv;         // --csv
    QString diferencia;  // --diferencia
    QString mapa;        // --mapa
    QString original;    // a picture of the original that Qt reads (JPEG or BMP)
    QString bloques;     // --bloques; empty when not asked for
};

// The file of analiza --bloques: the state of every block of every copy
// (the inverse transform's detection), read once; a line's states are only
// looked up when its copy is drawn.
//   bloques_por_fila=64,bloques_por_columna=48,transformada=inversa
//   ataque,parametro,registro,alfa,estados
//   ninguno,,sin_registro,,ddnndi...   (d detected, n not, i never detectable,
//                                        x not covered by the copy)
struct BloquesAnalisis {
    int porFila = 0, porColumna = 0;  // the blocks of a row of blocks, the rows of blocks
    struct Copia {
        QString ataque, parametro, registro, alfa;
        qsizetype inicio = 0;  // where its states begin in `texto`
    };
    QList<Copia> copias;  // in the file's (the table's) order
    QByteArray texto;

    // The states of copy i, porFila x porColumna characters row by row.
    QByteArrayView Estados(qsizetype i) const { return QByteArrayView(texto).sliced(copias[i].inicio, porFila * porColumna); }
};

// The file read, or nothing with `error` saying which line is wrong.
std::optional<BloquesAnalisis> LeerBloquesAnalisis(QByteArray texto, QString* error);

// The colours of the states d, n, i and x, as the map's (Okabe and Ito's,
// told apart with any colour vision); the fourth is a copy's only.
QRgb ColorEstadoBloque(char estado);

// Copy i's detection over `fondo` (the original as shown, of `tamano` scaled
// to fondo's size): each block of the picture's grid in its colour at half
// opacity, as the tool paints the pair's map.
QImage DibujarMapaCopia(const QImage& fondo, QSize tamano, const BloquesAnalisis& bloques, qsizetype i);

struct ResultadosAnalisis {
    QByteArray csv;  // the file as the tool wrote it
    TablaAnalisis tabla;
    double factor = 0;  // the difference picture's factor; 0 when the summary does not say
    QSize tamano;       // the pictures' own size
    // The three pictures at one scale, fitted into the box with their aspect
    // kept; the original is null when it could not be read (causaOriginal
    // says why): the analysis stands without it.
    QImage original, diferencia, mapa;
    QString causaOriginal;
    // The block states of every copy; empty (no copia) when not asked for.
    std::shared_ptr<const BloquesAnalisis> bloques;
};

// Reads the files of a run, the three pictures side by side. Returns nothing,
// with `error` naming the file and the cause, when the table or the pictures
// the tool wrote cannot be read. `resumen` is the tool's standard output.
std::optional<ResultadosAnalisis> LeerResultadosAnalisis(const FicherosAnalisis& ficheros, const QByteArray& resumen,
                                                         QSize caja, QString* error);

// The factor the summary gives for the difference picture ("... multiplicada
// por 11.55"), or 0.
double FactorDiferencia(const QByteArray& resumen);
