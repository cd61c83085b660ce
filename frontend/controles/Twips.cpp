/*
 * Converts lengths between twips and pixels at the screen's logical resolution and builds the
 * windows' fonts.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

double PuntosPorPulgada()
{
    if (qGuiApp)
        if (const QScreen* pantalla = QGuiApplication::primaryScreen())
            return pantalla->logicalDotsPerInchY();
    return 96.0;
}

int TwipsAPixeles(int twips)
{
    // Rounds to the nearest pixel, so a round trip may drift: at 96 dpi 100 twips give 7 pixels,
    // and those give back 105 twips.
    return static_cast<int>(std::lround(twips * PuntosPorPulgada() / 1440.0));
}

int PixelesATwips(int pixeles)
{
    return static_cast<int>(std::lround(pixeles * 1440.0 / PuntosPorPulgada()));
}

QRect RectTwips(int izquierda, int arriba, int ancho, int alto)
{
    // Width and height are rounded apart from the position.
    return QRect(TwipsAPixeles(izquierda), TwipsAPixeles(arriba), TwipsAPixeles(ancho), TwipsAPixeles(alto));
}

QFont Fuente(const QString& nombre, double puntos, bool negrita)
{
    // Arial and MS Sans Serif are not on Linux; Liberation Sans has Arial's metrics.
    const QString familia = (nombre == "Arial" || nombre == "MS Sans Serif") ? "Liberation Sans" : nombre;
    QFont f(familia);
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}
