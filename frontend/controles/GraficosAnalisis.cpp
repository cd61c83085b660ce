/*
 * Draws rows of an analysis table as points of z, against the edits or against the visibility of
 * the mark, and shows the row behind a point in a note. Each Mostrar copies the table, has
 * NuevoGrafico drop the old chart and its bookkeeping, fixes the axes, and then fills the series.
 * Mirar ties every point of a series to its row; hovering and the keys both end in MostrarNota,
 * which finds that row again through Fila. The vertical axis must have its final range before
 * points are added, because an infinite z is placed at its edge.
 */
#include "GraficosAnalisis.h"

#include "Veredictos.h"
#include <QAccessible>
#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPainter>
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
const QColor kColorUmbral(0x33, 0x33, 0x33);
const QColor kColorNulo(0x99, 0x99, 0x99);
const QColor kColorNoComparable(0x70, 0x70, 0x70);
// These strings are also the keys of the series and the arguments of the table look-ups, and their
// order is the order of drawing and of the legend.
const QStringList kTransformadas = {QStringLiteral("inversa"), QStringLiteral("directa")};

// Anything but "inversa" takes the colour of the direct transform, as it takes its name below.
QColor ColorTransformada(const QString& t)
{
    return t == "inversa" ? kColorInversa : kColorDirecta;
}

QString NombreTransformada(const QString& t)
{
    return t == "inversa" ? QStringLiteral("Inversa") : QStringLiteral("Directa");
}

// The vertical range of z around the values, the threshold and the null's band.
std::pair<double, double> RangoZ(QList<double> valores)
{
    // With both thresholds in the list there is at least one finite value, so an empty table still
    // gives a usable range. With a threshold of 4 and no values, the span is 8, its 8 % is 0.64,
    // the margin is raised to 1 and the range is -5 to 5. Infinite and NaN values are left out of
    // it.
    valores << -kUmbralZ << kUmbralZ;
    double minimo = std::numeric_limits<double>::infinity(), maximo = -minimo;
    for (double v : std::as_const(valores))
        if (std::isfinite(v)) {
            minimo = std::min(minimo, v);
            maximo = std::max(maximo, v);
        }
    const double margen = std::max(1.0, (maximo - minimo) * 0.08);
    return {minimo - margen, maximo + margen};
}

// z where the chart draws it: an infinite one at the edge of its axis.
double ZDibujada(double z, const QValueAxis* eje)
{
    // The axis must already have its final range. A NaN passes through unchanged, so callers sort
    // it out beforehand.
    if (std::isinf(z))
        return z > 0 ? eje->max() : eje->min();
    return z;
}

// The null's band (|z| below the threshold) and the threshold line, from x0 to x1.
void DibujarNuloYUmbral(QChart* grafico, double x0, double x1, QAbstractAxis* ejeX, QAbstractAxis* ejeY)
{
    const auto recta = [&](double y) {
        auto* s = new QLineSeries;
        s->append(x0, y);
        s->append(x1, y);
        return s;
    };
    // The band's upper edge and the visible line share the same height but are separate series:
    // the edges serve only to bound the area. The line is drawn at the positive threshold alone.
    QLineSeries* arriba = recta(kUmbralZ);
    QLineSeries* abajo = recta(-kUmbralZ);
    auto* banda = new QAreaSeries(arriba, abajo);
    // QAreaSeries does not own its edges; as its children they are deleted with it when the chart
    // goes.
    arriba->setParent(banda);
    abajo->setParent(banda);
    banda->setName(QStringLiteral("Marcas nunca insertadas"));
    QColor relleno = kColorNulo;
    relleno.setAlpha(60);
    banda->setBrush(relleno);
    banda->setPen(Qt::NoPen);
    QLineSeries* umbral = recta(kUmbralZ);
    umbral->setName(QStringLiteral("Umbral"));
    umbral->setPen(QPen(kColorUmbral, 1.5, Qt::DashDotLine));
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(banda), static_cast<QAbstractSeries*>(umbral)}) {
        grafico->addSeries(s);
        s->attachAxis(ejeX);
        s->attachAxis(ejeY);
        // The title tells them: the legend keeps its room for the points.
        for (QLegendMarker* m : grafico->legend()->markers(s))
            m->setVisible(false);
    }
}

