#include "GraficoRobustez.h"

#include <QBuffer>
#include <QCursor>
#include <QPainter>
#include <QSvgGenerator>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>

namespace {

const QColor kColorInversa(0x1f, 0x77, 0xb4);
const QColor kColorDirecta(0xd9, 0x5f, 0x02);
const QColor kColorPsnr(0x55, 0x55, 0x55);
const QColor kColorCambio(0xff, 0xd7, 0x00);
constexpr double kDesviaciones = 4;

// The range of an axis around the finite values, with some room.
std::pair<double, double> Rango(const QList<double>& valores, double margenMinimo, double piso, double techo)
{
    double minimo = std::numeric_limits<double>::infinity(), maximo = -minimo;
    for (double v : valores)
        if (std::isfinite(v)) {
            minimo = std::min(minimo, v);
            maximo = std::max(maximo, v);
        }
    if (!std::isfinite(minimo))
        return {piso, techo};
    const double margen = std::max(margenMinimo, (maximo - minimo) * 0.08);
    return {std::max(piso, minimo - margen), std::min(techo, maximo + margen)};
}

} // namespace

GraficoRobustez::GraficoRobustez(Tipo tipo, QWidget* padre) : QChartView(padre), tipo_(tipo)
{
    setRenderHint(QPainter::Antialiasing);
    Mostrar({});
    // The note of the point under the pointer: drawn in the chart's own scene,
    // it needs no window of its own.
    nota_ = new QGraphicsRectItem;
    nota_->setBrush(QColor(255, 255, 240, 235));
    nota_->setPen(QPen(QColor(0x88, 0x88, 0x88)));
    nota_->setZValue(100);
    texto_ = new QGraphicsSimpleTextItem(nota_);
    QFont pequena = font();
    pequena.setPointSizeF(8);
    texto_->setFont(pequena);
    scene()->addItem(nota_);
    nota_->hide();
}

double GraficoRobustez::X(const FilaAnalisis& f) const
{
    if (f.ataque == "ninguno")
        return tipo_ == Tipo::Jpeg ? 100 : 1;
    return f.valorParametro;
}

QList<const FilaAnalisis*> GraficoRobustez::FilasOrdenadas(const TablaAnalisis& tabla,
                                                          const QString& transformada) const
{
    QList<const FilaAnalisis*> filas = tabla.Ataques(tipo_ == Tipo::Jpeg ? "jpeg" : "jp2", transformada);
    // Left to right: the JPEG qualities fall, the JPEG 2000 ratios grow.
    std::stable_sort(filas.begin(), filas.end(), [this](const FilaAnalisis* a, const FilaAnalisis* b) {
        return tipo_ == Tipo::Jpeg ? a->valorParametro > b->valorParametro : a->valorParametro < b->valorParametro;
    });
    if (const FilaAnalisis* par = tabla.Par(transformada))
        filas.prepend(par);
    return filas;
}

void GraficoRobustez::Vaciar()
{
    curvas_.clear();
    filas_.clear();
    cambios_ = nullptr;
    psnr_ = nullptr;
}

