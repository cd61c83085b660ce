/*
 * Builds the about window: a framed panel of labels, three small pictures and a "Salir" button.
 * The pictures are drawn in memory by the functions below, so the window needs no image files. The
 * constructor only places the controls; AlCargar, which the registry runs once the window is
 * registered as loaded, then turns off Abrir and Cerrar and unloads the windows of the other work
 * steps.
 */
#include "FormSalida.h"

#include "Controles.h"
#include "Espera.h"
#include "Twips.h"
#include <QCoreApplication>
#include <QPainter>
#include <QRandomGenerator>

namespace {

constexpr int kLado = 64;

// The three pictures show the ideas of the workbench: the 8x8 blocks, the
// zigzag of mid frequencies and a pseudo-random mark.
QImage Bloques()
{
    // A line every 8 pixels cuts the 64-pixel side into 8 cells.
    QImage im(kLado, kLado, QImage::Format_RGB32);
    im.fill(Qt::white);
    QPainter p(&im);
    p.setPen(QColor(40, 70, 140));
    for (int i = 0; i <= kLado; i += 8) {
        p.drawLine(i, 0, i, kLado);
        p.drawLine(0, i, kLado, i);
    }
    return im;
}

QImage Zigzag()
{
    QImage im(kLado, kLado, QImage::Format_RGB32);
    im.fill(Qt::white);
    QPainter p(&im);
    p.setPen(QPen(QColor(160, 40, 40), 2));
    QPolygon camino;
    // Each d is one antidiagonal of the 8x8 block (row i + column j = d, from 0 to 14). Even ones
    // run upwards and odd ones downwards, so each starts next to where the last ended: (0,0), then
    // (0,1), (1,0), then (2,0), (1,1), (0,2).
    for (int d = 0; d < 15; ++d)
        for (int k = 0; k <= d; ++k) {
            const int i = (d % 2 == 0) ? d - k : k, j = d - i;
            // From d = 8 on, the diagonal also crosses cells outside the block, which are skipped.
            // The kept ones become the centres of 8-pixel cells: row 0, column 1 gives the point
            // (12, 4).
            if (i < 8 && j < 8)
                camino << QPoint(j * 8 + 4, i * 8 + 4);
        }
    p.drawPolyline(camino);
    return im;
}

QImage Marca()
{
    QImage im(kLado, kLado, QImage::Format_RGB32);
    // The fixed seed makes the picture the same each time the window is built.
    QRandomGenerator g(1);
    for (int y = 0; y < kLado; ++y)
        for (int x = 0; x < kLado; ++x) {
            // bounded(128) gives 0 to 127, so the greys run from 96 to 223, without black or
            // white.
            const int v = 96 + static_cast<int>(g.bounded(128));
            im.setPixel(x, y, qRgb(v, v, v));
        }
    return im;
}

} // namespace

FormSalida::FormSalida(Principal& principal) : Formulario(principal, "Salida", kDisenoTwips)
{
    const QFont cabecera = Fuente("MS Sans Serif", 12, true);
    const QFont texto = Fuente("Arial", 9.75, false);
    CrearRectangulo(this, 240, 240, 6720, 4560);
    CrearEtiqueta(this, "TRABAJO REALIZADO:", 480, 360, 6240, 375, cabecera);
    CrearEtiqueta(this, "Ridaver QVE: banco de pruebas de marcas de agua invisibles en el dominio de la frecuencia",
                  480, 840, 6240, 615, texto);
    CrearEtiqueta(this, "Curso de Tratamiento Digital de Imágenes", 480, 1560, 6240, 300, texto);
    CrearEtiqueta(this, "Grupo de prácticas 1", 480, 1920, 6240, 300, texto);
    CrearEtiqueta(this, "ALUMNOS:", 480, 2520, 6240, 375, cabecera);
    CrearEtiqueta(this, "Equipo de desarrollo", 480, 3000, 6240, 300, texto);
    // Both arrays are read with the same index, so a picture and its accessible name must keep the
    // same position.
    const QImage imagenes[] = {Bloques(), Zigzag(), Marca()};
    const char* const nombres[] = {"Bloques de 8x8", "Zigzag de las frecuencias medias", "Marca pseudoaleatoria"};
    for (int i = 0; i < 3; ++i) {
        CajaImagen* c = CrearCajaImagen(this, 960 + i * 1920, 3600, 960, 960);
        c->MostrarImagen(imagenes[i]);
        c->setAccessibleName(QString::fromUtf8(nombres[i]));
    }
    LabelVersion =
        CrearEtiqueta(this, "Versión " + QCoreApplication::applicationVersion(), 240, 5318, 2400, 300, texto);
    Command1 = CrearBoton(this, "&Salir", 2760, 5160, 1575, 615);
    // Unload ends in deleteLater, so the button still exists while its own click handler finishes.
    connect(Command1, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
}

void FormSalida::AlCargar()
{
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    // Windows in the list that are not loaded are passed over; the loaded ones run their closing
    // step. Salida must stay out of it, since it is already registered and would unload itself
    // while loading.
    ventanas_.Descargar({Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                         Ventana::Desmarcar, Ventana::PasosDesmarcar});
}
