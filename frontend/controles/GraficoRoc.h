// The ROC chart of the set window: for one group of the summary (a strength,
// an attack and its parameter, a transform and a registration), the detection
// rate of the own marks against the false-alarm rate of the marks never
// inserted, both in percent, as the threshold on z goes down; the AUC in the
// legend, chance as the diagonal, the 1 % false-alarm line and the curve's
// point on it marked. Its accessible description says the figures in words.
#pragma once

#include "ResultadosLote.h"
#include <QtCharts/QChartView>

class QLineSeries;
class QScatterSeries;

class GraficoRoc : public QChartView {
public:
    explicit GraficoRoc(QWidget* padre);
    // Draws a curve under a title ("JPEG de calidad 50, inversa"); an
    // invalid curve leaves a chart that says why there is none.
    void Mostrar(const CurvaRoc& curva, const QString& titulo);

    QLineSeries* Curva() const { return curva_; }     // points in percent
    QScatterSeries* Al1() const { return al1_; }      // the point at 1 % false alarms
    QLineSeries* Linea1() const { return linea1_; }   // x = 1 %

private:
    QLineSeries* curva_ = nullptr;
    QScatterSeries* al1_ = nullptr;
    QLineSeries* linea1_ = nullptr;
};
