/*
 * Draws the ROC chart of one group of results and replaces it whole at each new result. Mostrar
 * builds a fresh QChart with two fixed axes in percent, adds the chance diagonal, the 1 % line,
 * the curve and its marked point, and only then swaps it for the chart on show. The constructor
 * calls it once with a default curve, so the three series pointers are set from the start. They
 * belong to the current chart: a series taken from an accessor before a call to Mostrar is gone
 * after it.
 */
#include "GraficoRoc.h"

#include "Veredictos.h"
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

GraficoRoc::GraficoRoc(QWidget* padre) : QChartView(padre)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 260);
    Mostrar({}, QString());
}

void GraficoRoc::Mostrar(const CurvaRoc& c, const QString& titulo)
{
    auto* grafico = new QChart;
    grafico->setTitle(titulo.isEmpty() ? QStringLiteral("Curva ROC") : QStringLiteral("Curva ROC: ") + titulo);
    grafico->legend()->setAlignment(Qt::AlignBottom);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    // The long names are in the window's help and table; the chart keeps its room for the curve.
    x->setTitleText(QStringLiteral("Falsas alarmas (%)"));
    y->setTitleText(QStringLiteral("Detección (%)"));
    for (QValueAxis* eje : {x, y}) {
        eje->setRange(0, 100);
        // Six ticks over 0 to 100 fall on 0, 20, 40 and so on, so whole-number labels lose
        // nothing.
        eje->setTickCount(6);
        eje->setLabelFormat(QStringLiteral("%d"));
    }
    grafico->addAxis(x, Qt::AlignBottom);
    grafico->addAxis(y, Qt::AlignLeft);
    // The chart must hold both the axes and the series before attachAxis can join them, hence
    // addSeries first here and addAxis above.
    const auto anadir = [&](QXYSeries* s) {
        grafico->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    };
    auto* azar = new QLineSeries;
    azar->setName(QStringLiteral("Azar"));
    azar->append({{0, 0}, {100, 100}});
    QPen gris(Qt::gray);
    gris.setStyle(Qt::DotLine);
    azar->setPen(gris);
    anadir(azar);
    // The dotted diagonal needs no entry of its own.
    for (QLegendMarker* m : grafico->legend()->markers(azar))
        m->setVisible(false);
    linea1_ = new QLineSeries;
    linea1_->setName(QStringLiteral("1 % falsas alarmas"));
    linea1_->append({{1, 0}, {1, 100}});
    QPen roja(QColor(0xd5, 0x5e, 0x00));
    roja.setStyle(Qt::DashLine);
    roja.setWidth(2);
    linea1_->setPen(roja);
    anadir(linea1_);
    curva_ = new QLineSeries;
    al1_ = new QScatterSeries;
    // The curve comes as fractions: a point (0.01, 0.85) is drawn at (1, 85).
    if (c.valida) {
        for (const QPointF& p : c.puntos)
            curva_->append(p * 100);
        curva_->setName(QStringLiteral("AUC = %1").arg(TextoDecimal(c.auc, 4)));
        al1_->append(c.al1 * 100);
        al1_->setName(QStringLiteral("Al 1 %: %1 %").arg(TextoDecimal(c.al1.y() * 100, 1)));
        // A single arg call fills the places by number, so %3 may stand before %2 in the sentence.
        setAccessibleDescription(
            QStringLiteral("Área bajo la curva %1; con a lo sumo un 1 % de falsas alarmas (z > %3) se detecta el "
                           "%2 % de las marcas propias.")
                .arg(TextoDecimal(c.auc, 4), TextoDecimal(c.al1.y() * 100, 1), TextoDecimal(c.umbral1, 2)));
    } else {
        // Before any run, or for a group with no copy measured: one plain
        // entry says so, and the 1 % point has none.
        const QString porque = titulo.isEmpty() ? QStringLiteral("Sin resultados todavía")
                                                : QStringLiteral("Sin curva: ninguna copia medida");
        curva_->setName(porque);
        setAccessibleDescription(porque);
    }
    QPen azul(QColor(0x00, 0x72, 0xb2));
    azul.setWidth(3);
    curva_->setPen(azul);
    anadir(curva_);
    al1_->setColor(QColor(0xd5, 0x5e, 0x00));
    al1_->setMarkerSize(11);
    anadir(al1_);
    if (!c.valida)
        for (QLegendMarker* m : grafico->legend()->markers(al1_))
            m->setVisible(false);
    QChart* anterior = chart();
    // setChart releases the previous chart to the caller, so it is deleted here with the series it
    // owns; the members already point to the new ones.
    setChart(grafico);
    delete anterior;
}
