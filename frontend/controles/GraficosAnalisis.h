// Two more charts of the analysis window, both in z with the threshold drawn:
//
// - GraficoEdiciones: what the edits (noise, blur, ..., shift, crop, scale,
//   rotation, mirror, rows removed) do to the detection. One group per edit
//   family, left to right in the tool's order, one column per copy; in each
//   column the copy as it is (hollow circle, the detector as specified) and
//   registered (filled square, put back on the original's grid), blue for
//   the inverse transform and orange for the direct one. The null (|z| below
//   the threshold) is shaded; a copy that could not be compared as it is (of
//   another size) is a grey cross at the foot of the chart, "No comparable".
// - GraficoFuerza: the trade-off between how visible the mark is and how much
//   it survives: the PSNR of the luminance of each marked copy (one per
//   strength) across, z after a chosen attack up, one line per transform.
//
// Hovering a point, or walking the points with the arrow keys while the chart
// has the keyboard, shows every number of its row in a note, given to a
// screen reader as the chart's description.
#pragma once

#include "TablaAnalisis.h"
#include <QHash>
#include <QtCharts/QChartView>

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QScatterSeries;
class QXYSeries;

// The note of a point, drawn in the chart's own scene (it needs no window of
// its own): a pale box with its small text, hidden; `texto` receives the text item.
QGraphicsRectItem* NuevaNota(QChartView* grafico, QGraphicsSimpleTextItem** texto);

// What both charts share: the rows behind the points, the note, the keys.
class GraficoConNota : public QChartView {
public:
    explicit GraficoConNota(QWidget* padre);

    // The row behind a point of a series drawn (index in the series).
    const FilaAnalisis* Fila(const QXYSeries* serie, int indice) const;
    // The note shown (every number of its row), or an empty string.
    QString Nota() const;
    // Shows the note of a point.
    void MostrarNota(QXYSeries* serie, int indice);
    // The chart drawn at a size as a PNG twice as fine.
    QByteArray Png(QSize tamano);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // A new chart in place of the one drawn; the rows and points forgotten.
    QChart* NuevoGrafico(const QString& titulo);
    // A series whose points are rows: hovered, and walked with the keys.
    void Mirar(QXYSeries* serie, const QList<const FilaAnalisis*>& filas);
    void OcultarNota();

    TablaAnalisis tabla_;

private:
    QHash<const QXYSeries*, QList<const FilaAnalisis*>> filas_;
    QList<std::pair<QXYSeries*, int>> recorrido_;  // every point, left to right
    int elegido_ = -1;
    QGraphicsRectItem* nota_ = nullptr;
    QGraphicsSimpleTextItem* texto_ = nullptr;
};

class GraficoEdiciones : public GraficoConNota {
public:
    explicit GraficoEdiciones(QWidget* padre);
    // Draws the edits of a table (at its first strength), replacing what was drawn.
    void Mostrar(const TablaAnalisis& tabla);

    // The points of a transform and a registration ("sin_registro", "registrada").
    QScatterSeries* Puntos(const QString& transformada, const QString& registro) const;
    // The copies not compared, of both transforms.
    QScatterSeries* NoComparables() const { return noComparables_; }
    // Where a copy's column stands (its group and place in it).
    double X(const FilaAnalisis& f) const { return x_.value(f.ataque + ',' + f.parametro, -1); }

private:
    QHash<QString, QScatterSeries*> puntos_;  // by transform + registration
    QScatterSeries* noComparables_ = nullptr;
    QHash<QString, double> x_;
};

class GraficoFuerza : public GraficoConNota {
public:
    explicit GraficoFuerza(QWidget* padre);
    // Draws a table for the copy of an attack ("ninguno" the marked copy
    // itself); its parameter and registration as in the table.
    void Mostrar(const TablaAnalisis& tabla, const QString& ataque, const QString& parametro,
                 const QString& registro);

    // The line of a transform: one point per strength (x the PSNR of the
    // luminance of the marked copy, y the z of the attacked copy).
    QXYSeries* Curva(const QString& transformada) const { return curvas_.value(transformada); }

private:
    QHash<QString, QXYSeries*> curvas_;
};