void GraficoRobustez::Mostrar(const TablaAnalisis& tabla)
{
    Vaciar();
    if (nota_)
        nota_->hide();
    tabla_ = tabla;
    auto* grafico = new QChart;
    grafico->setMargins(QMargins(4, 4, 4, 4));
    grafico->legend()->setAlignment(Qt::AlignBottom);
    QFont pequena = font();
    pequena.setPointSizeF(7.5);
    grafico->legend()->setFont(pequena);
    // The null has no room in the legend: the title tells its band and line.
    grafico->setTitleFont(pequena);
    grafico->setTitle(QStringLiteral("Sombra: marcas nunca insertadas, media (a trazos) ± 4 desviaciones"));
    QChart* anterior = chart();
    setChart(grafico);
    delete anterior;

    QAbstractAxis* ejeX = nullptr;
    if (tipo_ == Tipo::Jpeg) {
        auto* eje = new QValueAxis;
        eje->setTitleText(QStringLiteral("Calidad JPEG (100: sin ataque)"));
        eje->setReverse(true);
        eje->setRange(5, 105);
        eje->setTickType(QValueAxis::TicksDynamic);
        eje->setTickAnchor(0);
        eje->setTickInterval(10);
        eje->setLabelFormat(QStringLiteral("%.0f"));
        ejeX = eje;
    } else {
        auto* eje = new QLogValueAxis;
        eje->setTitleText(QStringLiteral("Razón de compresión JPEG 2000 (1: sin ataque)"));
        eje->setBase(10);
        eje->setLabelFormat(QStringLiteral("%g"));
        eje->setMinorTickCount(8);
        double maximo = 100;
        for (const FilaAnalisis* f : tabla.Ataques("jp2", "inversa") + tabla.Ataques("jp2", "directa"))
            maximo = std::max(maximo, f->valorParametro);
        eje->setRange(0.8, maximo * 1.25);
        ejeX = eje;
    }
    auto* ejeY = new QValueAxis;
    ejeY->setTitleText(QStringLiteral("Detección (%)"));
    ejeY->setLabelFormat(QStringLiteral("%.0f"));
    auto* ejePsnr = new QValueAxis;
    ejePsnr->setTitleText(QStringLiteral("PSNR (dB)"));
    ejePsnr->setLabelFormat(QStringLiteral("%.0f"));
    ejePsnr->setLinePenColor(kColorPsnr);
    for (QAbstractAxis* eje : {ejeX, static_cast<QAbstractAxis*>(ejeY), static_cast<QAbstractAxis*>(ejePsnr)})
        eje->setTitleFont(pequena);
    grafico->addAxis(ejeX, Qt::AlignBottom);
    grafico->addAxis(ejeY, Qt::AlignLeft);
    grafico->addAxis(ejePsnr, Qt::AlignRight);

    const auto anadir = [&](QAbstractSeries* serie, QAbstractAxis* ejeVertical) {
        grafico->addSeries(serie);
        serie->attachAxis(ejeX);
        serie->attachAxis(ejeVertical);
    };

    // The bands first, so that the lines and the points lie on top of them.
    QList<double> porcentajes;
    for (const QString& transformada : {QStringLiteral("inversa"), QStringLiteral("directa")}) {
        const QList<const FilaAnalisis*> filas = FilasOrdenadas(tabla_, transformada);
        if (filas.isEmpty())
            continue;
        DibujarCurva(transformada, filas, transformada == "inversa" ? kColorInversa : kColorDirecta);
        for (const FilaAnalisis* f : filas)
            porcentajes << f->porcentaje << f->nuloMedia - kDesviaciones * f->nuloDesv
                        << f->nuloMedia + kDesviaciones * f->nuloDesv;
    }
    for (const Curva& c : std::as_const(curvas_))
        anadir(c.banda, ejeY);
    for (const Curva& c : std::as_const(curvas_))
        anadir(c.media, ejeY);

    for (const QString& transformada : {QStringLiteral("inversa"), QStringLiteral("directa")})
        if (curvas_.contains(transformada))
            anadir(curvas_[transformada].deteccion, ejeY);

    // The PSNR is the copy's, the same under both transforms.
    psnr_ = new QLineSeries;
    psnr_->setName(QStringLiteral("PSNR"));
    psnr_->setPen(QPen(kColorPsnr, 1.5, Qt::DotLine));
    psnr_->setPointsVisible(true);
    psnr_->setMarkerSize(5);
    QList<const FilaAnalisis*> filasPsnr = FilasOrdenadas(tabla_, "inversa");
    if (filasPsnr.isEmpty())
        filasPsnr = FilasOrdenadas(tabla_, "directa");
    QList<double> psnrs;
    for (const FilaAnalisis* f : filasPsnr)
        if (std::isfinite(f->psnr)) {
            psnr_->append(X(*f), f->psnr);
            filas_[psnr_] << f;
            psnrs << f->psnr;
        }
    anadir(psnr_, ejePsnr);

    // A star where a copy's verdict differs from the one to its left.
    auto* cambios = new QScatterSeries;
    cambios->setName(QStringLiteral("Cambio de veredicto"));
    cambios->setMarkerShape(QScatterSeries::MarkerShapeStar);
    cambios->setMarkerSize(17);
    cambios->setColor(kColorCambio);
    cambios->setBorderColor(Qt::black);
    cambios_ = cambios;
    for (const QString& transformada : {QStringLiteral("inversa"), QStringLiteral("directa")}) {
        const QList<const FilaAnalisis*> filas = FilasOrdenadas(tabla_, transformada);
        for (qsizetype i = 1; i < filas.size(); ++i)
            if (filas[i]->veredicto != filas[i - 1]->veredicto) {
                cambios_->append(X(*filas[i]), filas[i]->porcentaje);
                filas_[cambios_] << filas[i];
            }
    }
    anadir(cambios_, ejeY);

    const auto [minimo, maximo] = Rango(porcentajes, 2, 0, 100);
    ejeY->setRange(minimo, maximo);
    const auto [minimoPsnr, maximoPsnr] = Rango(psnrs, 2, 0, 1000);
    ejePsnr->setRange(minimoPsnr, std::isfinite(maximoPsnr) ? maximoPsnr : 60);
    ejeY->applyNiceNumbers();
    ejePsnr->applyNiceNumbers();

    for (const Curva& c : std::as_const(curvas_))
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(c.media), static_cast<QAbstractSeries*>(c.banda)})
            for (QLegendMarker* m : grafico->legend()->markers(s))
                m->setVisible(false);
    for (QXYSeries* serie : {psnr_, cambios_})
        Mirar(serie);
    for (const Curva& c : std::as_const(curvas_))
        Mirar(c.deteccion);
}

