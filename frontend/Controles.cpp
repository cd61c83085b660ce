/*
 * Builds the widgets that the windows are made of, placed in twips but held by Qt in pixels. The
 * Crear functions convert the geometry through RectTwips and give each widget a parent, which
 * deletes it. A picture goes from LeerImagen to CajaImagen::MostrarImagen, which fits the box to
 * it; Recortar5000 can then limit the box. CajaTexto keeps the text it was given apart from the
 * form it displays.
 */
#include "Controles.h"

#include "Twips.h"
#include <QImageReader>
#include <QPixmap>

CajaImagen::CajaImagen(QWidget* padre) : QLabel(padre)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void CajaImagen::Cls()
{
    clear();
}

bool CajaImagen::CargarFichero(const QString& ruta, ServicioMensajes& mensajes)
{
    // The file is read before the box is touched, so a failure leaves the previous picture in
    // place.
    const std::optional<QImage> imagen = LeerImagen(ruta, mensajes);
    if (!imagen)
        return false;
    Cls();
    MostrarImagen(*imagen);
    return true;
}

void CajaImagen::MostrarImagen(const QImage& imagen)
{
    setPixmap(QPixmap::fromImage(imagen));
    resize(imagen.size());
}

int CajaImagen::Height() const { return PixelesATwips(height()); }
int CajaImagen::Width() const { return PixelesATwips(width()); }
void CajaImagen::SetHeight(int twips) { resize(width(), TwipsAPixeles(twips)); }
void CajaImagen::SetWidth(int twips) { resize(TwipsAPixeles(twips), height()); }

// Each side is limited on its own and the picture is not scaled: 6000 by 3000 twips becomes 5000
// by 3000, and the right-hand sixth is cut off because the picture is aligned to the top left.
void CajaImagen::Recortar5000()
{
    if (Height() > 5000)
        SetHeight(5000);
    if (Width() > 5000)
        SetWidth(5000);
}

std::optional<QImage> LeerImagen(const QString& ruta, ServicioMensajes& mensajes)
{
    QImageReader lector(ruta);
    // The content decides the format, so a JPEG file named .bmp is still read.
    lector.setDecideFormatFromContent(true);
    QImage imagen = lector.read();
    if (imagen.isNull()) {
        mensajes.MostrarError(
            QStringLiteral("No se puede mostrar la imagen \"%1\": %2.").arg(ruta, lector.errorString()));
        return std::nullopt;
    }
    return imagen;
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
    // Keeps the frame beneath the sibling widgets that lie within it.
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
    // CR LF must be replaced before the lone CR, or each CR LF would give two line breaks.
    visible.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Only one final line end goes: "a\r\nb\r\n" shows two lines with no empty one below, while a
    // blank last line of the text is kept.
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
    // Wrapped text never needs to scroll sideways, so a horizontal bar goes with unwrapped lines.
    t->setLineWrapMode(barraHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    t->setHorizontalScrollBarPolicy(barraHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(barraVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return t;
}

QFont FuenteDefecto()
{
    return Fuente("MS Sans Serif", 8.25, false);
}
