// What analiza --lote leaves, read into plain data: the summary table
// (--resumen) and, from the set's CSV, the z values of every group (own
// marks and marks never inserted) and the pictures left out; the ROC curve
// of a group. No widgets: the tests call it directly.
//
// The summary, one line per group:
//   alfa,ataque,parametro,transformada,registro,imagenes,detectadas,deteccion,
//   deteccion_inf,deteccion_sup,marcas_nulas,falsas_alarmas,falsa_alarma,
//   falsa_alarma_inf,falsa_alarma_sup,auc,umbral_1,deteccion_1,sin_medida
// The set's CSV: comment lines ("# imagen 6/120: omitida: f.bmp: cause"),
// a header, and rows that begin imagen,marca (propia or nula_I) followed by
// a pair's columns (ataque, parametro, transformada, ..., z, ..., registro,
// alfa, ...), found by their names.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

// A group of the summary: one strength, copy, transform and registration.
struct ClaveLote {
    QString alfa, ataque, parametro, transformada, registro;
    QString Texto() const;  // "alfa|ataque|parametro|transformada|registro"
};

struct FilaResumenLote {
    ClaveLote clave;
    qint64 imagenes = 0, detectadas = 0, marcasNulas = 0, falsasAlarmas = 0, sinMedida = 0;
    // Fractions 0..1; nan when the group has no figure (no copy measured).
    double deteccion, deteccionInf, deteccionSup;
    double falsaAlarma, falsaAlarmaInf, falsaAlarmaSup;
    double auc, umbral1, deteccion1;
};

// Returns the rows of a summary, or nothing with `error` saying why.
std::optional<QList<FilaResumenLote>> LeerResumenLote(const QByteArray& texto, QString* error);

// The z values of a group, nan ones left out.
struct ZLote {
    QList<double> propias, nulas;
};
struct TablaLote {
    QHash<QString, ZLote> grupos;  // by ClaveLote::Texto()
    QStringList omitidas;          // "f.bmp: no es un mapa de bits ...", in the set's order
    qint64 imagenes = 0;           // pictures whose block is in the CSV (analysed or left out)
};
// Reads the set's CSV, or nothing with `error` saying which line is wrong.
std::optional<TablaLote> LeerTablaLote(const QString& ruta, QString* error);

// The ROC curve of own marks against marks never inserted: detection rate
// (y) against false-alarm rate (x), both 0..1, one point per distinct z from
// the highest down (a tie moves both at once), from (0, 0) to (1, 1).
struct CurvaRoc {
    QList<QPointF> puntos;
    double auc = 0;         // the area under the points (ties count half)
    double umbral1 = 0;     // z that at most 1 % of the never-inserted marks pass
    QPointF al1;            // the curve's point with that threshold (x <= 0.01)
    bool valida = false;    // both kinds of marks have values
};
CurvaRoc CalcularRoc(const ZLote& z);