// The two axes of a chart in the small type the tab's room asks for, the
// null band and the threshold line drawn between x0 and x1.
void PonerEjes(QChart* grafico, QAbstractAxis* ejeX, QAbstractAxis* ejeY, double x0, double x1, QFont pequena)
{
    // The font is a copy, so the widget's own font does not change.
    pequena.setPointSizeF(7.5);
    for (QAbstractAxis* eje : {ejeX, ejeY}) {
        eje->setTitleFont(pequena);
        eje->setLabelsFont(pequena);
    }
    // The axes go into the chart first, as the band and the line are attached to them at once.
    // Both charts call this before adding their points, which are thus painted over the band.
    grafico->addAxis(ejeX, Qt::AlignBottom);
    grafico->addAxis(ejeY, Qt::AlignLeft);
    DibujarNuloYUmbral(grafico, x0, x1, ejeX, ejeY);
}

} // namespace

QGraphicsRectItem* NuevaNota(QChartView* grafico, QGraphicsSimpleTextItem** texto)
{
    // The text is made a child of the box, so it moves, hides and is deleted with it.
    auto* nota = new QGraphicsRectItem;
    nota->setBrush(QColor(255, 255, 240, 240));
    nota->setPen(QPen(QColor(0x88, 0x88, 0x88)));
    nota->setZValue(100);
    *texto = new QGraphicsSimpleTextItem(nota);
    QFont pequena = grafico->font();
    pequena.setPointSizeF(8);
    (*texto)->setFont(pequena);
    // The box is an item of the scene and not a child of the chart, so it outlives the charts that
    // NuevoGrafico deletes.
    grafico->scene()->addItem(nota);
    nota->hide();
    return nota;
}

GraficoConNota::GraficoConNota(QWidget* padre) : QChartView(padre)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    // Needed before any chart is drawn: the derived constructors call Mostrar, which reaches
    // OcultarNota, and that uses the box without a check.
    nota_ = NuevaNota(this, &texto_);
}

QChart* GraficoConNota::NuevoGrafico(const QString& titulo)
{
    // The lists hold pointers to series of the old chart and to rows of the old table, so they are
    // emptied before that chart is deleted, and the walk with the keys starts afresh.
    OcultarNota();
    filas_.clear();
    recorrido_.clear();
    elegido_ = -1;
    auto* grafico = new QChart;
    grafico->setMargins(QMargins(4, 4, 4, 4));
    grafico->legend()->setAlignment(Qt::AlignBottom);
    grafico->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    QFont pequena = font();
    pequena.setPointSizeF(7.5);
    grafico->legend()->setFont(pequena);
    grafico->setTitleFont(pequena);
    grafico->setTitle(titulo);
    // setChart gives up the old chart to the caller, so it must be deleted here; its series go
    // with it.
    QChart* anterior = chart();
    setChart(grafico);
    delete anterior;
    setAccessibleDescription(QStringLiteral("Flechas izquierda y derecha: recorrer los puntos."));
    return grafico;
}

// Entry i of the rows must belong to point i of the series. Call it once the series is complete:
// the points walked with the keys are listed here, and those appended later would not be among
// them.
void GraficoConNota::Mirar(QXYSeries* serie, const QList<const FilaAnalisis*>& filas)
{
    filas_[serie] = filas;
    for (int i = 0; i < serie->count(); ++i)
        recorrido_ << std::pair{serie, i};
    // A line reports hovering anywhere along it, not just at its points, so the nearest point has
    // to be looked up. The connection ends by itself when the series is deleted.
    connect(serie, &QXYSeries::hovered, this, [this, serie](const QPointF& punto, bool dentro) {
        if (!dentro) {
            OcultarNota();
            return;
        }
        // The point of the series nearest to the pointer, on screen.
        const QPointF aqui = chart()->mapToPosition(punto, serie);
        int cerca = -1;
        double distancia = std::numeric_limits<double>::infinity();
        for (int i = 0; i < serie->count(); ++i) {
            // Measured in pixels because the two axes have different units, and a distance in
            // their values would favour one of them.
            const QPointF d = chart()->mapToPosition(serie->at(i), serie) - aqui;
            if (const double l = std::hypot(d.x(), d.y()); l < distancia) {
                distancia = l;
                cerca = i;
            }
        }
        MostrarNota(serie, cerca);
    });
}

