/*
 * Turns the rows of an analysis table into a Qt chart whose points can be read with the pointer or
 * the arrow keys. Mostrar and SetVista store what to draw and call Dibujar, which discards the
 * former chart and builds another: rows per transform, axes, vertical range, then the series from
 * bottom to top. Each plotted point is recorded in filas_ together with its row, so a series and
 * an index lead back to the row. Hovering and the keyboard both end in MostrarNota, which uses
 * that map and looks for a free place for the note. Png and Svg share Pintar, which lays out the
 * live chart at the size asked for and renders it.
 */
#include "GraficoRobustez.h"

#include "GraficosAnalisis.h"

#include "Veredictos.h"
#include <QAccessible>
#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

using namespace Veredictos;

namespace {

const QColor kColorInversa(0x1f, 0x77, 0xb4);
const QColor kColorDirecta(0xd9, 0x5f, 0x02);
const QColor kColorPsnr(0x55, 0x55, 0x55);
const QColor kColorCambio(0xff, 0xd7, 0x00);
const QColor kColorUmbral(0x33, 0x33, 0x33);
const QColor kColorLeyenda(0x33, 0x33, 0x33);  // the verdicts' markers in the legend
const QColor kColorNulo(0x99, 0x99, 0x99);
// This order decides which curve is drawn and listed first, and which one the keyboard starts on.
const QStringList kTransformadas = {QStringLiteral("inversa"), QStringLiteral("directa")};
const QStringList kVeredictos = {kPresente, kNoDetectada, kBajoAzar, kIndetectable};
constexpr double kMarcador = 10;

// The range of an axis around the finite values, with some room.
std::pair<double, double> Rango(const QList<double>& valores, double margenMinimo, double piso, double techo)
{
    double minimo = std::numeric_limits<double>::infinity(), maximo = -minimo;
    for (double v : valores)
        if (std::isfinite(v)) {
            minimo = std::min(minimo, v);
            maximo = std::max(maximo, v);
        }
    // minimo is still infinite here only when no value was finite, as with an empty table: the
    // limits themselves become the range.
    if (!std::isfinite(minimo))
        return {piso, techo};
    // The margin is 8 % of the spread, but at least margenMinimo, so equal values still get an
    // axis with some height. With a minimum of 2, the values 10 and 60 give a margin of 4 and the
    // range 6 to 64, while a lone 50 gives 48 to 52.
    const double margen = std::max(margenMinimo, (maximo - minimo) * 0.08);
    return {std::max(piso, minimo - margen), std::min(techo, maximo + margen)};
}

// A verdict's marker: filled only for "marca presente"; its shape tells the
// other three apart without colour.
void FormaDeMarcador(QScatterSeries* s, const QString& veredicto, QColor color)
{
    s->setMarkerSize(kMarcador);
    if (veredicto == kBajoAzar)
        s->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
    else if (veredicto == kIndetectable)
        s->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    else
        s->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    // The circle serves both "presente" and "no detectada", so the fill is all that separates
    // them. Hollow markers are filled with white, not left empty, to cover the curve that passes
    // beneath.
    s->setBrush(veredicto == kPresente ? QBrush(color) : QBrush(Qt::white));
    s->setPen(QPen(color, 2));
}

// Tells whether a segment touches a rectangle. Both tests are needed: a short segment wholly
// inside crosses no side, and a long one passing through has no end inside.
bool Corta(const QRectF& r, const QLineF& l)
{
    if (r.contains(l.p1()) || r.contains(l.p2()))
        return true;
    const QLineF lados[4] = {{r.topLeft(), r.topRight()},
                             {r.topRight(), r.bottomRight()},
                             {r.bottomRight(), r.bottomLeft()},
                             {r.bottomLeft(), r.topLeft()}};
    // Only a bounded intersection counts, since intersects also reports where the two lines would
    // meet if prolonged.
    for (const QLineF& lado : lados)
        if (l.intersects(lado, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

} // namespace

GraficoRobustez::GraficoRobustez(Tipo tipo, QWidget* padre) : QChartView(padre), tipo_(tipo)
{
    setRenderHint(QPainter::Antialiasing);
    // The arrow keys walk the points.
    setFocusPolicy(Qt::StrongFocus);
    // texto_ is filled through the second argument; the note has to exist before anything can be
    // shown in it.
    nota_ = NuevaNota(this, &texto_);
    // Drawing an empty table gives the view its axes, PSNR series and star series from the start,
    // so the code that reads them needs no special case before the first real table.
    Mostrar({});
}

double GraficoRobustez::X(const FilaAnalisis& f) const
{
    if (tipo_ == Tipo::Jpeg)
        return f.ataque == "ninguno" ? 100 : f.valorParametro;
    // Ratio 1 has logarithm 0; a ratio of 20 stands at about 1.3.
    if (f.ataque == "ninguno")
        return 0;
    // The ratio the copy reached; older tables have only the one asked for.
    return std::log10(std::isfinite(f.razonReal) ? f.razonReal : f.valorParametro);
}

double GraficoRobustez::Y(const FilaAnalisis& f) const
{
    if (vista_ == Vista::Porcentaje)
        return f.porcentaje;
    // An infinite z has no place on the axis, so it takes the limit that Dibujar stored in
    // yMinimo_ or yMaximo_; those must be up to date before this is called. A nan is not infinite
    // and passes through, which is why callers test for it before plotting.
    if (std::isinf(f.z))
        return f.z > 0 ? yMaximo_ : yMinimo_;
    return f.z;
}

QList<const FilaAnalisis*> GraficoRobustez::FilasOrdenadas(const TablaAnalisis& tabla,
                                                          const QString& transformada) const
{
    QList<const FilaAnalisis*> filas = tabla.Ataques(tipo_ == Tipo::Jpeg ? "jpeg" : "jp2", transformada);
    // Left to right: the JPEG qualities fall, the JPEG 2000 ratios grow.
    std::stable_sort(filas.begin(), filas.end(), [this](const FilaAnalisis* a, const FilaAnalisis* b) {
        return tipo_ == Tipo::Jpeg ? a->valorParametro > b->valorParametro : a->valorParametro < b->valorParametro;
    });
    // The pair goes in front after the sort, so its place does not depend on its valorParametro.
    // The search for verdict changes in Dibujar counts on finding it at index 0.
    if (const FilaAnalisis* par = tabla.Par(transformada))
        filas.prepend(par);
    return filas;
}

void GraficoRobustez::Mostrar(const TablaAnalisis& tabla)
{
    // The row pointers kept in curvas_ and filas_ are taken from this copy. Those of the former
    // table are still there after the assignment, so Dibujar, which clears them, has to follow at
    // once.
    tabla_ = tabla;
    Dibujar();
}

void GraficoRobustez::SetVista(Vista vista)
{
    // Drawing again would drop the chosen point and the note, so asking for the current view does
    // nothing.
    if (vista == vista_)
        return;
    vista_ = vista;
    Dibujar();
}

void GraficoRobustez::Anadir(QChart* grafico, QAbstractSeries* serie, QAbstractAxis* vertical)
{
    // The series must belong to the chart before an axis can be attached to it. addSeries also
    // hands its ownership to the chart, and the order of these calls is the order of painting:
    // later series cover earlier ones.
    grafico->addSeries(serie);
    serie->attachAxis(ejeX_);
    serie->attachAxis(vertical);
}

void GraficoRobustez::Dibujar()
{
    // The note and the chosen index refer to a point of the chart about to be deleted, so both go
    // first.
    OcultarNota();
    elegido_ = -1;
    curvas_.clear();
    // Keys here are series addresses. Left in place, an entry of a deleted series could be taken
    // up by a new one at the same address, and its points would lead to the wrong rows.
    filas_.clear();
    bandaZ_ = nullptr;
    umbralZ_ = nullptr;
    cambios_ = nullptr;
    psnr_ = nullptr;
    const bool z = vista_ == Vista::Z;

    auto* grafico = new QChart;
    grafico->setMargins(QMargins(4, 4, 4, 4));
    grafico->legend()->setAlignment(Qt::AlignBottom);
    grafico->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    QFont pequena = font();
    pequena.setPointSizeF(7.5);
    grafico->legend()->setFont(pequena);
    // The null and the threshold have no room in the legend: the title tells them.
    grafico->setTitleFont(pequena);
    grafico->setTitle(z ? QStringLiteral("Sombra: marcas nunca insertadas (z entre -4 y 4); raya y punto: umbral z = 4")
                        : QStringLiteral("Sombra: marcas nunca insertadas, media (a trazos) ± 4 desviaciones; "
                                         "raya y punto: umbral (z = 4)"));
    // setChart does not delete the chart it replaces but leaves it to the caller. It is therefore
    // kept here and deleted after the swap, along with the series and axes it owns.
    QChart* anterior = chart();
    setChart(grafico);
    delete anterior;

    for (const QString& t : kTransformadas) {
        const QList<const FilaAnalisis*> filas = FilasOrdenadas(tabla_, t);
        // A transform without rows gets no entry, so curvas_.contains(t) means elsewhere that t
        // has rows and, once drawn, a detection series.
        if (!filas.isEmpty())
            curvas_[t].filas = filas;
    }

    // The horizontal axis.
    double xMinimo, xMaximo;
    if (tipo_ == Tipo::Jpeg) {
        auto* eje = new QValueAxis;
        eje->setTitleText(QStringLiteral("Calidad JPEG (100: sin ataque)"));
        eje->setReverse(true);
        // Half a tick of room on each side of the qualities 10 to 100 keeps the end markers off
        // the frame.
        xMinimo = 5;
        xMaximo = 105;
        eje->setRange(xMinimo, xMaximo);
        // Ticks are counted from 0 in steps of 10, so they fall on 10, 20 and so on up to 100; a
        // fixed number of ticks would divide 5 to 105 and start at 5.
        eje->setTickType(QValueAxis::TicksDynamic);
        eje->setTickAnchor(0);
        eje->setTickInterval(10);
        eje->setLabelFormat(QStringLiteral("%.0f"));
        ejeX_ = eje;
    } else {
        // A log scale labelled at 1 and at every ratio reached (razon_real:
        // raw size over bytes; the ratio asked for in older tables).
        auto* eje = new QCategoryAxis;
        eje->setTitleText(QStringLiteral("Razón real JPEG 2000 (tamaño en bruto / bytes), escala logarítmica "
                                         "(1: sin ataque)"));
        eje->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        QList<double> razones = {1};
        for (const Curva& c : std::as_const(curvas_))
            for (const FilaAnalisis* f : c.filas)
                if (f->ataque == "jp2") {
                    // X has already chosen between the ratio reached and the one asked for; the
                    // power undoes its logarithm to get the number for the label.
                    const double r = std::pow(10.0, X(*f));
                    // Labels closer than a tenth of a decade would overlap.
                    bool cerca = false;
                    // The distance is taken between logarithms, as on the axis. After 20, a ratio
                    // of 24 is 0.08 away and gets no label, while 26 is 0.11 away and does. The
                    // points themselves are drawn in either case.
                    for (double otra : std::as_const(razones))
                        cerca = cerca || std::abs(std::log10(otra) - std::log10(r)) < 0.1;
                    if (!cerca)
                        razones << r;
                }
        // A category axis accepts a new category only above the last one, so the labels must be
        // appended in rising order.
        std::sort(razones.begin(), razones.end());
        xMinimo = std::log10(0.8);
        // The factors 0.8 and 1.25 are inverse to each other, which leaves the same room on both
        // sides of the log scale. Taking at least 10 gives an empty table a usable axis, from 0.8
        // to 12.5.
        xMaximo = std::log10(std::max(razones.last(), 10.0) * 1.25);
        eje->setRange(xMinimo, xMaximo);
        eje->setStartValue(xMinimo);
        // A ratio close to a whole number, or from 100 up, is labelled without decimals; others
        // get one, with a decimal comma. So 19.97 reads "20", 7.36 reads "7,4" and 123.4 reads
        // "123".
        for (double r : razones)
            eje->append(std::abs(r - std::round(r)) < 0.05 || r >= 100
                            ? QString::number(std::round(r), 'f', 0)
                            : QString::number(r, 'f', 1).replace(u'.', u','),
                        std::log10(r));
        ejeX_ = eje;
    }
    auto* ejeY = new QValueAxis;
    ejeY->setTitleText(z ? QStringLiteral("z (umbral 4)") : QStringLiteral("Detección (%)"));
    ejeY->setLabelFormat(QStringLiteral("%.0f"));
    auto* ejePsnr = new QValueAxis;
    ejePsnr->setTitleText(QStringLiteral("PSNR (dB), a puntos"));
    ejePsnr->setLabelFormat(QStringLiteral("%.0f"));
    ejePsnr->setLinePenColor(kColorPsnr);
    ejePsnr->setLabelsColor(kColorPsnr);
    ejePsnr->setTitleBrush(kColorPsnr);
    ejePsnr->setGridLineVisible(false);
    for (QAbstractAxis* eje : {ejeX_, static_cast<QAbstractAxis*>(ejeY), static_cast<QAbstractAxis*>(ejePsnr)})
        eje->setTitleFont(pequena);
    // The axes enter the chart before any series, because Anadir attaches series to axes the chart
    // must already hold.
    grafico->addAxis(ejeX_, Qt::AlignBottom);
    grafico->addAxis(ejeY, Qt::AlignLeft);
    grafico->addAxis(ejePsnr, Qt::AlignRight);

    // The vertical range takes the band and the threshold whatever the
    // numbers; an infinite z is drawn at its edge.
    QList<double> valores;
    for (const Curva& c : std::as_const(curvas_))
        for (const FilaAnalisis* f : c.filas) {
            if (z) {
                valores << f->z;
            } else {
                // The edges of the null's band count as well as the detection, so a band wider
                // than the curve is not cut off. Rows without a null give nan here, which Rango
                // skips.
                valores << f->porcentaje << f->nuloMedia - kUmbralZ * f->nuloDesv
                        << f->nuloMedia + kUmbralZ * f->nuloDesv;
            }
        }
    // With a threshold of 4 and z values from 1 to 30, the spread runs from -4 to 30, the margin
    // is 2.72 and the range becomes -6.72 to 32.72 before it is rounded.
    if (z)
        valores << -kUmbralZ << kUmbralZ;
    const auto [minimo, maximo] = z ? Rango(valores, 1, -1e9, 1e9) : Rango(valores, 2, 0, 100);
    ejeY->setRange(minimo, maximo);
    ejeY->applyNiceNumbers();
    // Read back after applyNiceNumbers, which moves the limits, and before the curves are built,
    // since Y places infinite z values at these two numbers.
    yMinimo_ = ejeY->min();
    yMaximo_ = ejeY->max();

    // The null and the threshold under the curves.
    const auto recta = [&](double y, const QString& nombre) {
        auto* s = new QLineSeries;
        s->setName(nombre);
        s->append(xMinimo, y);
        s->append(xMaximo, y);
        return s;
    };
    if (z) {
        auto* arriba = recta(kUmbralZ, {});
        auto* abajo = recta(-kUmbralZ, {});
        bandaZ_ = new QAreaSeries(arriba, abajo);
        // An area series does not own its two edge lines. As its children they live as long as the
        // band and are deleted with it.
        arriba->setParent(bandaZ_);
        abajo->setParent(bandaZ_);
        bandaZ_->setName(QStringLiteral("Marcas nunca insertadas"));
        QColor relleno = kColorNulo;
        relleno.setAlpha(60);
        bandaZ_->setBrush(relleno);
        bandaZ_->setPen(Qt::NoPen);
        Anadir(grafico, bandaZ_, ejeY);
        umbralZ_ = recta(kUmbralZ, QStringLiteral("Umbral: z = 4"));
        umbralZ_->setPen(QPen(kColorUmbral, 1.5, Qt::DashDotLine));
        Anadir(grafico, umbralZ_, ejeY);
    }
    // This only creates the series and fills them; nothing is added to the chart yet, so that the
    // order of painting is settled here in Dibujar.
    for (const QString& t : kTransformadas)
        if (curvas_.contains(t))
            DibujarCurva(t, t == "inversa" ? kColorInversa : kColorDirecta, grafico);
    // Band, mean and threshold of both transforms go in before either detection line, so no band
    // covers a curve. In the z view the three pointers are null and nothing is added.
    for (Curva& c : curvas_) {
        if (c.banda)
            Anadir(grafico, c.banda, ejeY);
        if (c.media)
            Anadir(grafico, c.media, ejeY);
        if (c.umbral)
            Anadir(grafico, c.umbral, ejeY);
    }

    // The PSNR is the copy's, the same under both transforms.
    psnr_ = new QLineSeries;
    psnr_->setName(QStringLiteral("PSNR"));
    psnr_->setPen(QPen(kColorPsnr, 1.5, Qt::DotLine));
    // A dotted line without dots: its points are not mistaken for verdicts.
    psnr_->setPointsVisible(false);
    // One transform's rows are enough; "directa" serves when "inversa" has none, and with neither
    // the list is empty and the line has no points.
    const QList<const FilaAnalisis*> filasPsnr =
        curvas_.contains("inversa") ? curvas_["inversa"].filas : curvas_.value("directa").filas;
    QList<double> psnrs;
    for (const FilaAnalisis* f : filasPsnr)
        if (std::isfinite(f->psnr)) {
            psnr_->append(X(*f), f->psnr);
            // Point and row are added together or not at all, so index i of the series is index i
            // of this list even when rows without a finite PSNR are skipped.
            filas_[psnr_] << f;
            psnrs << f->psnr;
        }
    Anadir(grafico, psnr_, ejePsnr);
    const auto [minimoPsnr, maximoPsnr] = Rango(psnrs, 2, 0, 1000);
    ejePsnr->setRange(minimoPsnr, std::isfinite(maximoPsnr) ? maximoPsnr : 60);
    ejePsnr->applyNiceNumbers();

    // The detection lines and their points by verdict on top.
    for (const QString& t : kTransformadas) {
        if (!curvas_.contains(t))
            continue;
        Curva& c = curvas_[t];
        Anadir(grafico, c.deteccion, ejeY);
        for (const QString& v : kVeredictos)
            if (QScatterSeries* s = c.marcadores.value(v))
                Anadir(grafico, s, ejeY);
    }

    // A star where a copy's verdict differs from the one to its left, on the
    // curves of a pair that carries the mark: for one that does not, a change
    // between the other verdicts is chance.
    auto* cambios = new QScatterSeries;
    cambios->setName(QStringLiteral("Cambio de veredicto"));
    cambios->setMarkerShape(QScatterSeries::MarkerShapeStar);
    cambios->setMarkerSize(17);
    cambios->setColor(kColorCambio);
    cambios->setBorderColor(Qt::black);
    cambios_ = cambios;
    for (const QString& t : kTransformadas) {
        const QList<const FilaAnalisis*> filas = curvas_.value(t).filas;
        // Row 0 has to be the unattacked pair and carry the mark; a table without that row gets no
        // stars.
        if (filas.isEmpty() || filas[0]->ataque != "ninguno" || filas[0]->veredicto != kPresente)
            continue;
        // Each row is compared with its left neighbour, not with the pair, so both a loss and a
        // recovery get a star: "presente, no detectada, presente" marks the second and the third.
        for (qsizetype i = 1; i < filas.size(); ++i)
            if (filas[i]->veredicto != filas[i - 1]->veredicto && !std::isnan(Y(*filas[i]))) {
                cambios_->append(X(*filas[i]), Y(*filas[i]));
                filas_[cambios_] << filas[i];
            }
    }
    Anadir(grafico, cambios_, ejeY);

    // The legend: the lines as drawn, and one neutral marker per verdict drawn.
    QList<QAbstractSeries*> sinLeyenda;
    for (const Curva& c : std::as_const(curvas_)) {
        for (QScatterSeries* s : c.marcadores)
            sinLeyenda << s;
        // In the z view these are null, hence the test before they are listed.
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(c.media), static_cast<QAbstractSeries*>(c.banda),
                                   static_cast<QAbstractSeries*>(c.umbral)})
            if (s)
                sinLeyenda << s;
    }
    // The title tells the band and the threshold: the legend keeps its room
    // for the curves and the verdicts.
    if (bandaZ_)
        sinLeyenda << bandaZ_ << umbralZ_;
    if (cambios_->count() == 0)
        sinLeyenda << cambios_;
    for (const QString& v : kVeredictos) {
        bool dibujado = false;
        for (const Curva& c : std::as_const(curvas_))
            dibujado = dibujado || (c.marcadores.value(v) && c.marcadores.value(v)->count() > 0);
        if (!dibujado)
            continue;
        // This series never gets a point: it exists for its legend entry, which stands for the
        // verdict in both transforms while the coloured marker series are hidden from the legend.
        auto* muestra = new QScatterSeries;
        muestra->setName(TituloVeredicto(v));
        FormaDeMarcador(muestra, v, kColorLeyenda);
        Anadir(grafico, muestra, ejeY);
    }
    // A legend marker exists only once its series is in the chart, so the hiding comes after every
    // Anadir.
    for (QAbstractSeries* s : sinLeyenda)
        for (QLegendMarker* m : grafico->legend()->markers(s))
            m->setVisible(false);

    // Only series with rows in filas_ react to the pointer; bands, means and thresholds have none.
    for (const Curva& c : std::as_const(curvas_)) {
        Mirar(c.deteccion);
        for (QScatterSeries* s : c.marcadores)
            Mirar(s);
    }
    for (QXYSeries* serie : {psnr_, cambios_})
        Mirar(serie);
    // MostrarNota overwrites this description with the note's text, so each redraw puts the
    // instructions back.
    setAccessibleDescription(QStringLiteral("Flechas izquierda y derecha: recorrer los puntos; arriba y abajo: "
                                            "cambiar de transformada."));
}

void GraficoRobustez::DibujarCurva(const QString& transformada, QColor color, QChart* grafico)
{
    Q_UNUSED(grafico);
    Curva& c = curvas_[transformada];
    const bool porcentaje = vista_ == Vista::Porcentaje;
    auto* deteccion = new QLineSeries;
    deteccion->setName(transformada == "inversa" ? QStringLiteral("Inversa") : QStringLiteral("Directa"));
    deteccion->setPen(QPen(color, 2.2));
    c.deteccion = deteccion;
    // Shape and fill belong to a whole series, not to a point, so each verdict needs its own, even
    // if no row has it.
    for (const QString& v : kVeredictos) {
        auto* s = new QScatterSeries;
        s->setName(TituloVeredicto(v) + " (" + transformada + ")");
        FormaDeMarcador(s, v, color);
        c.marcadores.insert(v, s);
    }
    QLineSeries *media = nullptr, *arriba = nullptr, *abajo = nullptr, *umbral = nullptr;
    if (porcentaje) {
        media = new QLineSeries;
        media->setName(QStringLiteral("Media nula %1").arg(transformada));
        media->setPen(QPen(color, 1.2, Qt::DashLine));
        arriba = new QLineSeries;
        abajo = new QLineSeries;
        umbral = new QLineSeries;
        umbral->setName(QStringLiteral("Umbral %1").arg(transformada));
        umbral->setPen(QPen(color.darker(130), 1.3, Qt::DashDotLine));
    }
    for (const FilaAnalisis* f : c.filas) {
        const double x = X(*f);
        const double y = Y(*f);
        // A row without a value is left out, so an index in the line may differ from the index in
        // c.filas: if row 2 is nan, point 2 is row 3. filas_ keeps the right match.
        if (!std::isnan(y)) {
            deteccion->append(x, y);
            filas_[deteccion] << f;
            // A verdict outside kVeredictos finds no series here: its point stays on the line but
            // has no marker.
            if (QScatterSeries* s = c.marcadores.value(f->veredicto)) {
                s->append(x, y);
                filas_[s] << f;
            }
        }
        if (porcentaje && std::isfinite(f->nuloMedia) && std::isfinite(f->nuloDesv)) {
            media->append(x, f->nuloMedia);
            // With a null mean of 12, a deviation of 1.5 and a threshold of 4, the band runs from
            // 6 to 18. The threshold line repeats the upper edge, 18, the percentage at which z
            // reaches 4.
            arriba->append(x, f->nuloMedia + kUmbralZ * f->nuloDesv);
            abajo->append(x, f->nuloMedia - kUmbralZ * f->nuloDesv);
            umbral->append(x, f->nuloMedia + kUmbralZ * f->nuloDesv);
        }
    }
    if (porcentaje) {
        auto* banda = new QAreaSeries(arriba, abajo);
        arriba->setParent(banda);
        abajo->setParent(banda);
        banda->setName(QStringLiteral("Nunca insertadas (%1): media ± 4 desv.").arg(transformada));
        QColor relleno = color;
        relleno.setAlpha(45);
        banda->setBrush(relleno);
        // Its edges keep a band of a few hundredths of a point in sight.
        QColor borde = color;
        borde.setAlpha(110);
        banda->setPen(QPen(borde, 1));
        c.banda = banda;
        c.media = media;
        c.umbral = umbral;
    }
}

void GraficoRobustez::Mirar(QXYSeries* serie)
{
    // The lambda can hold the bare pointer because the connection ends when the series is deleted
    // with its chart.
    connect(serie, &QXYSeries::hovered, this,
            [this, serie](const QPointF& punto, bool dentro) { AlPasar(serie, punto, dentro); });
}

void GraficoRobustez::AlPasar(QXYSeries* serie, const QPointF& punto, bool dentro)
{
    if (!dentro) {
        OcultarNota();
        return;
    }
    // The point of the series nearest to where the pointer is, measured on screen.
    const QPointF aqui = chart()->mapToPosition(punto, serie);
    const QList<QPointF> puntos = serie->points();
    // Stays -1 for a series without points; Fila then returns nullptr and no note is shown.
    int cerca = -1;
    double distancia = std::numeric_limits<double>::infinity();
    for (int i = 0; i < puntos.size(); ++i) {
        const QPointF d = chart()->mapToPosition(puntos[i], serie) - aqui;
        if (const double l = std::hypot(d.x(), d.y()); l < distancia) {
            distancia = l;
            cerca = i;
        }
    }
    MostrarNota(serie, cerca);
}

void GraficoRobustez::MostrarNota(QXYSeries* serie, int indice)
{
    const FilaAnalisis* f = Fila(serie, indice);
    if (!f)
        return;
    texto_->setText(TextoFila(*f));
    const QRectF caja = texto_->boundingRect().adjusted(-5, -4, 5, 4);
    nota_->setRect(caja);

    // What the note must not hide: every line and point drawn, on screen.
    QList<QLineF> trazos;
    QList<QRectF> marcas;
    for (QAbstractSeries* s : chart()->series()) {
        // Areas are not QXYSeries and fail this cast, so the note may lie over a band's fill.
        auto* xy = qobject_cast<QXYSeries*>(s);
        if (!xy || !xy->isVisible() || xy->count() == 0)
            continue;
        QList<QPointF> puntos;
        for (const QPointF& p : xy->points())
            puntos << chart()->mapToPosition(p, xy);
        // Each point counts as a square of 12 pixels, one more on each side than a verdict marker
        // of size 10. Other series count by the segments between consecutive points.
        if (qobject_cast<QScatterSeries*>(xy)) {
            for (const QPointF& p : puntos)
                marcas << QRectF(p - QPointF(6, 6), QSizeF(12, 12));
        } else {
            for (qsizetype i = 1; i < puntos.size(); ++i)
                trazos << QLineF(puntos[i - 1], puntos[i]);
        }
    }
    const QRectF area = chart()->plotArea();
    const QPointF sitio = chart()->mapToPosition(serie->at(indice), serie);
    const QSizeF t = caja.size();
    // Beside the point first; else the free place of the plot nearest to it.
    QList<QPointF> esquinas = {sitio + QPointF(12, -t.height() - 8), sitio + QPointF(-t.width() - 12, -t.height() - 8),
                               sitio + QPointF(12, 8), sitio + QPointF(-t.width() - 12, 8)};
    QList<QPointF> rejilla;
    // Candidate corners every 8 pixels where the whole note fits. If it is larger than the plot
    // the grid is empty and the four corners must do.
    for (double y = area.top(); y + t.height() <= area.bottom(); y += 8)
        for (double x = area.left(); x + t.width() <= area.right(); x += 8)
            rejilla << QPointF(x, y);
    // The top left corner the note would have if centred on the point, so that grid corners are
    // compared with a corner and not with the point itself.
    const QPointF centro = sitio - QPointF(t.width() / 2, t.height() / 2);
    std::stable_sort(rejilla.begin(), rejilla.end(), [&centro](const QPointF& a, const QPointF& b) {
        return QLineF(a, centro).length() < QLineF(b, centro).length();
    });
    esquinas += rejilla;
    QRectF mejor;
    int menos = std::numeric_limits<int>::max();
    for (QPointF e : std::as_const(esquinas)) {
        // Inside the plot as far as it goes.
        e.setX(std::clamp(e.x(), area.left(), std::max(area.left(), area.right() - t.width())));
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow; a note taller than the plot starts at its top edge.
        e.setY(std::clamp(e.y(), area.top(), std::max(area.top(), area.bottom() - t.height())));
        const QRectF r(e, t);
        int cortes = 0;
        for (const QLineF& l : std::as_const(trazos))
            cortes += Corta(r, l);
        for (const QRectF& m : std::as_const(marcas))
            cortes += r.intersects(m);
        // A strict comparison lets the earlier, preferred place win a tie. The first place that
        // hides nothing ends the search; if there is none, the one with fewest overlaps is used.
        if (cortes < menos) {
            menos = cortes;
            mejor = r;
        }
        if (cortes == 0)
            break;
    }
    // The box does not start at the item's origin, because of the padding around the text;
    // subtracting its corner puts the visible box, not the origin, at the chosen place.
    nota_->setPos(chart()->mapToScene(mejor.topLeft()) - caja.topLeft());
    nota_->show();
    // A screen reader reads the note as the chart's description.
    setAccessibleDescription(texto_->text());
    QAccessibleEvent evento(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&evento);
}

void GraficoRobustez::OcultarNota()
{
    if (nota_)
        nota_->hide();
}

QString GraficoRobustez::Nota() const
{
    return nota_->isVisible() ? texto_->text() : QString();
}

QRectF GraficoRobustez::RectanguloNota() const
{
    if (!nota_->isVisible())
        return {};
    return chart()->mapFromScene(nota_->mapToScene(nota_->rect())).boundingRect();
}

const FilaAnalisis* GraficoRobustez::Elegida() const
{
    if (elegido_ < 0 || !curvas_.contains(transformadaElegida_))
        return nullptr;
    // elegido_ counts the points of the detection line, so the row is looked up through Fila and
    // not in the curve's filas.
    return Fila(curvas_[transformadaElegida_].deteccion, elegido_);
}

void GraficoRobustez::keyPressEvent(QKeyEvent* e)
{
    // Only transforms with at least one point can be walked, which also keeps the upper bound of
    // the clamp below from being negative.
    QStringList transformadas;
    for (const QString& t : kTransformadas)
        if (curvas_.contains(t) && curvas_[t].deteccion->count() > 0)
            transformadas << t;
    if (transformadas.isEmpty()) {
        QChartView::keyPressEvent(e);
        return;
    }
    // Nothing was chosen yet, or the table now drawn lacks the transform chosen before.
    if (!transformadas.contains(transformadaElegida_))
        transformadaElegida_ = transformadas[0];
    int indice = elegido_;
    QString t = transformadaElegida_;
    switch (e->key()) {
    case Qt::Key_Right:
        // With no point chosen, either arrow starts at the first one.
        indice = indice < 0 ? 0 : indice + 1;
        break;
    case Qt::Key_Left:
        indice = indice < 0 ? 0 : indice - 1;
        break;
    case Qt::Key_Home:
        indice = 0;
        break;
    case Qt::Key_End:
        // Any number past the end would do: the clamp below brings it back to the last point.
        indice = std::numeric_limits<int>::max();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and down do the same, a step to the next transform with wrap-around: two transforms
        // swap, a single one stays. The index is kept, so the walk goes on at the same position in
        // the other curve.
        t = transformadas[(transformadas.indexOf(t) + 1) % transformadas.size()];
        indice = std::max(indice, 0);
        break;
    case Qt::Key_Escape:
        OcultarNota();
        elegido_ = -1;
        return;
    default:
        QChartView::keyPressEvent(e);
        return;
    }
    QXYSeries* serie = curvas_[t].deteccion;
    // Stops at the ends instead of wrapping: with 3 points, Right on index 2 gives 3 and comes
    // back to 2. It also covers a switch to a curve with fewer points.
    indice = std::clamp(indice, 0, serie->count() - 1);
    transformadaElegida_ = t;
    elegido_ = indice;
    MostrarNota(serie, indice);
}

void GraficoRobustez::focusOutEvent(QFocusEvent* e)
{
    // With no point chosen by key, a visible note is the pointer's, and losing the keyboard does
    // not close it.
    if (elegido_ >= 0)
        OcultarNota();
    elegido_ = -1;
    QChartView::focusOutEvent(e);
}

QXYSeries* GraficoRobustez::Deteccion(const QString& transformada) const
{
    // value() yields an empty Curva for an unknown transform, so the answer is nullptr and no
    // entry is added to curvas_.
    return curvas_.value(transformada).deteccion;
}

QScatterSeries* GraficoRobustez::Marcadores(const QString& transformada, const QString& veredicto) const
{
    return curvas_.value(transformada).marcadores.value(veredicto);
}

QXYSeries* GraficoRobustez::MediaNula(const QString& transformada) const
{
    return curvas_.value(transformada).media;
}

QAreaSeries* GraficoRobustez::BandaNula(const QString& transformada) const
{
    if (!curvas_.contains(transformada))
        return nullptr;
    // bandaZ_ is set only in the z view, where both transforms share it; otherwise each has its
    // own band.
    return bandaZ_ ? bandaZ_ : curvas_.value(transformada).banda;
}

QXYSeries* GraficoRobustez::Umbral(const QString& transformada) const
{
    if (!curvas_.contains(transformada))
        return nullptr;
    return umbralZ_ ? umbralZ_ : curvas_.value(transformada).umbral;
}

const FilaAnalisis* GraficoRobustez::Fila(const QXYSeries* serie, int indice) const
{
    // A series without recorded rows gives an empty list, so it ends in nullptr just like an index
    // out of range.
    const QList<const FilaAnalisis*> filas = filas_.value(serie);
    return indice >= 0 && indice < filas.size() ? filas[indice] : nullptr;
}

void GraficoRobustez::Pintar(QPainter& pintor, QSize tamano)
{
    OcultarNota();
    // A chart in a hidden tab has never been laid out: it is, here, in its
    // scene, at once (a chart lays itself out on a later turn of the event loop).
    chart()->resize(tamano);
    if (QGraphicsLayout* capa = chart()->layout())
        capa->activate();
    pintor.setRenderHint(QPainter::Antialiasing);
    // Source and target have the same size, so the chart is drawn at scale 1 in the painter's
    // coordinates.
    scene()->render(&pintor, QRectF(QPointF(0, 0), tamano), chart()->mapRectToScene(QRectF(QPointF(0, 0), tamano)));
}

QByteArray GraficoRobustez::Png(QSize tamano)
{
    // A size of 400 by 300 gives 800 by 600 pixels. With the device pixel ratio of 2 the painter
    // still works in 400 by 300, so text and lines keep their proportions and gain detail.
    QImage imagen(tamano * 2, QImage::Format_ARGB32_Premultiplied);
    imagen.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is filled before painting.
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    Pintar(pintor, tamano);
    pintor.end();
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    imagen.save(&bytes, "PNG");
    return bytes.data();
}

QByteArray GraficoRobustez::Svg(QSize tamano)
{
    QBuffer bytes;
    QSvgGenerator svg;
    svg.setOutputDevice(&bytes);
    svg.setSize(tamano);
    // A view box equal to the size makes one drawing unit one pixel, and lets the picture scale as
    // a whole.
    svg.setViewBox(QRect(QPoint(0, 0), tamano));
    svg.setTitle(tipo_ == Tipo::Jpeg ? QStringLiteral("Detección frente a la calidad JPEG")
                                     : QStringLiteral("Detección frente a la razón de compresión JPEG 2000"));
    QPainter pintor(&svg);
    Pintar(pintor, tamano);
    // The generator writes the document out when painting ends, so the buffer is read only after
    // this.
    pintor.end();
    return bytes.data();
}
