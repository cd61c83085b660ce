// The robustness chart of the analysis window: the detection percentage of
// the own mark against the JPEG quality (100 to 10, left to right) or against
// the JPEG 2000 compression ratio (log axis), one series per transform; the
// null (marks never inserted) as its mean with a shaded band of mean +/- 4
// deviations; stars where the verdict changes; the PSNR on a second axis.
// The marked image without attack starts each curve, at quality 100 or ratio
// 1. Hovering a point shows every number of its row.
#pragma once

#include "TablaAnalisis.h"
#include <QHash>
#include <QtCharts/QChartView>

class QAreaSeries;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QXYSeries;

class GraficoRobustez : public QChartView {
public:
    enum class Tipo { Jpeg, Jpeg2000 };
    GraficoRobustez(Tipo tipo, QWidget* padre);

    // Draws a table, replacing what was drawn.
    void Mostrar(const TablaAnalisis& tabla);

    // The series drawn for a transform ("inversa", "directa"), nullptr when
    // the table has none.
    QXYSeries* Deteccion(const QString& transformada) const;
    QXYSeries* MediaNula(const QString& transformada) const;
    QAreaSeries* BandaNula(const QString& transformada) const;
    // The points where the verdict changes, of both transforms.
    QXYSeries* Cambios() const { return cambios_; }
    QXYSeries* Psnr() const { return psnr_; }
    // The row behind a point of one of the series above (index in the series).
    const FilaAnalisis* Fila(const QXYSeries* serie, int indice) const;
    // The note shown beside the point under the pointer (every number of its
    // row), or an empty string when none is shown.
    QString Nota() const;

    // The chart drawn at a size (that of the chart on screen, even while
    // this one is in a hidden tab), as a PNG twice as fine, and as SVG.
    QByteArray Png(QSize tamano);
    QByteArray Svg(QSize tamano);

private:
    struct Curva {
        QXYSeries* deteccion = nullptr;
        QXYSeries* media = nullptr;
        QAreaSeries* banda = nullptr;
    };
    void Vaciar();
    void DibujarCurva(const QString& transformada, const QList<const FilaAnalisis*>& filas, QColor color);
    void Mirar(QXYSeries* serie);
    // Lays the chart out at a size and draws it, without the note.
    void Dibujar(QPainter& pintor, QSize tamano);
    void AlPasar(QXYSeries* serie, const QPointF& punto, bool dentro);
    // The rows of a transform for this chart, left to right: the pair first.
    QList<const FilaAnalisis*> FilasOrdenadas(const TablaAnalisis& tabla, const QString& transformada) const;
    double X(const FilaAnalisis& f) const;

    Tipo tipo_;
    TablaAnalisis tabla_;
    QHash<QString, Curva> curvas_;
    QXYSeries* cambios_ = nullptr;
    QXYSeries* psnr_ = nullptr;
    QHash<const QXYSeries*, QList<const FilaAnalisis*>> filas_;  // the row of each point
    QGraphicsRectItem* nota_ = nullptr;
    QGraphicsSimpleTextItem* texto_ = nullptr;
};
