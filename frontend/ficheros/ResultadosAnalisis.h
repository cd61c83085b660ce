// What one run of analiza leaves, read at once for the analysis window: the
// table, the difference picture's factor and the three pictures scaled to fit
// a box. No widgets: it runs away from the window's thread, and the benchmark
// calls it directly.
#pragma once

#include "TablaAnalisis.h"
#include <QImage>
#include <QSize>
#include <optional>

// The files of a run.
struct FicherosAnalisis {
    QString csv;         // --csv
    QString diferencia;  // --diferencia
    QString mapa;        // --mapa
    QString original;    // a picture of the original that Qt reads (JPEG or BMP)
};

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
};

// Reads the files of a run, the three pictures side by side. Returns nothing,
// with `error` naming the file and the cause, when the table or the pictures
// the tool wrote cannot be read. `resumen` is the tool's standard output.
std::optional<ResultadosAnalisis> LeerResultadosAnalisis(const FicherosAnalisis& ficheros, const QByteArray& resumen,
                                                         QSize caja, QString* error);

// The factor the summary gives for the difference picture ("... multiplicada
// por 11.55"), or 0.
double FactorDiferencia(const QByteArray& resumen);
