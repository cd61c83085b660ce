#include "Controles.h"

#include "Bmp24.h"
#include "Twips.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cstring>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextLayout>
#include <mutex>

CajaImagen::CajaImagen(QWidget* padre) : QLabel(padre)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void CajaImagen::Cls()
{
    clear();
    ActualizarIndicacion();
}

bool CajaImagen::CargarFichero(const QString& ruta, ServicioMensajes& mensajes)
{
    const std::optional<ImagenLeida> imagen = ajustada_ ? LeerImagenAjustada(ruta, mensajes, TamanoRecorte())
                                                        : LeerImagen(ruta, mensajes, TamanoRecorte());
    if (!imagen)
        return false;
    Cls();
    MostrarImagen(*imagen);
    fichero_ = ruta;
    return true;
}

void CajaImagen::SetAlPulsar(std::function<void()> alPulsar)
{
    alPulsar_ = std::move(alPulsar);
    setFocusPolicy(alPulsar_ ? Qt::StrongFocus : Qt::NoFocus);
    if (alPulsar_) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Pulse para ver la imagen entera"));
    } else {
        unsetCursor();
        setToolTip(QString());
    }
}

void CajaImagen::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar_ && TieneImagen())
        alPulsar_();
    else
        QLabel::mouseReleaseEvent(e);
}

void CajaImagen::keyPressEvent(QKeyEvent* e)
{
    const bool pulsar = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (pulsar && alPulsar_ && TieneImagen())
        alPulsar_();
    else
        QLabel::keyPressEvent(e);
}

void CajaImagen::MostrarImagen(const QImage& imagen)
{
    MostrarImagen(ImagenLeida{imagen, imagen.size()});
}

void CajaImagen::MostrarImagen(const ImagenLeida& imagen)
{
    setPixmap(QPixmap::fromImage(imagen.vista));
    // A fitting box shows the picture as it was shrunk; another one takes the
    // whole picture's size, to be cut.
    resize(ajustada_ ? imagen.vista.size() : imagen.tamano);
    ActualizarIndicacion();
}

int CajaImagen::Height() const { return PixelesATwips(height()); }
int CajaImagen::Width() const { return PixelesATwips(width()); }
void CajaImagen::SetHeight(int twips) { resize(width(), TwipsAPixeles(twips)); }
void CajaImagen::SetWidth(int twips) { resize(TwipsAPixeles(twips), height()); }

void CajaImagen::Recortar5000()
{
    if (Height() > 5000)
        SetHeight(5000);
    if (Width() > 5000)
        SetWidth(5000);
    // The limit is there to keep the picture in its frame, which in some
    // windows is smaller than 5000 twips from the box's corner.
    if (marco_) {
        const int linea = qMax(1, marco_->frameWidth());
        const QRect dentro = marco_->geometry().adjusted(linea, linea, -linea, -linea);
        resize(qMin(width(), dentro.right() - x() + 1), qMin(height(), dentro.bottom() - y() + 1));
    }
    const QPixmap actual = pixmap();
    if (actual.isNull() || (actual.width() <= width() && actual.height() <= height()))
        return;
    if (ajustada_) {
        // Still the whole picture, shrunk a little more to fit the frame.
        const QPixmap menor = actual.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        setPixmap(menor);
        resize(menor.size());
        return;
    }
    // The rest of the picture can never be seen.
    setPixmap(actual.copy(QRect(QPoint(0, 0), size())));
}

void CajaImagen::SetMarco(const QFrame* marco, const QLabel* cabecera)
{
    marco_ = marco;
    setAccessibleName(cabecera->text());
}

void CajaImagen::SetIndicacion(const QString& texto)
{
    if (texto.isEmpty()) {
        delete indicacion_;
        indicacion_ = nullptr;
        return;
    }
    if (!indicacion_) {
        indicacion_ = new QLabel(parentWidget());
        // The box's place, but inside the window and inside its frame.
        QRect sitio = geometry().intersected(parentWidget()->rect());
        if (marco_)
            sitio = sitio.intersected(marco_->geometry().adjusted(8, 8, -8, -8));
        indicacion_->setGeometry(sitio);
        indicacion_->setAlignment(Qt::AlignCenter);
        indicacion_->setWordWrap(true);
        indicacion_->setForegroundRole(QPalette::PlaceholderText);
    }
    indicacion_->setText(texto);
    ActualizarIndicacion();
}