const FilaAnalisis* GraficoConNota::Fila(const QXYSeries* serie, int indice) const
{
    // A series that was never given to Mirar yields an empty list, and so a null row, as does an
    // index out of range.
    const QList<const FilaAnalisis*> filas = filas_.value(serie);
    return indice >= 0 && indice < filas.size() ? filas[indice] : nullptr;
}

QString GraficoConNota::Nota() const
{
    return nota_->isVisible() ? texto_->text() : QString();
}

void GraficoConNota::MostrarNota(QXYSeries* serie, int indice)
{
    // A point without a row leaves the note as it was, shown or hidden.
    const FilaAnalisis* f = Fila(serie, indice);
    if (!f)
        return;
    texto_->setText(TextoFila(*f));
    // The padding puts the corner of the box at a negative offset: a text of 100 by 20 at the
    // origin gives a box of 110 by 28 starting at (-5, -4).
    const QRectF caja = texto_->boundingRect().adjusted(-5, -4, 5, 4);
    nota_->setRect(caja);
    // Beside the point, on the side of the plot with more room, inside it.
    const QRectF area = chart()->plotArea();
    const QPointF sitio = chart()->mapToPosition(serie->at(indice), serie);
    const QSizeF t = caja.size();
    // In a plot from x 40 to 440 the centre is 240; a point at 300 with a note 110 wide puts the
    // note's left edge at 300 - 110 - 12 = 178, so it grows towards the centre. The same goes for
    // the height.
    QPointF esquina(sitio.x() < area.center().x() ? sitio.x() + 12 : sitio.x() - t.width() - 12,
                    sitio.y() < area.center().y() ? sitio.y() + 8 : sitio.y() - t.height() - 8);
    // std::clamp needs its lower bound not above the upper one. For a note larger than the plot
    // the inner max makes both equal, and the note is held at the left or top edge.
    esquina.setX(std::clamp(esquina.x(), area.left(), std::max(area.left(), area.right() - t.width())));
    esquina.setY(std::clamp(esquina.y(), area.top(), std::max(area.top(), area.bottom() - t.height())));
    // Taking away the box's own offset makes its visible corner, padding included, land on the
    // chosen place.
    nota_->setPos(chart()->mapToScene(esquina) - caja.topLeft());
    nota_->show();
    setAccessibleDescription(texto_->text());
    // A screen reader is told that the description changed; setting the text alone need not make
    // it read the new one.
    QAccessibleEvent evento(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&evento);
}

void GraficoConNota::OcultarNota()
{
    // Only the box goes: elegido_ stays, so after the pointer leaves a point the arrows continue
    // from the last one walked.
    nota_->hide();
}

void GraficoConNota::keyPressEvent(QKeyEvent* e)
{
    if (recorrido_.isEmpty()) {
        QChartView::keyPressEvent(e);
        return;
    }
    // Left to right, then bottom to top.
    std::stable_sort(recorrido_.begin(), recorrido_.end(), [](const auto& a, const auto& b) {
        // In the edits chart column 3 has the inverse transform at 2.82 and the direct one at
        // 3.18, so the walk passes through all the inverse points of a copy before the direct
        // ones, whatever series they are in.
        const QPointF pa = a.first->at(a.second), pb = b.first->at(b.second);
        return pa.x() < pb.x() || (pa.x() == pb.x() && pa.y() < pb.y());
    });
    // elegido_ is an index into the sorted list. The sort is stable and the points stay put until
    // the next NuevoGrafico, so it means the same point at each key press.
    int i = elegido_;
    switch (e->key()) {
    case Qt::Key_Right:
        // With nothing chosen yet, either arrow begins at the first point.
        i = i < 0 ? 0 : i + 1;
        break;
    case Qt::Key_Left:
        i = i < 0 ? 0 : i - 1;
        break;
    case Qt::Key_Home:
        i = 0;
        break;
    case Qt::Key_End:
        i = static_cast<int>(recorrido_.size()) - 1;
        break;
    case Qt::Key_Escape:
        OcultarNota();
        elegido_ = -1;
        return;
    default:
        QChartView::keyPressEvent(e);
        return;
    }
    // The walk stops at the ends: with three points, right from index 2 gives 3 and is brought
    // back to 2.
    elegido_ = std::clamp(i, 0, static_cast<int>(recorrido_.size()) - 1);
    MostrarNota(recorrido_[elegido_].first, recorrido_[elegido_].second);
}

