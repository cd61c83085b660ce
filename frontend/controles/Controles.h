// The controls of the windows, placed in twips: labels, buttons, frames,
// multi-line text boxes and picture boxes.
#pragma once

#include "Servicios.h"
#include <QAbstractScrollArea>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

class QChartView;

// Dims the results on screen (those of an earlier run, while a new one goes
// on), or shows them plainly again. A chart is a graphics view, which an
// effect on the widget does not reach: its chart is dimmed instead.
void AtenuarResultados(const QList<QWidget*>& controles, const QList<QChartView*>& graficos, bool atenuar);

// A picture as a box shows it: its top-left part that can be seen (all of it
// unless the reader was given a limit), or all of it shrunk to fit, and the
// size of the whole picture.
struct ImagenLeida {
    QImage vista;
    QSize tamano;
};

// A picture box: shows its picture at natural size from the top-left corner and
// takes the picture's size; a smaller box cuts the picture, never scales it.
// A box may have a hint, shown in its design place while it has no picture to
// show, and a frame, which its picture never crosses. What it holds is only
// what it shows: the picture cut as the box is cut, and nothing once the box is
// hidden (unless it is to keep its picture for when it shows again).
//
// A fitting box (SetAjustada) shows instead the whole picture shrunk to fit
// what the box may take (5000 twips each way, inside its frame), its aspect
// kept; a smaller picture keeps its natural size. The picture is shrunk once,
// as it is read (LeerImagenAjustada). A box given `alPulsar` is a button: a
// click, Enter or the space bar calls it (to show the picture whole).
class CajaImagen : public QLabel {
public:
    explicit CajaImagen(QWidget* padre);

    // Whether the box fits the whole picture rather than cutting it.
    void SetAjustada(bool ajustada) { ajustada_ = ajustada; }
    bool Ajustada() const { return ajustada_; }
    // The file the picture on show stands for (the user's, not a copy made
    // to show it); CargarFichero sets it to the file it reads.
    void SetFichero(const QString& ruta) { fichero_ = ruta; }
    QString Fichero() const { return fichero_; }
    // Called on a click, Enter or the space bar while the box shows a picture.
    void SetAlPulsar(std::function<void()> alPulsar);

    // Removes the picture.
    void Cls();
    // Loads as much of a JPEG or bitmap file as a box cut to 5000 twips shows
    // and takes the picture's size; returns true, or false after a message
    // naming the file and the cause, the box unchanged. The caller cuts it.
    bool CargarFichero(const QString& ruta, ServicioMensajes& mensajes);
    // Shows a picture already read (all of it, or the part read) and takes its size.
    void MostrarImagen(const QImage& imagen);
    void MostrarImagen(const ImagenLeida& imagen);
    bool TieneImagen() const { return !pixmap().isNull(); }
    // Keeps the picture while the box is hidden, for a box shown again with
    // the same picture (it is already cut small).
    void ConservarOculta(bool conservar) { conservarOculta_ = conservar; }

    int Height() const;  // in twips
    int Width() const;   // in twips
    void SetHeight(int twips);
    void SetWidth(int twips);
    // A dimension above 5000 twips becomes 5000: the height first, then the
    // width. Then the box is cut to the inside of its frame, if it has one,
    // and its picture to the box.
    void Recortar5000();

    // The frame drawn around the box and the heading over it (siblings):
    // Recortar5000 keeps the picture inside the frame's lines, and a screen
    // reader names the box by the heading.
    void SetMarco(const QFrame* marco, const QLabel* cabecera);
    // A one-line hint of what to do, shown in the box's place (as the box
    // stands now) while the box is hidden or empty; an empty text removes it.
    void SetIndicacion(const QString& texto);
    // The hint's label, or nullptr when the box has none.
    QLabel* Indicacion() const { return indicacion_; }

protected:
    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ActualizarIndicacion();

    const QFrame* marco_ = nullptr;
    QLabel* indicacion_ = nullptr;
    bool conservarOculta_ = false;
    bool ajustada_ = false;
    QString fichero_;
    std::function<void()> alPulsar_;
};

// A multi-line read-only text box. Text() is exactly what SetText() was given
// (lines ended by CR LF); the box shows one line per line.
class CajaTexto : public QPlainTextEdit {
public:
    explicit CajaTexto(QWidget* padre) : QPlainTextEdit(padre) { setReadOnly(true); }
    void SetText(const QString& texto);
    QString Text() const { return texto_; }

private:
    QString texto_;
};