bool CajaImagen::event(QEvent* e)
{
    const bool r = QLabel::event(e);
    // A hidden box shows nothing until its next picture: it holds nothing.
    if (e->type() == QEvent::HideToParent && !conservarOculta_)
        clear();
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
        ActualizarIndicacion();
    return r;
}

void CajaImagen::ActualizarIndicacion()
{
    if (indicacion_)
        indicacion_->setVisible(!isVisibleTo(parentWidget()) || !TieneImagen());
}

namespace {

// Why a picture could not be read, in the user's words.
QString CausaLectura(const QString& ruta, QImageReader::ImageReaderError error)
{
    const QFileInfo info(ruta);
    if (!info.exists())
        return QStringLiteral("el fichero no existe");
    if (info.isDir())
        return QStringLiteral("es una carpeta, no un fichero");
    if (!info.isReadable())
        return QStringLiteral("no tiene permiso para leer el fichero");
    switch (error) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("su contenido no es una imagen JPEG ni BMP");
    case QImageReader::InvalidDataError:
        return QStringLiteral("la imagen está dañada o incompleta");
    case QImageReader::DeviceError:
        return QStringLiteral("no se puede leer el fichero");
    default:
        return QStringLiteral("no se ha podido leer la imagen");
    }
}

// What the JPEG decoder says while a picture is read on this thread; a
// picture it reads in spite of damage comes with its words. Qt's decoders
// speak through its messages, of the category qt.gui.imageio.
thread_local QStringList* avisosDecodificador = nullptr;
QtMessageHandler manejadorAnterior = nullptr;

void RecogerAvisos(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (avisosDecodificador && tipo == QtWarningMsg && contexto.category &&
        qstrncmp(contexto.category, "qt.gui.imageio", 14) == 0) {
        avisosDecodificador->append(texto.trimmed());
        return;
    }
    if (manejadorAnterior)
        manejadorAnterior(tipo, contexto, texto);
}

// Reads the picture, noting what the decoder says meanwhile.
QImage LeerAvisando(QImageReader& lector, QStringList* avisos)
{
    static std::once_flag instalado;
    std::call_once(instalado, [] { manejadorAnterior = qInstallMessageHandler(RecogerAvisos); });
    avisosDecodificador = avisos;
    QImage imagen = lector.read();
    avisosDecodificador = nullptr;
    return imagen;
}

// The picture from the reader, or nothing after a message; a message too for a
// picture read in spite of damage.
std::optional<QImage> Leer(QImageReader& lector, const QString& ruta, ServicioMensajes& mensajes)
{
    // Only the JPEG decoder's words mean damage (the PNG reader warns of
    // harmless things, such as a colour profile it does not like).
    QStringList avisos;
    const bool jpeg = lector.format() == "jpeg";
    QImage imagen = LeerAvisando(lector, jpeg ? &avisos : nullptr);
    if (imagen.isNull()) {
        mensajes.MostrarError(QStringLiteral("No se puede mostrar la imagen \"%1\": %2.")
                                  .arg(ruta, CausaLectura(ruta, lector.error())));
        return std::nullopt;
    }
    avisos.removeDuplicates();
    if (!avisos.isEmpty())
        mensajes.MostrarError(TextoImagenDanada(ruta, avisos.join(u'\n')));
    return imagen;
}

} // namespace

QString TextoImagenDanada(const QString& ruta, const QString& aviso)
{
    QString texto = QStringLiteral("La imagen \"%1\" está dañada o incompleta: se muestra lo que se ha podido "
                                   "leer de ella, y lo que falta sale de un color uniforme.")
                        .arg(ruta);
    if (!aviso.isEmpty())
        texto += QStringLiteral("\n\nMensaje del decodificador:\n") + aviso;
    return texto;
}

