// The robustness chart of the analysis window: how the detection of the own
// mark falls under JPEG (quality 100 to 10, left to right) or JPEG 2000
// compression (ratio on a log scale, labelled at every ratio used), one line
// per transform. The marked image without attack starts each curve, at
// quality 100 or ratio 1.
//
// Two views: z (the default), with the threshold z = 4 as a horizontal line
// and the null (marks never inserted) as the band of z between -4 and 4; or
// the detection percentage, with the null's mean dashed, its band of mean
// +/- 4 deviations and the threshold (the percentage at which z is 4) per
// transform, each drawn at least a line thick however narrow. Every point
// shows its verdict by its marker (filled "Marca presente", hollow "No
// detectada", hollow diamond "Por debajo del azar", hollow triangle
// "Indetectable"); a star where the verdict changes, on the curves of a pair
// that carries the mark; the PSNR dotted on its own axis. The legend shows
// the markers as drawn. Hovering a point, or walking the points with the
// arrow keys while the chart has the keyboard, shows every number of its row
// in a note placed where it hides no curve, and gives the note to a screen
// reader as the chart's description.
#pragma once

#include "TablaAnalisis.h"
#include <QHash>
#include <QtCharts/QChartView>

class QAbstractAxis;
class QAreaSeries;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QScatterSeries;
class QXYSeries;

class GraficoRobustez : public QChartView {
public:
    enum class Tipo { Jpeg, Jpeg2000 };
    enum class Vista { Z, Porcentaje };
    GraficoRobustez(Tipo tipo, QWidget* padre);

    // Draws a table, replacing what was drawn.
    void Mostrar(const TablaAnalisis& tabla);
    // Draws the table again in another view.
    void SetVista(Vista vista);
    Vista VistaActual() const { return vista_; }

    // Where a row stands on the horizontal axis: the quality, or the
    // logarithm (base 10) of the ratio; the pair at 100 or at ratio 1.
    double X(const FilaAnalisis& f) const;
    // Where a row stands on the vertical axis in the view drawn (z, or the
    // percentage); an infinite z at the edge of the axis, nan for none.
    double Y(const FilaAnalisis& f) const;

    // The series drawn for a transform ("inversa", "directa"), nullptr when
    // the table has none.
    QXYSeries* Deteccion(const QString& transformada) const;
    // The points of a transform with one verdict (analiza's word).
    QScatterSeries* Marcadores(const QString& transformada, const QString& veredicto) const;
    // The null's mean (percentage view only, else nullptr).
    QXYSeries* MediaNula(const QString& transformada) const;
    // The null's band: of the transform in the percentage view, the one band
    // of z between -4 and 4 in the z view.
    QAreaSeries* BandaNula(const QString& transformada) const;
    // The threshold line: of the transform in the percentage view, the one
    // line z = 4 in the z view.
    QXYSeries* Umbral(const QString& transformada) const;
    // The points where the verdict changes, of both transforms.
    QXYSeries* Cambios() const { return cambios_; }
    QXYSeries* Psnr() const { return psnr_; }
    // The row behind a point of one of the series above (index in the series).
    const FilaAnalisis* Fila(const QXYSeries* serie, int indice) const;
    // The note shown beside the point under the pointer or chosen with the
    // keys (every number of its row), or an empty string when none is shown.
    QString Nota() const;
    // Where the note is, in the chart's coordinates (empty when hidden).
    QRectF RectanguloNota() const;
    // The row chosen with the arrow keys, or nullptr.
    const FilaAnalisis* Elegida() const;

    // The chart drawn at a size (that of the chart on screen, even while
    // this one is in a hidden tab), as a PNG twice as fine, and as SVG.
    QByteArray Png(QSize tamano);
    QByteArray Svg(QSize tamano);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Curva {
        QList<const FilaAnalisis*> filas;  // left to right
        QXYSeries* deteccion = nullptr;
        QHash<QString, QScatterSeries*> marcadores;  // by verdict
        QXYSeries* media = nullptr;
        QAreaSeries* banda = nullptr;
        QXYSeries* umbral = nullptr;
    };
    void Dibujar();
    void DibujarCurva(const QString& transformada, QColor color, QChart* grafico);
    void Mirar(QXYSeries* serie);
    // Lays the chart out at a size and draws it, without the note.
    void Pintar(QPainter& pintor, QSize tamano);
    void AlPasar(QXYSeries* serie, const QPointF& punto, bool dentro);
    // Shows the note of a point of a series beside it, where it hides no curve.
    void MostrarNota(QXYSeries* serie, int indice);
    void OcultarNota();
    // The rows of a transform for this chart, left to right: the pair first.
    QList<const FilaAnalisis*> FilasOrdenadas(const TablaAnalisis& tabla, const QString& transformada) const;
    void Anadir(QChart* grafico, QAbstractSeries* serie, QAbstractAxis* vertical);

    Tipo tipo_;
    Vista vista_ = Vista::Z;
    TablaAnalisis tabla_;
    QHash<QString, Curva> curvas_;
    QAreaSeries* bandaZ_ = nullptr;
    QXYSeries* umbralZ_ = nullptr;
    QXYSeries* cambios_ = nullptr;
    QXYSeries* psnr_ = nullptr;
    QAbstractAxis* ejeX_ = nullptr;
    double yMinimo_ = 0, yMaximo_ = 0;  // the vertical axis, for infinite z
    QHash<const QXYSeries*, QList<const FilaAnalisis*>> filas_;  // the row of each point
    QGraphicsRectItem* nota_ = nullptr;
    QGraphicsSimpleTextItem* texto_ = nullptr;
    // The point chosen with the keys: its transform and its index in the curve.
    QString transformadaElegida_;
    int elegido_ = -1;
};
