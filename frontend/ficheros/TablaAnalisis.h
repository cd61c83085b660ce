// The table analiza writes with --csv, read into plain rows before anything
// is drawn, and the texts the analysis window makes of a row. No widgets: the
// tests and the benchmark call it directly.
//
// The file: one header line, then one line per copy and transform, the pair
// first, then the attacks in the order they were asked for:
//   ataque,parametro,transformada,bytes,psnr,psnr_y,ssim_y,max_dif,detectados,
//   bloques,porcentaje,nulo_media,nulo_desv,z,veredicto[,registro,alfa,
//   razon_real,transformacion]
//   ninguno,,inversa,786486,48.904688,...,9.837604,marca presente,...
//   jpeg,50,inversa,27708,31.961447,...,1.499946,no detectada,...
// The columns are found by their names in the header; those after the 15
// above are not read. When the table has a registro column, only its
// sin_registro rows are read (the copies as they are, as desmarca sees
// them); rows of edits (ruido, recorte, ...) are passed over: the windows
// show compressions only.
// ataque is ninguno (the pair), jpeg, jpeg_sin_perdidas or jp2; parametro the
// JPEG quality or the JPEG 2000 ratio (empty for ninguno and
// jpeg_sin_perdidas); transformada inversa or directa; the real numbers have a
// point whatever the locale and may be inf, -inf or nan; veredicto is marca
// presente, no detectada, por debajo del azar or indetectable (the words of
// older tables, no concluyente and sin marca, are read as the last two of
// them). The columns are found by their names; others may stand anywhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct FilaAnalisis {
    QString ataque;        // ninguno, jpeg, jpeg_sin_perdidas, jp2
    QString parametro;     // as written; empty for ninguno and jpeg_sin_perdidas
    double valorParametro = 0;  // parametro as a number (0 when empty)
    QString transformada;  // inversa, directa
    qint64 bytes = 0;
    double psnr = 0, psnrY = 0, ssimY = 0;
    qint64 maxDif = 0;
    qint64 detectados = 0, bloques = 0;
    double porcentaje = 0, nuloMedia = 0, nuloDesv = 0, z = 0;
    QString veredicto;  // marca presente, no detectada, por debajo del azar, indetectable
};

struct TablaAnalisis {
    QList<FilaAnalisis> filas;

    // The row of the pair (no attack) for a transform, or nullptr.
    const FilaAnalisis* Par(const QString& transformada) const;
    // The rows of one attack (jpeg, jp2, ...) for a transform, in file order.
    QList<const FilaAnalisis*> Ataques(const QString& ataque, const QString& transformada) const;
};

// Returns the table of a CSV text, or nothing with `error` saying which line
// is wrong and why. A table needs at least one row of the pair.
std::optional<TablaAnalisis> LeerTablaAnalisis(const QByteArray& texto, QString* error);

// A number as the window shows it: fixed decimals with a point, "∞" or "-∞"
// for infinities, "no calculable" for nan.
QString TextoNumero(double valor, int decimales);
// "Marca presente", "No detectada", ...: the verdict as a heading (TituloVeredicto).
QString TextoVeredicto(const QString& veredicto);
// What a copy is: "Sin ataque", "JPEG de calidad 50", "JPEG sin pérdidas",
// "JPEG 2000 de razón 20".
QString TextoAtaque(const FilaAnalisis& fila);
// Every number of a row, one per line, as the chart shows it on a point.
QString TextoFila(const FilaAnalisis& fila);