QByteArray GraficoConNota::Png(QSize tamano)
{
    OcultarNota();
    // A size of 600 by 300 gives 1200 by 600 pixels; with the pixel ratio of 2 the painter still
    // works in the 600 by 300 coordinates.
    QImage imagen(tamano * 2, QImage::Format_ARGB32_Premultiplied);
    imagen.setDevicePixelRatio(2);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    // A chart in a hidden tab has never been laid out: it is, here, at once.
    chart()->resize(tamano);
    if (QGraphicsLayout* capa = chart()->layout())
        capa->activate();
    pintor.setRenderHint(QPainter::Antialiasing);
    // Source and target have the same size, so nothing is stretched; the source is the chart's own
    // rectangle, wherever it lies in the scene.
    scene()->render(&pintor, QRectF(QPointF(0, 0), tamano), chart()->mapRectToScene(QRectF(QPointF(0, 0), tamano)));
    pintor.end();
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    imagen.save(&bytes, "PNG");
    return bytes.data();
}

GraficoEdiciones::GraficoEdiciones(QWidget* padre) : GraficoConNota(padre)
{
    Mostrar({});
}

QScatterSeries* GraficoEdiciones::Puntos(const QString& transformada, const QString& registro) const
{
    // Mostrar creates the four series even when they have no points, so null means a key that is
    // not one of those pairs.
    return puntos_.value(transformada + ',' + registro);
}