std::optional<ImagenLeida> LeerImagenAjustada(const QString& ruta, ServicioMensajes& mensajes, QSize caja)
{
    QImageReader lector(ruta);
    lector.setDecideFormatFromContent(true);
    const QSize tamano = lector.size();
    // A picture that fits, or one whose size the header does not tell, is read whole.
    if (!tamano.isValid() || (tamano.width() <= caja.width() && tamano.height() <= caja.height())) {
        std::optional<ImagenLeida> entera = LeerImagen(ruta, mensajes);
        if (entera && (entera->vista.width() > caja.width() || entera->vista.height() > caja.height()))
            entera->vista = entera->vista.scaled(caja, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return entera;
    }
    const QSize destino = tamano.scaled(caja, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (lector.format() == "bmp")
        if (std::optional<QImage> reducida = ReducirBmp24(ruta, destino))
            return ImagenLeida{std::move(*reducida), tamano};
    // The JPEG reader decodes at a fraction of the size, then smooths the rest.
    lector.setScaledSize(destino);
    std::optional<QImage> imagen = Leer(lector, ruta, mensajes);
    if (!imagen)
        return std::nullopt;
    if (imagen->size() != destino)
        *imagen = imagen->scaled(destino, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ImagenLeida{std::move(*imagen), tamano};
}

QSize TamanoRecorte()
{
    return QSize(TwipsAPixeles(5000), TwipsAPixeles(5000));
}

std::optional<ImagenLeida> LeerImagen(const QString& ruta, ServicioMensajes& mensajes, QSize hasta)
{
    QImageReader lector(ruta);
    lector.setDecideFormatFromContent(true);
    if (lector.format() == "bmp") {
        QSize entera;
        if (std::optional<QImage> bmp = LeerParteBmp24(ruta, hasta, &entera))
            return ImagenLeida{std::move(*bmp), entera};
    }
    const QSize tamano = lector.size();
    // The JPEG reader decodes no row below the part asked for.
    if (!hasta.isEmpty() && tamano.isValid() && (tamano.width() > hasta.width() || tamano.height() > hasta.height()))
        lector.setClipRect(QRect(QPoint(0, 0), tamano.boundedTo(hasta)));
    std::optional<QImage> leida = Leer(lector, ruta, mensajes);
    if (!leida)
        return std::nullopt;
    QImage imagen = std::move(*leida);
    const QSize entera = tamano.isValid() ? tamano : imagen.size();
    // Where the reader did not cut (a size it could not tell before reading).
    if (!hasta.isEmpty() && (imagen.width() > hasta.width() || imagen.height() > hasta.height()))
        imagen = imagen.copy(QRect(QPoint(0, 0), imagen.size().boundedTo(hasta)));
    return ImagenLeida{std::move(imagen), entera};
}

QLabel* CrearEtiqueta(QWidget* padre, const QString& texto, int x, int y, int ancho, int alto,
                      const QFont& fuente, bool centrada)
{
    auto* l = new QLabel(texto, padre);
    l->setGeometry(RectTwips(x, y, ancho, alto));
    l->setFont(fuente);
    l->setWordWrap(true);
    l->setAlignment((centrada ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    return l;
}

QPushButton* CrearBoton(QWidget* padre, const QString& texto, int x, int y, int ancho, int alto)
{
    auto* b = new QPushButton(texto, padre);
    b->setGeometry(RectTwips(x, y, ancho, alto));
    b->setFont(FuenteDefecto());
    return b;
}

QFrame* CrearRectangulo(QWidget* padre, int x, int y, int ancho, int alto)
{
    auto* f = new QFrame(padre);
    f->setFrameShape(QFrame::Box);
    f->setGeometry(RectTwips(x, y, ancho, alto));
    f->lower();
    return f;
}

CajaImagen* CrearCajaImagen(QWidget* padre, int x, int y, int ancho, int alto)
{
    auto* c = new CajaImagen(padre);
    c->setGeometry(RectTwips(x, y, ancho, alto));
    return c;
}

void CajaTexto::SetText(const QString& texto)
{
    texto_ = texto;
    QString visible = texto;
    visible.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (visible.endsWith(u'\n'))
        visible.chop(1);
    setPlainText(visible);
}

CajaTexto* CrearCajaTexto(QWidget* padre, int x, int y, int ancho, int alto, const QFont& fuente,
                          bool barraHorizontal, bool barraVertical)
{
    auto* t = new CajaTexto(padre);
    t->setGeometry(RectTwips(x, y, ancho, alto));
    t->setFont(fuente);
    t->setLineWrapMode(barraHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    t->setHorizontalScrollBarPolicy(barraHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(barraVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return t;
}

namespace {
// The blank around the text, as a text box leaves it.
constexpr int kMargen = 4;

// What a screen reader sees of a VistaTexto: a read-only, multi-line text box
// whose text is the lines in sight (the view lays out no others), with the
// line count of the whole text in its description.
class AccesibleVistaTexto : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccesibleVistaTexto(VistaTexto* vista) : QAccessibleWidget(vista, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.focusable = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Vista()->TextoVisible();
        if (t == QAccessible::Description) {
            const qsizetype n = Vista()->Lineas();
            if (n == 0)
                return QStringLiteral("Sin texto");
            const qsizetype primera = Vista()->PrimeraVisible();
            const qsizetype ultima = qMin<qsizetype>(n, primera + Vista()->LineasEnVista());
            return QStringLiteral("%1 líneas; a la vista, de la %2 a la %3").arg(n).arg(primera + 1).arg(ultima);
        }
        return QAccessibleWidget::text(t);
    }

    // The text interface, on the lines in sight; nothing can be selected.
    void selection(int, int* inicio, int* fin) const override { *inicio = *fin = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int inicio, int fin) const override
    {
        const QString t = Vista()->TextoVisible();
        inicio = qBound(0, inicio, static_cast<int>(t.size()));
        fin = fin < 0 ? static_cast<int>(t.size()) : qBound(inicio, fin, static_cast<int>(t.size()));
        return t.mid(inicio, fin - inicio);
    }
    int characterCount() const override { return static_cast<int>(Vista()->TextoVisible().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int desplazamiento, int* inicio, int* fin) const override
    {
        *inicio = *fin = desplazamiento;
        return {};
    }

private:
    VistaTexto* Vista() const { return static_cast<VistaTexto*>(widget()); }
};

QAccessibleInterface* FabricaAccesible(const QString&, QObject* objeto)
{
    if (auto* vista = dynamic_cast<VistaTexto*>(objeto))
        return new AccesibleVistaTexto(vista);
    return nullptr;
}

} // namespace

VistaTexto::VistaTexto(QWidget* padre) : QAbstractScrollArea(padre)
{
    static std::once_flag fabrica;
    std::call_once(fabrica, [] { QAccessible::installFactory(FabricaAccesible); });
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void VistaTexto::SetBytes(const QByteArray& utf8)
{
    bytes_ = utf8;
    inicios_.clear();
    masLarga_ = -1;
    const char* const datos = bytes_.constData();
    const qsizetype n = bytes_.size();
    qsizetype inicio = 0, mayor = -1;
    while (inicio < n) {
        // The line ends at its first CR or LF, if any.
        const auto buscar = [&](char c, qsizetype hasta) {
            const void* p = std::memchr(datos + inicio, c, static_cast<size_t>(hasta - inicio));
            return p ? static_cast<const char*>(p) - datos : hasta;
        };
        const qsizetype i = buscar('\n', buscar('\r', n));
        if (i == n)
            break;
        if (i - inicio > mayor) {
            mayor = i - inicio;
            masLarga_ = static_cast<qsizetype>(inicios_.size());
        }
        inicios_.push_back(inicio);
        inicio = datos[i] == '\r' && i + 1 < n && datos[i + 1] == '\n' ? i + 2 : i + 1;
    }
    // A text that ends with a line end has no empty line after it.
    if (inicio < n) {
        if (n - inicio > mayor)
            masLarga_ = static_cast<qsizetype>(inicios_.size());
        inicios_.push_back(inicio);
    }
    Medir();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    AvisarCambio();
}

qsizetype VistaTexto::PrimeraVisible() const
{
    return verticalScrollBar()->value();
}

int VistaTexto::LineasEnVista() const
{
    return qMax(1, (viewport()->height() - 2 * kMargen) / QFontMetrics(font()).lineSpacing());
}

QString VistaTexto::TextoVisible() const
{
    QStringList lineas;
    const qsizetype fin = qMin<qsizetype>(Lineas(), PrimeraVisible() + LineasEnVista());
    for (qsizetype i = PrimeraVisible(); i < fin; ++i)
        lineas << Linea(i);
    return lineas.join(u'\n');
}

void VistaTexto::AvisarCambio()
{
    if (!QAccessible::isActive())
        return;
    const QString ahora = TextoVisible();
    if (ahora == visibleAvisado_)
        return;
    QAccessibleTextUpdateEvent cambio(this, 0, visibleAvisado_, ahora);
    QAccessible::updateAccessibility(&cambio);
    visibleAvisado_ = ahora;
}

QString VistaTexto::Linea(qsizetype i) const
{
    const qsizetype inicio = inicios_[static_cast<size_t>(i)];
    qsizetype fin = i + 1 < Lineas() ? inicios_[static_cast<size_t>(i + 1)] : bytes_.size();
    if (fin > inicio && bytes_[fin - 1] == '\n')
        --fin;
    if (fin > inicio && bytes_[fin - 1] == '\r')
        --fin;
    return QString::fromUtf8(bytes_.constData() + inicio, fin - inicio);
}

void VistaTexto::setPlaceholderText(const QString& texto)
{
    indicacion_ = texto;
    viewport()->update();
}

// The widest line is the one of most bytes, give or take a character.
void VistaTexto::Medir()
{
    const QFontMetrics m(font());
    anchoTexto_ = masLarga_ < 0 ? 0 : m.horizontalAdvance(Linea(masLarga_)) + m.averageCharWidth();
    AjustarBarras();
}

void VistaTexto::AjustarBarras()
{
    const int alto = QFontMetrics(font()).lineSpacing();
    const int visibles = qMax(1, (viewport()->height() - 2 * kMargen) / alto);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(qMax<qsizetype>(0, Lineas() - visibles)));
    v->setPageStep(visibles);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, qMax(0, anchoTexto_ + 2 * kMargen - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(QFontMetrics(font()).averageCharWidth() * 2);
}

void VistaTexto::paintEvent(QPaintEvent*)
{
    QPainter pintor(viewport());
    const QFontMetrics m(font());
    pintor.setFont(font());
    if (bytes_.isEmpty()) {
        pintor.setPen(palette().color(QPalette::PlaceholderText));
        pintor.drawText(viewport()->rect().adjusted(kMargen, kMargen, -kMargen, -kMargen),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, indicacion_);
        return;
    }
    pintor.setPen(palette().color(QPalette::Text));
    const int x = kMargen - horizontalScrollBar()->value();
    int y = kMargen + m.ascent();
    for (qsizetype i = verticalScrollBar()->value(); i < Lineas() && y - m.ascent() < viewport()->height(); ++i) {
        pintor.drawText(x, y, Linea(i));
        y += m.lineSpacing();
    }
}

void VistaTexto::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    AjustarBarras();
}

void VistaTexto::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        Medir();
}

void VistaTexto::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Home)
        verticalScrollBar()->triggerAction(QScrollBar::SliderToMinimum);
    else if (e->key() == Qt::Key_End)
        verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum);
    else
        QAbstractScrollArea::keyPressEvent(e);
}

void VistaTexto::scrollContentsBy(int, int)
{
    viewport()->update();
    AvisarCambio();
}

VistaTexto* CrearVistaTexto(QWidget* padre, int x, int y, int ancho, int alto, const QFont& fuente)
{
    auto* t = new VistaTexto(padre);
    t->setGeometry(RectTwips(x, y, ancho, alto));
    t->setFont(fuente);
    return t;
}

QFont FuenteDefecto()
{
    return Fuente("MS Sans Serif", 8.25, false);
}

QFont FuenteMatriz()
{
    // The numbers of a row of eight must show whole in a box of half the
    // window: Arial's narrow twin has the same figures in less width.
    return Fuente("Liberation Sans Narrow", 8.25, true);
}

void MostrarNumeros(CajaTexto* caja, const QString& texto, const QFont& fuente)
{
    QString visible = texto;
    const QStringList lineas = visible.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    // What a line may take: the box less its frame, the document's margins and the cursor.
    const qreal margen = caja->document()->documentMargin();
    const qreal ancho = caja->contentsRect().width() - 2 * margen - caja->cursorWidth() - 1;
    QFont f = fuente;
    for (qreal puntos = fuente.pointSizeF(); puntos >= 6.0; puntos -= 0.25) {
        f.setPointSizeF(puntos);
        // Laid out as the box lays them out: hinted glyphs are wider than the
        // font's design widths.
        qreal mayor = 0;
        for (const QString& linea : lineas) {
            QTextLayout disposicion(linea, f, caja);
            disposicion.beginLayout();
            QTextLine renglon = disposicion.createLine();
            renglon.setNumColumns(linea.size());
            mayor = qMax(mayor, renglon.naturalTextWidth());
            disposicion.endLayout();
        }
        if (mayor <= ancho)
            break;
    }
    // The font first: the box keeps the widest line it has laid out until
    // its text is set again.
    caja->setFont(f);
    caja->SetText(texto);
}

void AtenuarResultados(const QList<QWidget*>& controles, const QList<QChartView*>& graficos, bool atenuar)
{
    constexpr qreal kAtenuado = 0.35;
    for (QWidget* w : controles) {
        if (atenuar) {
            auto* efecto = new QGraphicsOpacityEffect(w);
            efecto->setOpacity(kAtenuado);
            w->setGraphicsEffect(efecto);
        } else {
            w->setGraphicsEffect(nullptr);
        }
    }
    for (QChartView* g : graficos)
        g->chart()->setOpacity(atenuar ? kAtenuado : 1.0);
}
