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
// The columns are found by their names in the header; registro, alfa,
// razon_real and transformacion may be missing (older tables: every row is
// then a copy as it is, at the one strength). Every row is read: the copies
// as they are (sin_registro, as desmarca sees them) and registered
// (registrada), at each strength (alfa).
// ataque is ninguno (the pair), jpeg, jpeg_sin_perdidas, jp2 or an edit
// (ruido, desenfoque, ..., volteo, filas); parametro the JPEG quality, the
// JPEG 2000 ratio or the edit's value (empty for ninguno and
// jpeg_sin_perdidas); transformada inversa or directa; the real numbers have a
// point whatever the locale and may be inf, -inf or nan; veredicto is marca
// presente, no detectada, por debajo del azar or indetectable (the words of
// older tables, no concluyente and sin marca, are read as the last two of
// them); a copy that could not be compared (another size as it is) says
// "no comparable" and leaves its numbers empty. The columns are found by their
// names; others may stand anywhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <limits>
#include <optional>

struct FilaAnalisis {
    QString ataque;        // ninguno, jpeg, jpeg_sin_perdidas, jp2, or an edit (ruido, ...)
    QString parametro;     // as written; empty for ninguno and jpeg_sin_perdidas
    double valorParametro = 0;  // parametro as a number (0 when empty or not a number: volteo h)
    QString transformada;  // inversa, directa
    qint64 bytes = 0;
    double psnr = 0, psnrY = 0, ssimY = 0;
    qint64 maxDif = 0;
    qint64 detectados = 0, bloques = 0;
    double porcentaje = 0, nuloMedia = 0, nuloDesv = 0, z = 0;
    QString veredicto;  // marca presente, no detectada, por debajo del azar, indetectable, no comparable
    QString registro = QStringLiteral("sin_registro");  // or registrada
    QString alfa;          // the strength as given to --alfa; empty for the marked file as given
    double razonReal = std::numeric_limits<double>::quiet_NaN();  // nan when not given (edits, older tables)
    QString transformacion;  // registrada rows: the transform found

    // Whether the copy was compared (its numbers are there).
    bool Comparable() const { return veredicto != QLatin1String("no comparable"); }
    bool Edicion() const;
};

// The edits, in the tool's order: the name in the table (its option's) and the family as the window says it.
struct FamiliaEdicion {
    const char* nombre;
    const char* titulo;
};
extern const QList<FamiliaEdicion> kFamiliasEdicion;

struct TablaAnalisis {
    QList<FilaAnalisis> filas;

    // The strengths of the table in file order (one empty string for the
    // marked file as given); the first is the one the verdicts and the
    // compression and edit charts show.
    QStringList Alfas() const;
    // The row of the pair (no attack) for a transform, as it is, at the
    // first strength, or nullptr.
    const FilaAnalisis* Par(const QString& transformada) const;
    // The rows of one attack (jpeg, jp2, ruido, ...) for a transform, at the
    // first strength, as they are (or registered), in file order.
    QList<const FilaAnalisis*> Ataques(const QString& ataque, const QString& transformada,
                                       const QString& registro = QStringLiteral("sin_registro")) const;
    // The row of a copy at a strength, or nullptr.
    const FilaAnalisis* Fila(const QString& ataque, const QString& parametro, const QString& transformada,
                             const QString& registro, const QString& alfa) const;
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
// "JPEG 2000 de razón 20", "Ruido 5", "Volteo h".
QString TextoAtaque(const FilaAnalisis& fila);
// Every number of a row, one per line, as the chart shows it on a point.
QString TextoFila(const FilaAnalisis& fila);