void GraficoEdiciones::Mostrar(const TablaAnalisis& tabla)
{
    // The row pointers kept for the notes are taken from this copy, so they do not depend on how
    // long the caller's table lives.
    tabla_ = tabla;
    puntos_.clear();
    x_.clear();
    // The title is rich text: "<" written as such.
    QChart* grafico = NuevoGrafico(QStringLiteral("Círculo: la copia tal cual (como el detector); cuadrado: "
                                                  "registrada. Sombra: |z| &lt; 4; raya y punto: umbral z = 4"));

    // The columns: one per copy, grouped by family in the tool's order, a
    // column of room between groups.
    auto* ejeX = new QCategoryAxis;
    ejeX->setTitleText(QStringLiteral("Edición (una columna por copia, de menos a más en cada familia)"));
    // Upright names, whole: a column is narrower than a name.
    ejeX->setLabelsAngle(-90);
    ejeX->setTruncateLabels(false);
    // x is the next free column. A first family of three copies takes 0, 1 and 2 and its category
    // ends at 3, the empty column; a second one of two takes 4 and 5 and ends at 6. The categories
    // then run from -1 to 3 and from 3 to 6, and their centres, 1 and 4.5, are the centres of the
    // groups.
    double x = 0;
    const double inicio = -1;
    ejeX->setStartValue(inicio);
    for (const FamiliaEdicion& e : kFamiliasEdicion) {
        const QString familia = QString::fromLatin1(e.nombre);
        // Gathered over both transforms and both registrations, without repeats, so that a copy
        // has one column in every series even if some of its rows are absent.
        QStringList parametros;
        for (const QString& t : kTransformadas)
            for (const char* r : {"sin_registro", "registrada"})
                for (const FilaAnalisis* f : tabla_.Ataques(familia, t, QString::fromLatin1(r)))
                    if (!parametros.contains(f->parametro))
                        parametros << f->parametro;
        // A family without rows takes neither a column nor a gap.
        if (parametros.isEmpty())
            continue;
        for (const QString& p : std::as_const(parametros)) {
            x_[familia + ',' + p] = x;
            x += 1;
        }
        ejeX->append(QString::fromUtf8(e.titulo), x);
        x += 1;
    }
    // The last gap is taken off again. With no columns at all, x is 0 and the range becomes -1 to
    // 1 instead of an inverted one.
    const double fin = std::max(x - 1, inicio + 2);
    ejeX->setRange(inicio, fin);

    // The rows drawn, and the vertical range around them.
    QList<double> valores;
    for (const FilaAnalisis& f : std::as_const(tabla_.filas))
        if (f.Edicion() && X(f) >= 0 && f.Comparable())
            valores << f.z;
    auto* ejeY = new QValueAxis;
    ejeY->setTitleText(QStringLiteral("z (umbral 4)"));
    ejeY->setLabelFormat(QStringLiteral("%.0f"));
    const auto [minimo, maximo] = RangoZ(valores);
    // Extra room under the lowest z for the triangles at the foot: a range of -5 to 45 would start
    // at -8 before it is rounded.
    ejeY->setRange(minimo - (maximo - minimo) * 0.06, maximo);
    // Rounding may move both ends, so it comes before the foot and the infinite values are placed
    // by the axis limits.
    ejeY->applyNiceNumbers();
    PonerEjes(grafico, ejeX, ejeY, inicio, fin, font());

    // Registered under the copy as it is: the square inside the hollow circle.
    noComparables_ = new QScatterSeries;
    noComparables_->setName(QStringLiteral("No comparable"));
    noComparables_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    noComparables_->setMarkerSize(9);
    noComparables_->setColor(kColorNoComparable);
    noComparables_->setBorderColor(kColorNoComparable);
    QList<const FilaAnalisis*> filasNoComparables;
    const double pie = ejeY->min() + (ejeY->max() - ejeY->min()) * 0.03;
    for (const char* r : {"registrada", "sin_registro"}) {
        const QString registro = QString::fromLatin1(r);
        const bool registrada = registro == "registrada";
        for (const QString& t : kTransformadas) {
            auto* s = new QScatterSeries;
            s->setName(NombreTransformada(t).left(3) + (registrada ? QStringLiteral(". registrada")
                                                                   : QStringLiteral(". tal cual")));
            const QColor color = ColorTransformada(t);
            s->setMarkerShape(registrada ? QScatterSeries::MarkerShapeRectangle : QScatterSeries::MarkerShapeCircle);
            s->setMarkerSize(registrada ? 7 : 12);
            s->setBrush(registrada ? QBrush(color) : QBrush(Qt::NoBrush));
            s->setPen(QPen(color, registrada ? 1 : 2));
            // The two transforms side by side in a column.
            const double lado = t == "inversa" ? -0.18 : 0.18;
            QList<const FilaAnalisis*> filas;
            for (const FamiliaEdicion& e : kFamiliasEdicion)
                for (const FilaAnalisis* f : tabla_.Ataques(QString::fromLatin1(e.nombre), t, registro)) {
                    // A comparable row whose z is NaN has no height either and joins the others at
                    // the foot. Each append to a series goes with one to its list of rows, in the
                    // same step, to keep the indices matched.
                    if (f->Comparable() && !std::isnan(f->z)) {
                        s->append(X(*f) + lado, ZDibujada(f->z, ejeY));
                        filas << f;
                    } else {
                        noComparables_->append(X(*f) + lado, pie);
                        filasNoComparables << f;
                    }
                }
            puntos_[t + ',' + registro] = s;
            grafico->addSeries(s);
            s->attachAxis(ejeX);
            s->attachAxis(ejeY);
            Mirar(s, filas);
            if (s->count() == 0)
                for (QLegendMarker* m : grafico->legend()->markers(s))
                    m->setVisible(false);
        }
    }
    // One series collects the rows of all four combinations, so it can be handed to Mirar only
    // when the loops are over.
    grafico->addSeries(noComparables_);
    noComparables_->attachAxis(ejeX);
    noComparables_->attachAxis(ejeY);
    Mirar(noComparables_, filasNoComparables);
    if (noComparables_->count() == 0)
        for (QLegendMarker* m : grafico->legend()->markers(noComparables_))
            m->setVisible(false);
}

GraficoFuerza::GraficoFuerza(QWidget* padre) : GraficoConNota(padre)
{
    Mostrar({}, QStringLiteral("jpeg"), QStringLiteral("50"), QStringLiteral("sin_registro"));
}