void GraficoRobustez::DibujarCurva(const QString& transformada, const QList<const FilaAnalisis*>& filas,
                                   QColor color)
{
    Curva c;
    auto* deteccion = new QLineSeries;
    deteccion->setName(transformada == "inversa" ? QStringLiteral("Inversa") : QStringLiteral("Directa"));
    deteccion->setPen(QPen(color, 2.2));
    deteccion->setPointsVisible(true);
    deteccion->setMarkerSize(7);
    auto* media = new QLineSeries;
    media->setName(QStringLiteral("Media nula %1").arg(transformada));
    media->setPen(QPen(color, 1.2, Qt::DashLine));
    auto* arriba = new QLineSeries;
    auto* abajo = new QLineSeries;
    for (const FilaAnalisis* f : filas) {
        const double x = X(*f);
        deteccion->append(x, f->porcentaje);
        filas_[deteccion] << f;
        if (std::isfinite(f->nuloMedia) && std::isfinite(f->nuloDesv)) {
            media->append(x, f->nuloMedia);
            arriba->append(x, f->nuloMedia + kDesviaciones * f->nuloDesv);
            abajo->append(x, f->nuloMedia - kDesviaciones * f->nuloDesv);
        }
    }
    auto* banda = new QAreaSeries(arriba, abajo);
    arriba->setParent(banda);
    abajo->setParent(banda);
    banda->setName(QStringLiteral("Nunca insertadas (%1): media ± 4 desv.").arg(transformada));
    QColor relleno = color;
    relleno.setAlpha(45);
    banda->setBrush(relleno);
    banda->setPen(Qt::NoPen);
    c.deteccion = deteccion;
    c.media = media;
    c.banda = banda;
    curvas_.insert(transformada, c);
}

void GraficoRobustez::Mirar(QXYSeries* serie)
{
    connect(serie, &QXYSeries::hovered, this,
            [this, serie](const QPointF& punto, bool dentro) { AlPasar(serie, punto, dentro); });
}

