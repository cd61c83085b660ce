// The verdicts as every window shows them: analiza's words (its CSV column
// veredicto) as headings, their colours, and the one-line explanation of a
// row. The windows compose their figures with the Spanish decimal comma.
//
//   marca presente        z >= 4: far more blocks than marks never inserted give
//   no detectada          -4 < z < 4: where marks never inserted fall
//   por debajo del azar   z <= -4: an inverted mark or the mark of another picture
//   indetectable          no block can carry a mark (percentage and null both 0)
#pragma once

#include "TablaAnalisis.h"
#include <QColor>
#include <QString>

namespace Veredictos {

// analiza's words.
inline const QString kPresente = QStringLiteral("marca presente");
inline const QString kNoDetectada = QStringLiteral("no detectada");
inline const QString kBajoAzar = QStringLiteral("por debajo del azar");
inline const QString kIndetectable = QStringLiteral("indetectable");

// The z from which analiza says "marca presente" (its default, which the
// workbench keeps).
constexpr double kUmbralZ = 4;

} // namespace Veredictos

// "Marca presente", "No detectada", "Por debajo del azar", "Indetectable";
// an unknown word as it is, with a capital.
QString TituloVeredicto(const QString& veredicto);
// The colour of a verdict's heading (readable on a light background).
QColor ColorVeredicto(const QString& veredicto);
// One line under the heading that says why, with z in it: "El porcentaje
// está dentro de lo que dan marcas que nunca se insertaron: z = 1,09 < 4".
QString ExplicacionVeredicto(const FilaAnalisis& fila);
// The figures of a row in one line: "52,44 % de los bloques (2148 de 4096);
// nunca insertadas: media 45,13 %; z = 9,84".
QString CifrasVeredicto(const FilaAnalisis& fila);
// The verdict in one sentence, for a text that explains the statistics.
QString FraseVeredicto(const FilaAnalisis& fila);
// A number with a decimal comma and fixed decimals; "∞", "-∞" for the
// infinities, "no calculable" for nan.
QString TextoDecimal(double valor, int decimales);