void GraficoFuerza::Mostrar(const TablaAnalisis& tabla, const QString& ataque, const QString& parametro,
                            const QString& registro)
{
    tabla_ = tabla;
    curvas_.clear();
    QChart* grafico =
        NuevoGrafico(QStringLiteral("Un punto por fuerza. Sombra: |z| &lt; 4; raya y punto: umbral z = 4"));
    // Not a measured row: it only carries the choice to TextoAtaque for the axis title.
    FilaAnalisis muestra;
    muestra.ataque = ataque;
    muestra.parametro = parametro;
    muestra.registro = registro;

    // Per transform and strength: the marked copy's visibility, the attacked copy's z.
    struct Punto {
        double psnr, z;
        const FilaAnalisis* fila;
    };
    QHash<QString, QList<Punto>> puntos;
    QList<double> psnrs, zs;
    for (const QString& t : kTransformadas)
        for (const QString& alfa : tabla_.Alfas()) {
            // Visibility is read from the marked copy before any attack, so choosing another
            // attack or registration moves a strength's point up or down but not sideways.
            const FilaAnalisis* par = tabla_.Fila("ninguno", {}, t, "sin_registro", alfa);
            const FilaAnalisis* copia = tabla_.Fila(ataque, parametro, t, registro, alfa);
            // A strength needs both halves to get a point. An infinite PSNR has no place on the
            // axis and is dropped, while an infinite z is kept and drawn at the edge.
            if (!par || !copia || !copia->Comparable() || !std::isfinite(par->psnrY) || std::isnan(copia->z))
                continue;
            puntos[t] << Punto{par->psnrY, copia->z, copia};
            psnrs << par->psnrY;
            zs << copia->z;
        }

    auto* ejeX = new QValueAxis;
    ejeX->setTitleText(QStringLiteral("PSNR de la luminancia de la marcada (dB): a la derecha, menos visible"));
    ejeX->setLabelFormat(QStringLiteral("%.1f"));
    // The range of an empty chart; otherwise it follows the points. PSNRs from 36 to 44 give a
    // margin of 1, as 10 % of 8 is less, and a range of 35 to 45; a single point also gets a range
    // with some width.
    double xMinimo = 30, xMaximo = 50;
    if (!psnrs.isEmpty()) {
        xMinimo = *std::min_element(psnrs.begin(), psnrs.end());
        xMaximo = *std::max_element(psnrs.begin(), psnrs.end());
        const double margen = std::max(1.0, (xMaximo - xMinimo) * 0.1);
        xMinimo -= margen;
        xMaximo += margen;
    }
    ejeX->setRange(xMinimo, xMaximo);
    auto* ejeY = new QValueAxis;
    ejeY->setTitleText(QStringLiteral("z tras: %1").arg(TextoAtaque(muestra)) +
                       (registro == "registrada" ? QStringLiteral(", registrada") : QString()));
    ejeY->setLabelFormat(QStringLiteral("%.0f"));
    const auto [minimo, maximo] = RangoZ(zs);
    ejeY->setRange(minimo, maximo);
    ejeY->applyNiceNumbers();
    PonerEjes(grafico, ejeX, ejeY, xMinimo, xMaximo, font());

    for (const QString& t : kTransformadas) {
        QList<Punto> p = puntos.value(t);
        // Unlike the edits chart, a transform without points gets no series, and Curva returns
        // null for it.
        if (p.isEmpty())
            continue;
        // Sorted by PSNR, the line runs from left to right whatever the order of the strengths;
        // the rows are listed after sorting, so they match the points.
        std::stable_sort(p.begin(), p.end(), [](const Punto& a, const Punto& b) { return a.psnr < b.psnr; });
        auto* s = new QLineSeries;
        s->setName(NombreTransformada(t));
        s->setPen(QPen(ColorTransformada(t), 2.2));
        s->setPointsVisible(true);
        s->setMarkerSize(9);
        QList<const FilaAnalisis*> filas;
        for (const Punto& q : std::as_const(p)) {
            s->append(q.psnr, ZDibujada(q.z, ejeY));
            filas << q.fila;
        }
        curvas_[t] = s;
        grafico->addSeries(s);
        s->attachAxis(ejeX);
        s->attachAxis(ejeY);
        Mirar(s, filas);
    }
}