void GraficoRobustez::AlPasar(QXYSeries* serie, const QPointF& punto, bool dentro)
{
    if (!dentro) {
        nota_->hide();
        return;
    }
    // The point of the series nearest to where the pointer is, measured in
    // the axes' spans (a log axis by its logarithm).
    const QList<QAbstractAxis*> ejes = serie->attachedAxes();
    const auto escala = [&ejes](int eje, double v) {
        for (QAbstractAxis* a : ejes) {
            if ((a->orientation() == Qt::Horizontal) != (eje == 0))
                continue;
            if (auto* log = qobject_cast<QLogValueAxis*>(a))
                return (std::log10(std::max(v, 1e-9)) - std::log10(log->min())) /
                       (std::log10(log->max()) - std::log10(log->min()));
            if (auto* valor = qobject_cast<QValueAxis*>(a))
                return (v - valor->min()) / (valor->max() - valor->min());
        }
        return v;
    };
    const QList<QPointF> puntos = serie->points();
    int cerca = -1;
    double distancia = std::numeric_limits<double>::infinity();
    for (int i = 0; i < puntos.size(); ++i) {
        const double dx = escala(0, puntos[i].x()) - escala(0, punto.x());
        const double dy = escala(1, puntos[i].y()) - escala(1, punto.y());
        if (const double l = std::hypot(dx, dy); l < distancia) {
            distancia = l;
            cerca = i;
        }
    }
    const FilaAnalisis* f = Fila(serie, cerca);
    if (!f)
        return;
    texto_->setText(TextoFila(*f));
    const QRectF caja = texto_->boundingRect().adjusted(-5, -4, 5, 4);
    nota_->setRect(caja);
    // Beside the point, inside the chart.
    const QPointF sitio = chart()->mapToPosition(puntos[cerca], serie);
    const QRectF dentroDe = chart()->plotArea();
    QPointF esquina = sitio + QPointF(12, -caja.height() - 8);
    if (esquina.x() + caja.width() > dentroDe.right())
        esquina.setX(sitio.x() - caja.width() - 12);
    esquina.setX(std::max(esquina.x(), dentroDe.left()));
    if (esquina.y() < dentroDe.top())
        esquina.setY(sitio.y() + 12);
    nota_->setPos(chart()->mapToScene(esquina) - caja.topLeft());
    nota_->show();
}

QString GraficoRobustez::Nota() const
{
    return nota_->isVisible() ? texto_->text() : QString();
}

QXYSeries* GraficoRobustez::Deteccion(const QString& transformada) const
{
    return curvas_.value(transformada).deteccion;
}

QXYSeries* GraficoRobustez::MediaNula(const QString& transformada) const
{
    return curvas_.value(transformada).media;
}

QAreaSeries* GraficoRobustez::BandaNula(const QString& transformada) const
{
    return curvas_.value(transformada).banda;
}

const FilaAnalisis* GraficoRobustez::Fila(const QXYSeries* serie, int indice) const
{
    const QList<const FilaAnalisis*> filas = filas_.value(serie);
    return indice >= 0 && indice < filas.size() ? filas[indice] : nullptr;
}

void GraficoRobustez::Dibujar(QPainter& pintor, QSize tamano)
{
    nota_->hide();
    // A chart in a hidden tab has never been laid out: it is, here, in its
    // scene, at once (a chart lays itself out on a later turn of the event loop).
    chart()->resize(tamano);
    if (QGraphicsLayout* capa = chart()->layout())
        capa->activate();
    pintor.setRenderHint(QPainter::Antialiasing);
    scene()->render(&pintor, QRectF(QPointF(0, 0), tamano), chart()->mapRectToScene(QRectF(QPointF(0, 0), tamano)));
}

QByteArray GraficoRobustez::Png(QSize tamano)
{
    QImage imagen(tamano * 2, QImage::Format_ARGB32_Premultiplied);
    imagen.setDevicePixelRatio(2);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    Dibujar(pintor, tamano);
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
    svg.setViewBox(QRect(QPoint(0, 0), tamano));
    svg.setTitle(tipo_ == Tipo::Jpeg ? QStringLiteral("Detección frente a la calidad JPEG")
                                     : QStringLiteral("Detección frente a la razón de compresión JPEG 2000"));
    QPainter pintor(&svg);
    Dibujar(pintor, tamano);
    pintor.end();
    return bytes.data();
}
