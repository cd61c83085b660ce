// Positions and sizes in twips (1440 per inch) and the fonts of the windows.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

// Returns the logical resolution of the screen in dots per inch (96 when there is no screen).
double PuntosPorPulgada();
// Returns the pixels of a length in twips at the screen's logical resolution.
int TwipsAPixeles(int twips);
// Returns the twips of a length in pixels.
int PixelesATwips(int pixeles);
// Returns the rectangle in pixels of a control placed in twips.
QRect RectTwips(int izquierda, int arriba, int ancho, int alto);

// Returns the font for a face of the windows' design ("Arial", "MS Sans Serif")
// at a point size: both map to the metric-compatible Liberation Sans.
QFont Fuente(const QString& nombre, double puntos, bool negrita);