// The most of a picture that a box cut to 5000 twips shows: 5000 twips each way.
QSize TamanoRecorte();
// A read-only view of a text too large for a text box (the mark of a
// 16-megapixel picture is 50 MB in 250 000 lines, which a text box takes
// seconds and hundreds of megabytes to lay out): it keeps the text's bytes as
// they came and where each line begins, and lays out only the lines in sight.
// A line ends at CR LF, CR or LF, as in a text box. It scrolls both ways, with
// the scroll bars, the wheel and the keys (arrows, Page Up/Down, Home, End).
// A screen reader reads it as a read-only text box: its text is the lines in
// sight (a change of them is told), its description gives the line count.
class VistaTexto : public QAbstractScrollArea {
public:
    explicit VistaTexto(QWidget* padre);
    // Shows a text given in UTF-8, keeping the bytes themselves (no copy).
    void SetBytes(const QByteArray& utf8);
    void SetText(const QString& texto) { SetBytes(texto.toUtf8()); }
    // What was given, CR LF kept.
    QString Text() const { return QString::fromUtf8(bytes_); }
    qsizetype Lineas() const { return static_cast<qsizetype>(inicios_.size()); }
    // A text shown in grey while there is no text.
    void setPlaceholderText(const QString& texto);
    // The first line in sight (from 0), how many lines fit, and their text
    // joined by LF: what a screen reader is given.
    qsizetype PrimeraVisible() const;
    int LineasEnVista() const;
    QString TextoVisible() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QString Linea(qsizetype i) const;
    void Medir();
    void AjustarBarras();
    // Tells a screen reader that the lines in sight have changed.
    void AvisarCambio();

    QByteArray bytes_;
    std::vector<qsizetype> inicios_;  // where each line begins
    qsizetype masLarga_ = -1;          // the line of most bytes
    int anchoTexto_ = 0;               // in pixels, at the current font
    QString indicacion_;
    QString visibleAvisado_;           // the lines in sight a screen reader was last told of
};

// Returns the picture of a JPEG or bitmap file, or nothing after a message
// naming the file and the cause in Spanish. With a limit only the top-left
// part of that size is read (decoded up to its last row, a bitmap's other
// rows not even read), which is all that a box cut to it shows. A picture the
// decoder reads in spite of damage (a JPEG cut short, say) is returned after
// a message saying that it is damaged, with the decoder's own words.
std::optional<ImagenLeida> LeerImagen(const QString& ruta, ServicioMensajes& mensajes, QSize hasta = {});
// The same, the whole picture shrunk as it is read to fit `caja` (its aspect
// kept; a picture that fits keeps its size): a bitmap by the mean of its
// pixels, straight from its rows, a JPEG decoded at a fraction of its size.
std::optional<ImagenLeida> LeerImagenAjustada(const QString& ruta, ServicioMensajes& mensajes, QSize caja);
// The message of a picture read in spite of damage, with the decoder's words.
QString TextoImagenDanada(const QString& ruta, const QString& aviso);

// Each helper creates a control on padre at a place in twips (left, top, width, height).
QLabel* CrearEtiqueta(QWidget* padre, const QString& texto, int x, int y, int ancho, int alto,
                      const QFont& fuente, bool centrada = false);
QPushButton* CrearBoton(QWidget* padre, const QString& texto, int x, int y, int ancho, int alto);
QFrame* CrearRectangulo(QWidget* padre, int x, int y, int ancho, int alto);
CajaImagen* CrearCajaImagen(QWidget* padre, int x, int y, int ancho, int alto);
// A multi-line read-only box, with or without each scroll bar.
CajaTexto* CrearCajaTexto(QWidget* padre, int x, int y, int ancho, int alto, const QFont& fuente,
                               bool barraHorizontal, bool barraVertical);
VistaTexto* CrearVistaTexto(QWidget* padre, int x, int y, int ancho, int alto, const QFont& fuente);
// The default face of buttons and boxes: MS Sans Serif 8.25 pt.
QFont FuenteDefecto();

// The face of the boxes of numbers in the step viewers at its largest size.
QFont FuenteMatriz();
// Sets the box's text and the largest size of `fuente`, up to its own, at
// which every line of the text shows whole without scrolling sideways (not
// below 6 points: a longer line scrolls).
void MostrarNumeros(CajaTexto* caja, const QString& texto, const QFont& fuente);
