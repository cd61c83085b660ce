/*
 * Runs the analysis of a mark from three files (original image, marked image, mark file) and shows
 * its verdicts, figures, pictures and charts. Iniciar sets up the steps of a background run with a
 * folder of its own, AlTerminar hands the files of a finished run to a background reading, and
 * AlCargarResultados passes what was read to MostrarResultados. trabajo_ holds the work going on,
 * and ActualizarBotones asks it, through Ocupada, what to enable. The folder moves from the run to
 * carpetaCargando_ and then to carpetaMostrada_, where VerEntera still needs its pictures. Results
 * are replaced in MostrarResultados, so a failed or cancelled run leaves the earlier ones on
 * screen.
 */
#include "FormAnalisis.h"

#include "Controles.h"
#include "EjecucionAsincrona.h"
#include "Espera.h"
#include "FormDesmarcar.h"
#include "GraficoRobustez.h"
#include "GraficosAnalisis.h"
#include "Preferencias.h"
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include "Reemplazar.h"
#include "Twips.h"
#include <QChart>
#include <QFile>
#include "VentanaAyuda.h"
#include "Veredictos.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <climits>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// The files of a run, in its folder.
const QString kCsv = QStringLiteral("analisis.csv");
const QString kDiferencia = QStringLiteral("diferencia.bmp");
const QString kMapa = QStringLiteral("mapa.bmp");
const QString kBloques = QStringLiteral("bloques.txt");
const QString kOriginal = QStringLiteral("original.bmp");  // a JPEG 2000 original, for the eye

// What analiza and convertir read, and the mark files.
const QString kFiltroImagen = QStringLiteral("Imágenes (*.bmp;*.jpg;*.jp2;*.j2k)|*.bmp;*.jpg;*.jp2;*.j2k");
const QString kFiltroMarca = QStringLiteral("TEXTO (*.txt)|*.txt");

// The index into this array is the number of a choice wherever one is used: rutas_, the rows of
// the grid, the argument of Cargar and the list given to Elegir all keep the order original,
// marked, mark.
const QString kTitulos[3] = {QStringLiteral("Imagen original"), QStringLiteral("Imagen marcada"),
                             QStringLiteral("Fichero de la marca")};

// Goes by the suffix alone, in either case: "foto.JP2" is JPEG 2000 whatever its bytes are.
// Iniciar decides by it whether a conversion step is needed and AlTerminar which file to show as
// the original, so both have to ask the same question.
bool EsJpeg2000(const QString& ruta)
{
    const QString sufijo = QFileInfo(ruta).suffix().toLower();
    return sufijo == "jp2" || sufijo == "j2k";
}

// The text can be selected with the mouse so that figures can be copied out of the window. Labels
// with a buddy are made here too; their mnemonic works through setBuddy.
QLabel* Etiqueta(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The legend of the block map: its colours, as analiza paints them (blue,
// orange, grey and, for blocks a registered copy leaves out, reddish purple,
// which colour-blind readers tell apart).
QString LeyendaMapa()
{
    // The outer span keeps a colour and its name on one line. A line can then break only at the
    // plain space between two entries or at the explicit line break.
    const auto muestra = [](const char* color, const char* texto) {
        return QStringLiteral("<span style=\"white-space:nowrap\"><span style=\"background-color:%1\">"
                              "&nbsp;&nbsp;&nbsp;&nbsp;</span>&nbsp;%2</span>")
            .arg(QLatin1String(color), QString::fromUtf8(texto));
    };
    return muestra("#0072b2", "detectado") + "&nbsp;&nbsp; " + muestra("#e69f00", "no detectado") +
           "&nbsp;&nbsp; " + muestra("#808080", "nunca detectable") + "<br>" +
           muestra("#cc79a7", "no cubierto por la copia");
}

// The size of a picture the analysis reads, from its header: BMP and JPEG by
// Qt's reader, JPEG 2000 from the JP2 image header box or the code stream's
// SIZ segment. Invalid when it cannot be told.
QSize TamanoImagen(const QString& ruta)
{
    if (!EsJpeg2000(ruta))
        return QImageReader(ruta).size();
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // 64 KiB are read, not the whole file. A header that lies further on is not found, and the
    // size then counts as unknown.
    const QByteArray cabeza = f.read(1 << 16);
    // Reads a big-endian number, the byte order of both headers. An offset whose four bytes would
    // pass the end gives 0, which the tests below turn down, so a file cut short ends as an
    // unknown size: with 20 bytes read, 16 is the last offset that works.
    const auto u32 = [&cabeza](qsizetype i) {
        return i + 4 <= cabeza.size() ? qFromBigEndian<quint32>(cabeza.constData() + i) : 0u;
    };
    // A JP2 file: "ihdr", then the height and the width.
    if (const qsizetype ihdr = cabeza.indexOf("ihdr"); ihdr >= 0) {
        // indexOf gives the place of the four letters themselves, so the height starts 4 bytes on
        // and the width 8. Values above INT_MAX would turn negative in a QSize; they are refused
        // here and the search goes on with the code stream.
        const quint32 alto = u32(ihdr + 4), ancho = u32(ihdr + 8);
        if (ancho > 0 && alto > 0 && ancho <= INT_MAX && alto <= INT_MAX)
            return QSize(static_cast<int>(ancho), static_cast<int>(alto));
    }
    // A code stream: SOC then SIZ (marker, length, capabilities, then Xsiz,
    // Ysiz, XOsiz, YOsiz).
    if (const qsizetype siz = cabeza.indexOf("\xff\x51"); siz >= 0) {
        // Marker, length and capabilities take 2 bytes each, which puts Xsiz at 6 and the other
        // three at steps of 4. The picture is the grid less its offset: Xsiz 1000 with XOsiz 100
        // is 900 wide. The numbers are unsigned, so x > x0 has to be known before the subtraction
        // or it would wrap round.
        const quint32 x = u32(siz + 6), y = u32(siz + 10), x0 = u32(siz + 14), y0 = u32(siz + 18);
        if (x > x0 && y > y0 && x - x0 <= INT_MAX && y - y0 <= INT_MAX)
            return QSize(static_cast<int>(x - x0), static_cast<int>(y - y0));
    }
    // A default QSize is invalid, which Cargar takes as "not known" and then compares nothing.
    return {};
}

QString Medida(QSize t)
{
    return QStringLiteral("%1 x %2 píxeles").arg(t.width()).arg(t.height());
}

// What went wrong in a run, in words; the tool's own line goes below.
QString ExplicarFallo(const EjecucionAsincrona::Resultado& r)
{
    // The order of the tests matters. A tool that could not start also has a negative state, so it
    // is told apart first, by the opening words of the cause; those words must stay the same as
    // the ones the run writes. Next come a sudden stop of either tool, a failed conversion, and
    // last the states of analiza, of which 2 is a refused command line and the rest are put down
    // to the files.
    const bool analiza = QFileInfo(r.programa).fileName() == QStringLiteral("analiza");
    if (r.estado < 0 && r.causa.startsWith(QStringLiteral("no se puede iniciar")))
        return QStringLiteral("no se ha podido poner en marcha la herramienta %1 (%2)")
            .arg(QFileInfo(r.programa).fileName(), r.causa);
    if (r.estado < 0)
        return analiza ? QStringLiteral("la herramienta de análisis se ha detenido de forma inesperada")
                       : QStringLiteral("la conversión de la imagen original se ha detenido de forma inesperada");
    if (!analiza)
        return QStringLiteral("no se ha podido convertir la imagen original JPEG 2000 para mostrarla");
    if (r.estado == 2)
        return QStringLiteral("la herramienta de análisis no ha aceptado la orden que se le ha dado");
    return QStringLiteral("no se ha podido analizar la marca con estos ficheros: alguno no se puede leer, o "
                          "las imágenes o la marca no corresponden entre sí");
}

} // namespace

// A label that behaves like a button. Strong focus lets it be reached with Tab, without which
// keyPressEvent would get no keys. The placeholder colour and the word wrap are for the text that
// stands in the box while it has no picture.
ImagenAnalisis::ImagenAnalisis(const QString& nombre, QWidget* padre) : QLabel(padre)
{
    setAccessibleName(nombre);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setForegroundRole(QPalette::PlaceholderText);
    setWordWrap(true);
}

// Acts on the release, and only inside the box: pressing, dragging out and letting go does
// nothing, as with a push button. alPulsar may be unset, so it is tested before the call.
void ImagenAnalisis::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar)
        alPulsar();
}

// Keys other than Enter, Return and Space go on to QLabel; swallowing them here would keep them
// from the window around the box.
void ImagenAnalisis::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && alPulsar)
        alPulsar();
    else
        QLabel::keyPressEvent(e);
}

// The controls come first, since ActualizarBotones reaches through the pointers that
// CrearControles sets.
FormAnalisis::FormAnalisis(Principal& principal) : Formulario(principal, "Análisis de la marca", kDisenoTwips)
{
    CrearControles();
    ActualizarBotones();
}

// The callbacks of a run hold this window's pointer, so its work is stopped while the members they
// use still exist.
FormAnalisis::~FormAnalisis()
{
    Detener();
}

// Mnemonics: the menu bar has A, L and D; the choices take C, R and G.
void FormAnalisis::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 8);
    raiz->setSpacing(6);

    // The three choices and the commands.
    auto* arriba = new QHBoxLayout;
    auto* elecciones = new QGridLayout;
    elecciones->setHorizontalSpacing(6);
    elecciones->setVerticalSpacing(3);
    // Addresses of the members, so that one loop can create the three rows and still leave each
    // control in its own named member. The loop's i is at once the grid row, the title and the
    // choice handed to Cargar.
    QLineEdit** textos[3] = {&RutaOriginalTexto, &RutaMarcadaTexto, &RutaMarcaTexto};
    QPushButton** cargar[3] = {&CargarOriginal, &CargarMarcada, &CargarMarca};
    const char* botones[3] = {"&Cargar...", "Ca&rgar...", "Car&gar..."};
    for (int i = 0; i < 3; ++i) {
        auto* titulo = Etiqueta(kTitulos[i] + ":", this);
        auto* texto = new QLineEdit(this);
        texto->setReadOnly(true);
        texto->setAccessibleName(kTitulos[i]);
        texto->setPlaceholderText(i == 2 ? QStringLiteral("Cargar...: elija el fichero de la marca.")
                                         : QStringLiteral("Cargar...: elija la %1.").arg(kTitulos[i].toLower()));
        auto* boton = new QPushButton(QString::fromUtf8(botones[i]), this);
        connect(boton, &QPushButton::clicked, this, ConEspera(this, [this, i] { Cargar(i); }));
        elecciones->addWidget(titulo, i, 0);
        elecciones->addWidget(texto, i, 1);
        elecciones->addWidget(boton, i, 2);
        *textos[i] = texto;
        *cargar[i] = boton;
    }
    // The strengths: a list, or nothing for the marked file as given.
    auto* tituloFuerza = Etiqueta(QStringLiteral("&Fuerza (Alfa):"), this);
    Fuerza = new QLineEdit(this);
    Fuerza->setAccessibleName(QStringLiteral("Fuerza (Alfa)"));
    Fuerza->setPlaceholderText(QStringLiteral("Vacío: la imagen marcada tal como está; o una lista: 0.05, 0.1, 0.2, 0.4"));
    Fuerza->setToolTip(QStringLiteral("Fuerzas de 0 (sin incluir) a 1 separadas por comas: la original se marca con "
                                      "cada una y se mide cada copia marcada"));
    tituloFuerza->setBuddy(Fuerza);
    elecciones->addWidget(tituloFuerza, 3, 0);
    elecciones->addWidget(Fuerza, 3, 1);
    arriba->addLayout(elecciones, 1);
    auto* acciones = new QGridLayout;
    acciones->setHorizontalSpacing(6);
    acciones->setVerticalSpacing(3);
    Analizar = new QPushButton(QStringLiteral("A&nalizar"), this);
    Cancelar = new QPushButton(QStringLiteral("Canc&elar"), this);
    Guardar = new QPushButton(QStringLiteral("G&uardar..."), this);
    Salir = new QPushButton(QStringLiteral("&Salir"), this);
    Progreso = new QProgressBar(this);
    Progreso->setAccessibleName(QStringLiteral("Progreso"));
    Progreso->setRange(0, 1);
    Progreso->setValue(0);
    Progreso->setFormat(QString());
    Progreso->setTextVisible(true);
    // The rest of the window waits; this one button does not.
    Cancelar->setCursor(Qt::ArrowCursor);
    acciones->addWidget(Analizar, 0, 0);
    acciones->addWidget(Cancelar, 0, 1);
    acciones->addWidget(Guardar, 1, 0);
    acciones->addWidget(Salir, 1, 1);
    acciones->addWidget(Progreso, 2, 0, 1, 2);
    Ayuda = CrearBotonAyuda(this);
    acciones->addWidget(Ayuda, 0, 2);
    Ataques = new QPushButton(QStringLiteral("A&taques..."), this);
    acciones->addWidget(Ataques, 1, 2);
    // exec holds the window until the panel is closed. ActualizarBotones disables this button
    // while a run goes on, so the attacks are not changed under it.
    connect(Ataques, &QPushButton::clicked, this, [this] { PanelAtaques()->exec(); });
    connect(Ayuda, &QPushButton::clicked, this, [this] { principal_.MostrarAyuda(PaginaAyuda(kId)); });
    for (QPushButton* b : {Analizar, Cancelar, Guardar, Salir})
        b->setMinimumWidth(TwipsAPixeles(1800));
    arriba->addLayout(acciones);
    raiz->addLayout(arriba);
    // Over the results of the run before while a new one goes on; placed
    // over them when shown, it takes no room of its own.
    Anteriores = new QLabel(QStringLiteral("Resultados anteriores (se está haciendo un análisis nuevo)"), this);
    QFont negrita = Anteriores->font();
    negrita.setBold(true);
    negrita.setPointSizeF(negrita.pointSizeF() * 1.25);
    Anteriores->setFont(negrita);
    Anteriores->setAutoFillBackground(true);
    Anteriores->setFrameShape(QFrame::Box);
    Anteriores->setMargin(4);
    Anteriores->hide();
    // The commands that hold the window run under the wait cursor; "Cancelar"
    // acts at once, the run going on in the background.
    connect(Analizar, &QPushButton::clicked, this, ConEspera(this, [this] { Iniciar(); }));
    connect(Cancelar, &QPushButton::clicked, this, [this] { CancelarAnalisis(); });
    connect(Guardar, &QPushButton::clicked, this, ConEspera(this, [this] { GuardarResultados(); }));
    connect(Salir, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));

    // The verdicts and the visibility on the left, the charts on the right.
    auto* medio = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    auto* veredictos = new QHBoxLayout;
    QFont grande = Fuente("Arial", 17, true);
    // The rows give the order on screen, from left to right. Atenuar counts on the inverse box
    // being the left one and the direct box the right one when it works out the area of both.
    const struct {
        const char* titulo;
        QLabel** veredicto;
        QLabel** explicacion;
        QLabel** numeros;
    } paneles[] = {{"Inversa (la transformada del detector)", &VeredictoInversa, &ExplicacionInversa,
                    &NumerosInversa},
                   {"Directa (la transformada del marcado)", &VeredictoDirecta, &ExplicacionDirecta,
                    &NumerosDirecta}};
    for (const auto& p : paneles) {
        auto* caja = new QGroupBox(QString::fromUtf8(p.titulo), this);
        auto* capa = new QVBoxLayout(caja);
        auto* veredicto = new QLabel(caja);
        veredicto->setFont(grande);
        veredicto->setWordWrap(true);
        veredicto->setAlignment(Qt::AlignCenter);
        // Room for two lines of the large type is kept from the start, so a verdict that wraps
        // onto a second line does not push down what lies under it.
        veredicto->setMinimumHeight(QFontMetrics(grande).height() * 2 + 4);
        veredicto->setAccessibleName(QStringLiteral("Veredicto: "));
        // Why, in one line under the verdict.
        auto* explicacion = Etiqueta(QString(), caja);
        explicacion->setWordWrap(true);
        explicacion->setAlignment(Qt::AlignCenter);
        auto* numeros = Etiqueta(QString(), caja);
        numeros->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        capa->addWidget(veredicto);
        capa->addWidget(explicacion);
        capa->addWidget(numeros, 1);
        veredictos->addWidget(caja, 1);
        *p.veredicto = veredicto;
        *p.explicacion = explicacion;
        *p.numeros = numeros;
    }
    izquierda->addLayout(veredictos, 1);
    auto* visibilidad = new QGroupBox(QStringLiteral("Visibilidad (la marcada frente a la original)"), this);
    auto* rejilla = new QGridLayout(visibilidad);
    PsnrColor = Etiqueta(QString(), visibilidad);
    PsnrLuminancia = Etiqueta(QString(), visibilidad);
    Ssim = Etiqueta(QString(), visibilidad);
    DiferenciaMaxima = Etiqueta(QString(), visibilidad);
    rejilla->addWidget(PsnrColor, 0, 0);
    rejilla->addWidget(PsnrLuminancia, 0, 1);
    rejilla->addWidget(Ssim, 1, 0);
    rejilla->addWidget(DiferenciaMaxima, 1, 1);
    izquierda->addWidget(visibilidad);
    medio->addLayout(izquierda, 2);

    Graficos = new QTabWidget(this);
    GraficoJpeg = new GraficoRobustez(GraficoRobustez::Tipo::Jpeg, Graficos);
    GraficoJp2 = new GraficoRobustez(GraficoRobustez::Tipo::Jpeg2000, Graficos);
    GraficoJpeg->setAccessibleName(QStringLiteral("Gráfico JPEG"));
    GraficoJp2->setAccessibleName(QStringLiteral("Gráfico JPEG 2000"));
    Graficos->addTab(GraficoJpeg, QStringLiteral("JPEG"));
    Graficos->addTab(GraficoJp2, QStringLiteral("JPEG 2000"));
    GraficoEdicion = new GraficoEdiciones(Graficos);
    GraficoEdicion->setAccessibleName(QStringLiteral("Gráfico ediciones"));
    Graficos->addTab(GraficoEdicion, QStringLiteral("Ediciones"));
    // The strength chart and, above it, the attack whose z it shows.
    auto* paginaFuerza = new QWidget(Graficos);
    auto* capaFuerza = new QVBoxLayout(paginaFuerza);
    capaFuerza->setContentsMargins(2, 2, 2, 2);
    auto* filaAtaque = new QHBoxLayout;
    AtaqueFuerza = new QComboBox(paginaFuerza);
    AtaqueFuerza->setAccessibleName(QStringLiteral("Ataque del gráfico de fuerza"));
    AtaqueFuerza->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* tituloAtaque = Etiqueta(QStringLiteral("z tras el ata&que:"), paginaFuerza);
    tituloAtaque->setBuddy(AtaqueFuerza);
    filaAtaque->addWidget(tituloAtaque);
    filaAtaque->addWidget(AtaqueFuerza);
    filaAtaque->addStretch(1);
    capaFuerza->addLayout(filaAtaque);
    GraficoFuerzas = new GraficoFuerza(paginaFuerza);
    GraficoFuerzas->setAccessibleName(QStringLiteral("Gráfico fuerza"));
    capaFuerza->addWidget(GraficoFuerzas, 1);
    Graficos->addTab(paginaFuerza, QStringLiteral("Fuerza"));
    // More tabs than room: they scroll rather than squeeze.
    Graficos->setUsesScrollButtons(true);
    Graficos->setElideMode(Qt::ElideNone);
    // Refilling the list does not come through here, as LlenarAtaquesFuerza blocks the box's
    // signals; MostrarResultados draws the chart itself afterwards.
    connect(AtaqueFuerza, &QComboBox::currentIndexChanged, this, [this] { DibujarFuerza(); });
    // z by default; the percentage on demand, for both charts.
    auto* derecha = new QVBoxLayout;
    VerPorcentaje = new QCheckBox(QStringLiteral("Ver el &porcentaje de detección en lugar de z"), this);
    connect(VerPorcentaje, &QCheckBox::toggled, this, [this](bool porcentaje) {
        const auto vista = porcentaje ? GraficoRobustez::Vista::Porcentaje : GraficoRobustez::Vista::Z;
        GraficoJpeg->SetVista(vista);
        GraficoJp2->SetVista(vista);
    });
    derecha->addWidget(VerPorcentaje);
    derecha->addWidget(Graficos, 1);
    medio->addLayout(derecha, 3);
    raiz->addLayout(medio, 1);

    // The three pictures, at one scale.
    auto* abajo = new QHBoxLayout;
    // The three boxes get this one fixed size. TamanoImagenes later reports it to the reading of
    // the results, so the pictures arrive already scaled for the boxes and a long text or a large
    // picture cannot stretch the row.
    const QSize caja(TwipsAPixeles(4800), TwipsAPixeles(2800));
    Original = new ImagenAnalisis(QStringLiteral("Original"), this);
    Diferencia = new ImagenAnalisis(QStringLiteral("Diferencia"), this);
    Mapa = new ImagenAnalisis(QStringLiteral("Mapa de bloques"), this);
    TituloDiferencia = Etiqueta(QStringLiteral("Diferencia"), this);
    ImagenAnalisis* imagenes[3] = {Original, Diferencia, Mapa};
    QLabel* titulos[3] = {Etiqueta(QStringLiteral("Original"), this), TituloDiferencia,
                          Etiqueta(QStringLiteral("Mapa de bloques"), this)};
    auto* leyenda = new QLabel(LeyendaMapa(), this);
    leyenda->setTextFormat(Qt::RichText);
    leyenda->setAccessibleName(QStringLiteral("Leyenda del mapa de bloques"));
    // On one line, never cut: its column is at least as wide, and a window
    // narrower than that scrolls.
    leyenda->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    leyenda->setMinimumSize(leyenda->sizeHint());
    Leyenda = leyenda;
    for (int i = 0; i < 3; ++i) {
        auto* columna = new QVBoxLayout;
        columna->setSpacing(2);
        titulos[i]->setAlignment(Qt::AlignCenter);
        imagenes[i]->setFixedSize(caja);
        imagenes[i]->setText(QStringLiteral("Pulse Analizar para verla; luego, un clic la muestra entera."));
        imagenes[i]->alPulsar = ConEspera(this, [this, i] { VerEntera(i); });
        columna->addWidget(titulos[i]);
        columna->addWidget(imagenes[i], 0, Qt::AlignHCenter);
        if (i == 2) {
            // Under the map, the copy whose detection it shows.
            auto* filaCopia = new QHBoxLayout;
            CopiaMapa = new QComboBox(this);
            CopiaMapa->setAccessibleName(QStringLiteral("Copia del mapa"));
            CopiaMapa->setToolTip(QStringLiteral("El par, o la copia atacada o editada (sin registrar o registrada) "
                                                 "cuya detección muestra el mapa"));
            CopiaMapa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            CopiaMapa->setMinimumContentsLength(10);
            auto* tituloCopia = Etiqueta(QStringLiteral("Copia del &mapa:"), this);
            tituloCopia->setBuddy(CopiaMapa);
            filaCopia->addWidget(tituloCopia);
            filaCopia->addWidget(CopiaMapa, 1);
            columna->addLayout(filaCopia);
            columna->addWidget(leyenda);
            connect(CopiaMapa, &QComboBox::currentIndexChanged, this, [this] { DibujarMapa(); });
            // Added here because the row under the map is local to this branch. The list gathers
            // what Atenuar dims; the charts are not in it and are passed to AtenuarResultados on
            // their own.
            resultados_ << tituloCopia << CopiaMapa;
        }
        columna->addStretch(1);
        abajo->addLayout(columna);
    }
    raiz->addLayout(abajo);
    // What dims while a new run goes on.
    resultados_ << Original << Diferencia << Mapa << leyenda << PsnrColor->parentWidget()
                << VeredictoInversa->parentWidget() << VeredictoDirecta->parentWidget();
    for (QLabel* t : titulos)
        resultados_ << t;
}

void FormAnalisis::AlCargar()
{
    // The files to start with: the recognition window's three choices when it
    // is open, else the files of the last marking that are still there.
    if (ventanas_.SiCargada<FormDesmarcar>()) {
        // The choices are taken before Descargar below unloads the recognition window; afterwards
        // SiCargada would no longer find it, and the files of the last marking would be used
        // instead.
        Elegir({estado_.rutaOriginal, estado_.rutaMarcada, estado_.rutaMarca});
    } else {
        QStringList rutas;
        const auto& m = estado_.ultimoMarcado;
        // A file that is gone becomes an empty entry and is not left out, since Elegir goes by
        // position: without the marked image the list is original, empty, mark, and the mark still
        // lands in the third box.
        for (const QString& r : {m.original, m.marcada, m.marca})
            rutas << (QFileInfo::exists(r) ? r : QString());
        Elegir(rutas);
    }
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    principal_.SetCaption("Ridaver QVE");
    ventanas_.Descargar({Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                         Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida});
}

void FormAnalisis::AlDescargar()
{
    // Nothing of this window's runs outlives it: the tool, its folder, the results.
    Detener();
    // Destroying the QTemporaryDir deletes the folder with the full-size pictures. It comes after
    // Detener, so no run or reading is left at work by then.
    carpetaMostrada_.reset();
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    principal_.HabilitarAplicaciones();
    Hide();
}

// The final stop, for a window that goes away. CancelarAnalisis is the other way out: it returns
// at once and leaves the window in use while the tool ends.
void FormAnalisis::Detener()
{
    // Cancelled runs whose tools have not ended yet go too, and wait for them.
    trabajo_.Detener();
    // Second, because a reading under way takes its files from this folder.
    carpetaCargando_.reset();
}

bool FormAnalisis::Ocupada() const
{
    return trabajo_.Ocupado();
}

QSize FormAnalisis::TamanoImagenes() const
{
    return Original->size();
}

// The one place where the paths and the boxes that show them change, so they cannot drift apart.
// It sets all three each time; a list that is too short leaves the remaining choices empty,
// because value() returns an empty string past the end.
void FormAnalisis::Elegir(const QStringList& rutas)
{
    QLineEdit* textos[3] = {RutaOriginalTexto, RutaMarcadaTexto, RutaMarcaTexto};
    for (int i = 0; i < 3; ++i) {
        rutas_[i] = rutas.value(i);
        textos[i]->setText(rutas_[i]);
        // setText leaves the cursor at the end, which would show the tail of a long path; this
        // brings its start into view, and the tooltip has it whole.
        textos[i]->setCursorPosition(0);
        textos[i]->setToolTip(rutas_[i]);
    }
    ActualizarBotones();
}

void FormAnalisis::Cargar(int eleccion)
{
    DialogoComun& dialogo = estado_.CommonDialog1;
    // The dialog is shared with the other windows, and its FileName is their current input file.
    // It is put back when the user cancels or the choice is turned down, so a failed choice here
    // changes nothing for them.
    const QString anterior = dialogo.FileName;
    // A cancel keeps the dialog's last file, which is no choice of this box.
    dialogo.FileName.clear();
    dialogo.Filter = eleccion == 2 ? kFiltroMarca : kFiltroImagen;
    dialogo.ShowOpen();
    const QString elegido = dialogo.FileName;
    if (elegido.isEmpty()) {
        dialogo.FileName = anterior;
        return;
    }
    // analiza compares the two pictures block by block: they must be of one
    // size, which is best said as soon as the second one is chosen.
    if (eleccion < 2) {
        // The other picture of the pair: 1 - 0 is the marked one and 1 - 1 the original. The mark
        // file, choice 2, never gets here.
        const QString& otra = rutas_[1 - eleccion];
        const QSize tamano = TamanoImagen(elegido);
        const QSize otro = otra.isEmpty() ? QSize() : TamanoImagen(otra);
        // Only two known sizes can clash. If either picture is not chosen yet or its header cannot
        // be read, the choice is accepted and the check is left to analiza. With an original of
        // 1024 x 768, a marked image of 1000 x 768 is refused and the earlier choice stays.
        if (tamano.isValid() && otro.isValid() && tamano != otro) {
            const QString original = eleccion == 0 ? elegido : otra;
            const QString marcada = eleccion == 0 ? otra : elegido;
            estado_.entorno.mensajes->MostrarError(
                QStringLiteral("La imagen original \"%1\" mide %2 y la marcada \"%3\" mide %4: para analizar la "
                               "marca las dos deben medir lo mismo.")
                    .arg(original, Medida(eleccion == 0 ? tamano : otro), marcada,
                         Medida(eleccion == 0 ? otro : tamano)));
            dialogo.FileName = anterior;
            return;
        }
    }
    QStringList rutas = {rutas_[0], rutas_[1], rutas_[2]};
    rutas[eleccion] = elegido;
    Elegir(rutas);
}

// Works everything out anew from the three paths, Ocupada and the bytes of the CSV, so it has to
// be called after any of them changes. Analizar needs an idle window and three files, Cancelar a
// busy one, and Guardar an idle one with results.
void FormAnalisis::ActualizarBotones()
{
    const bool ocupada = Ocupada();
    const bool elegidas = !rutas_[0].isEmpty() && !rutas_[1].isEmpty() && !rutas_[2].isEmpty();
    for (QPushButton* b : {CargarOriginal, CargarMarcada, CargarMarca, Ataques})
        b->setEnabled(!ocupada);
    Fuerza->setReadOnly(ocupada);
    // Enabled before the focus is given to it, since a disabled button cannot take it. Cancelar in
    // turn is disabled only after the focus has left it; otherwise Qt would pass the focus on to
    // the next control in line.
    Analizar->setEnabled(!ocupada && elegidas);
    // The keyboard goes back from "Cancelar" to where the run started.
    if (!ocupada && Cancelar->hasFocus())
        Analizar->setFocus(Qt::OtherFocusReason);
    Cancelar->setEnabled(ocupada);
    Guardar->setEnabled(!ocupada && !bytesCsv_.isEmpty());
}

void FormAnalisis::Iniciar()
{
    if (Ocupada())
        return;
    const Entorno& e = estado_.entorno;
    // Two kinds of "nothing" come back: no value means that the text could not be taken as a list
    // of strengths and stops the run with a message, while an empty string means that no strengths
    // were asked for and leaves out --alfa.
    const std::optional<QString> alfas = Alfas();
    if (!alfas) {
        e.mensajes->MostrarError(ErrorFuerzas(Fuerza->text()));
        return;
    }
    // The run makes its folder when it is created, and the paths of the steps need that folder's
    // name. Whether it could be made shows only at Iniciar below, which then returns false.
    auto* ejecucion = new EjecucionAsincrona(RutaAuxiliar(e, "analisis-XXXXXX"), this);
    const QString carpeta = ejecucion->Carpeta();
    QList<EjecucionAsincrona::Paso> pasos;
    // Qt reads JPEG and bitmaps; a JPEG 2000 original is shown from a bitmap
    // that convertir makes of it.
    if (EsJpeg2000(rutas_[0]))
        pasos << EjecucionAsincrona::Paso{RutaInstalada(e, "convertir"),
                                          {"-i", rutas_[0], "-o", carpeta + "/" + kOriginal}};
    // "--" ends the options: no file name is taken for one.
    QStringList argumentos = {"--csv", carpeta + "/" + kCsv, "--diferencia", carpeta + "/" + kDiferencia,
                              "--mapa", carpeta + "/" + kMapa, "--bloques", carpeta + "/" + kBloques, "--progreso"};
    argumentos << OpcionesAtaques();
    if (!alfas->isEmpty())
        argumentos << "--alfa=" + *alfas;
    // analiza tells the three files apart by position: original, marked, mark. The original goes
    // in as it was chosen; the bitmap made by convertir is only for showing.
    argumentos << "--" << rutas_[0] << rutas_[1] << rutas_[2];
    pasos << EjecucionAsincrona::Paso{RutaInstalada(e, "analiza"), argumentos};
    ejecucion->alProgresar = [this](int k, int n) { AlProgresar(k, n); };
    // Settled before the run starts, because step 0 is the conversion only when there are two
    // steps. AlEmpezarPaso receives just the number of the step and could not tell otherwise.
    const bool conversion = pasos.size() > 1;
    ejecucion->alEmpezarPaso = [this, conversion](int paso) { AlEmpezarPaso(paso, conversion); };
    ejecucion->alTerminar = [this](const EjecucionAsincrona::Resultado& r) { AlTerminar(r); };

    // The window waits, all but "Cancelar"; a tool that cannot even start
    // puts it back at once.
    trabajo_.ejecucion = ejecucion;
    // What the bar says now is kept for Terminar, which puts it back if the run fails. It must be
    // read before Etapa below writes over it.
    progresoMaximo_ = Progreso->maximum();
    progresoValor_ = Progreso->value();
    progresoFormato_ = Progreso->format();
    Etapa(QStringLiteral("Preparando el análisis..."));
    setCursor(Qt::WaitCursor);
    Atenuar(true);
    // Comes after trabajo_.ejecucion is set, since Ocupada looks there. It also enables Cancelar,
    // which could not take the focus on the next line while disabled.
    ActualizarBotones();
    Cancelar->setFocus(Qt::OtherFocusReason);
    // On failure the text of the error is copied before the run that owns it is deleted. trabajo_
    // is emptied before Terminar, or ActualizarBotones would still find the window busy. A plain
    // delete will do, as this is not one of the run's own callbacks, unlike AlTerminar.
    if (!ejecucion->Iniciar(pasos)) {
        const QString causa = ejecucion->Error();
        trabajo_.ejecucion = nullptr;
        delete ejecucion;
        Terminar();
        e.mensajes->MostrarError(
            QStringLiteral("No se puede crear la carpeta del análisis en \"%1\": %2.").arg(CarpetaAuxiliar(e), causa));
    }
}

// The stage is named from the start: analiza says nothing until its first
// copy is analysed (some 18 seconds for a 4096 x 4096 pair).
void FormAnalisis::AlEmpezarPaso(int paso, bool conversion)
{
    // With a conversion, step 0 is the conversion and step 1 the analysis; without one, step 0 is
    // already the analysis.
    Etapa(conversion && paso == 0 ? QStringLiteral("Convirtiendo la imagen original JPEG 2000...")
                                  : QStringLiteral("Leyendo las imágenes y analizando el par..."));
}

// A stage without a count: its name on an empty bar (a busy bar shows no text).
void FormAnalisis::Etapa(const QString& nombre)
{
    Progreso->setRange(0, 1);
    Progreso->setValue(0);
    Progreso->setFormat(nombre);
}

// A total of zero or less is ignored: the range 0 to 0 would turn the bar into a busy one, which
// shows no text. k is held between 0 and n. While k is below n the bar fills in %v and %m itself,
// as in "3 de 12"; at 12 of 12 the copies are done and the text changes to the writing of the
// files.
void FormAnalisis::AlProgresar(int k, int n)
{
    if (n <= 0)
        return;
    Progreso->setRange(0, n);
    Progreso->setValue(qBound(0, k, n));
    Progreso->setFormat(k < n ? QStringLiteral("Comprimiendo y analizando las copias: %v de %m")
                              : QStringLiteral("Escribiendo la tabla y las imágenes..."));
}

void FormAnalisis::Atenuar(bool atenuar)
{
    // Only results there are dim: an empty window has nothing to call earlier.
    atenuar = atenuar && !bytesCsv_.isEmpty();
    // Atenuar(false) comes through here as well and undoes the dimming, so each call with true has
    // to be followed by one with false; Terminar does that for every way a run can end.
    AtenuarResultados(resultados_, {GraficoJpeg, GraficoJp2, GraficoEdicion, GraficoFuerzas}, atenuar);
    if (atenuar) {
        // Centred under the two verdicts' figures, in the room their boxes
        // keep empty: it hides no caption, tab or figure.
        Anteriores->adjustSize();
        const QWidget* izquierda = VeredictoInversa->parentWidget();
        const QWidget* derecha = VeredictoDirecta->parentWidget();
        const QPoint arriba = izquierda->mapTo(this, QPoint(0, 0));
        const QPoint abajo = derecha->mapTo(this, QPoint(derecha->width(), derecha->height()));
        // From the top left corner of the left box to the bottom right corner of the right one,
        // both in the window's coordinates. With the bottom at 400 and a label 30 high, the
        // label's top goes to 362. adjustSize comes first because the label's own width and height
        // are used here.
        const QRect veredictos(arriba, abajo);
        Anteriores->move(veredictos.center().x() - Anteriores->width() / 2,
                         veredictos.bottom() - Anteriores->height() - 8);
        // The label was created before the two boxes and therefore lies beneath them in the
        // stacking order until it is raised.
        Anteriores->raise();
    }
    Anteriores->setVisible(atenuar);
}

void FormAnalisis::AlTerminar(const EjecucionAsincrona::Resultado& r)
{
    // The run is taken out of trabajo_ at once, so that on failure Terminar finds the window idle
    // and enables the commands again.
    EjecucionAsincrona* ejecucion = std::exchange(trabajo_.ejecucion, nullptr);
    if (!r.correcto) {
        // Its tool has ended: the run's folder goes now, the run itself later
        // (this is its own call).
        ejecucion->TomarCarpeta().reset();
        ejecucion->deleteLater();
        Terminar();
        QString mensaje = QStringLiteral("El análisis de la marca ha fallado: %1.").arg(ExplicarFallo(r));
        if (!r.linea.isEmpty())
            mensaje += QStringLiteral("\n\nMensaje de la herramienta:\n") + r.linea;
        estado_.entorno.mensajes->MostrarError(mensaje);
        return;
    }
    // The pictures are read and scaled away from the window, which stays free.
    carpetaCargando_ = ejecucion->TomarCarpeta();
    // The folder was taken from the run on the line before, so it outlives the run. The deletion
    // is put off because this function is called from within the run.
    ejecucion->deleteLater();
    const QString carpeta = carpetaCargando_->path();
    const FicherosAnalisis ficheros{carpeta + "/" + kCsv, carpeta + "/" + kDiferencia, carpeta + "/" + kMapa,
                                    EsJpeg2000(rutas_[0]) ? carpeta + "/" + kOriginal : rutas_[0],
                                    carpeta + "/" + kBloques};
    // Asked for here and handed over as a value: the reading works in the background, where
    // widgets must not be touched. The lambda likewise holds its own copies of the paths and of
    // the tool's output. The buttons are left as Iniciar set them, so Cancelar can still be used
    // while the results are read.
    const QSize caja = TamanoImagenes();
    const QByteArray resumen = r.salida;
    Etapa(QStringLiteral("Leyendo los resultados..."));
    trabajo_.Leer(
        this,
        [ficheros, resumen, caja] {
            // The pair carries either the results in first or, when that is empty, the reason in
            // second. AlCargarResultados picks it up with TomarCarga.
            Carga c;
            c.first = LeerResultadosAnalisis(ficheros, resumen, caja, &c.second);
            return c;
        },
        [this, ficheros] { AlCargarResultados(ficheros.original); });
}

void FormAnalisis::AlCargarResultados(const QString& original)
{
    const Carga c = trabajo_.TomarCarga();
    // Held by a local from here on: if the reading failed, the folder is deleted on return, and
    // carpetaMostrada_ still holds the folder of the results on screen.
    std::unique_ptr<QTemporaryDir> carpeta = std::move(carpetaCargando_);
    if (!c.first) {
        Terminar();
        estado_.entorno.mensajes->MostrarError(QStringLiteral("El análisis de la marca ha fallado: %1.").arg(c.second));
        return;
    }
    MostrarResultados(*c.first);
    // The move deletes the folder of the earlier results, whose pictures have just been replaced.
    // From here on VerEntera opens the new files.
    carpetaMostrada_ = std::move(carpeta);
    originalMostrado_ = original;
    // Terminar puts back what the bar said before the run, so the closing text has to be set after
    // it.
    Terminar();
    Progreso->setRange(0, 1);
    Progreso->setValue(1);
    Progreso->setFormat(QStringLiteral("Análisis terminado"));
}

// The common end of a run, whether it went well, failed or was cancelled. trabajo_ must be idle
// before the call, because ActualizarBotones asks it; the order of the steps in each caller
// follows from that.
void FormAnalisis::Terminar()
{
    Progreso->setRange(0, progresoMaximo_);
    Progreso->setValue(progresoValor_);
    Progreso->setFormat(progresoFormato_);
    unsetCursor();
    Atenuar(false);
    ActualizarBotones();
}

void FormAnalisis::CancelarAnalisis()
{
    // The run ends its tool and goes, with its folder, once the tool has ended.
    trabajo_.Cancelar();
    carpetaCargando_.reset();
    Terminar();
    // The results on screen, if any, are those of the run before.
    Progreso->setRange(0, 1);
    // Written after Terminar, which has just restored the text from before the run, such as the
    // one of an analysis that had finished.
    Progreso->setValue(0);
    Progreso->setFormat(QStringLiteral("Cancelado"));
}

// A null fila means that the table has no row for this transform: verdict and explanation are
// emptied and the figures say that it was not analysed. The accessible name and description are
// renewed together with the text, so a screen reader does not announce an earlier verdict.
void FormAnalisis::MostrarVeredicto(QLabel* veredicto, QLabel* explicacion, QLabel* numeros,
                                    const FilaAnalisis* fila)
{
    const QString texto = fila ? TituloVeredicto(fila->veredicto) : QString();
    veredicto->setText(texto);
    veredicto->setAccessibleName(QStringLiteral("Veredicto: ") + texto);
    explicacion->setText(fila ? ExplicacionVeredicto(*fila) : QString());
    veredicto->setAccessibleDescription(explicacion->text());
    // Starts from the window's own palette each time. Without a row, the colour of the verdict
    // shown before is dropped in this way.
    QPalette paleta = palette();
    if (fila)
        paleta.setColor(QPalette::WindowText, ColorVeredicto(fila->veredicto));
    veredicto->setPalette(paleta);
    if (!fila) {
        numeros->setText(QStringLiteral("(no se ha analizado)"));
        return;
    }
    numeros->setText(QStringLiteral("Porcentaje de detección: %1 %\n(%2 de %3 bloques)\n"
                                    "Marcas nunca insertadas: media %4 %,\ndesviación %5\nz = %6")
                         .arg(TextoNumero(fila->porcentaje, 2))
                         .arg(fila->detectados)
                         .arg(fila->bloques)
                         .arg(TextoNumero(fila->nuloMedia, 2), TextoNumero(fila->nuloDesv, 2),
                              TextoNumero(fila->z, 2)));
}

void FormAnalisis::MostrarResultados(const ResultadosAnalisis& r)
{
    // A non-empty CSV is also the sign that there are results: Guardar is enabled by it and
    // Atenuar dims only when it is there.
    bytesCsv_ = r.csv;
    factor_ = r.factor;
    const FilaAnalisis* inversa = r.tabla.Par("inversa");
    const FilaAnalisis* directa = r.tabla.Par("directa");
    MostrarVeredicto(VeredictoInversa, ExplicacionInversa, NumerosInversa, inversa);
    MostrarVeredicto(VeredictoDirecta, ExplicacionDirecta, NumerosDirecta, directa);
    // The visibility figures come from the inverse row if there is one, else from the direct row.
    // The table must hold at least one of the two, since directa is dereferenced without a further
    // test. The pointers lead into r.tabla and are used only within this call.
    const FilaAnalisis& par = inversa ? *inversa : *directa;
    PsnrColor->setText(QStringLiteral("PSNR en color: %1 dB").arg(TextoNumero(par.psnr, 2)));
    PsnrLuminancia->setText(QStringLiteral("PSNR de la luminancia: %1 dB").arg(TextoNumero(par.psnrY, 2)));
    Ssim->setText(QStringLiteral("SSIM de la luminancia: %1").arg(TextoNumero(par.ssimY, 4)));
    DiferenciaMaxima->setText(QStringLiteral("Diferencia máxima: %1").arg(par.maxDif));

    const struct {
        ImagenAnalisis* caja;
        const QImage& imagen;
    } imagenes[] = {{Original, r.original}, {Diferencia, r.diferencia}, {Mapa, r.mapa}};
    for (const auto& i : imagenes) {
        if (i.imagen.isNull()) {
            i.caja->setPixmap({});
            i.caja->setText(r.causaOriginal);
        } else {
            i.caja->setPixmap(QPixmap::fromImage(i.imagen));
        }
    }
    mapaPar_ = r.mapa;
    tamanoMapa_ = r.tamano;
    bloques_ = r.bloques;
    // Over a picture the original could not give, the copies' blocks go on mid grey.
    fondoMapa_ = r.original;
    // The blocks of a copy are drawn over this background, so it must have the size of the pair's
    // map. A null original measures 0 x 0 and is replaced by the grey as well.
    if (fondoMapa_.size() != r.mapa.size()) {
        fondoMapa_ = QImage(r.mapa.size(), QImage::Format_RGB32);
        fondoMapa_.fill(qRgb(128, 128, 128));
    }
    // The members set above come first, because the list is built from bloques_ and the drawing
    // uses mapaPar_, fondoMapa_ and tamanoMapa_. The list is filled with its signals blocked,
    // hence the separate call that draws.
    LlenarCopiasMapa();
    DibujarMapa();
    TituloDiferencia->setText(r.factor > 0 ? QStringLiteral("Diferencia (amplificada %1 veces)")
                                                 .arg(TextoNumero(r.factor, 2))
                                           : QStringLiteral("Diferencia (amplificada)"));
    GraficoJpeg->Mostrar(r.tabla);
    GraficoJp2->Mostrar(r.tabla);
    GraficoEdicion->Mostrar(r.tabla);
    // The copy is stored before the next two calls, which read tabla_ and not r.
    tabla_ = r.tabla;
    LlenarAtaquesFuerza();
    DibujarFuerza();
    ActualizarBotones();
}

void FormAnalisis::LlenarAtaquesFuerza()
{
    // The choice is remembered by its key, not by its position, since a new table may hold other
    // attacks or have them in another order.
    const QString antes = AtaqueFuerza->currentData().toString();
    QStringList claves;
    const QSignalBlocker bloqueo(AtaqueFuerza);
    AtaqueFuerza->clear();
    // Every copy of the table once; the registered ones only for the edits
    // (a compression is registered as it is).
    for (const FilaAnalisis& f : std::as_const(tabla_.filas)) {
        if (f.registro == "registrada" && !f.Edicion())
            continue;
        // The key joins attack, parameter and registration, as in "jpeg|50|sin_registro";
        // DibujarFuerza splits it again. Rows that differ only in other columns share a key, and
        // the first of them makes the entry.
        const QString clave = f.ataque + '|' + f.parametro + '|' + f.registro;
        if (claves.contains(clave))
            continue;
        claves << clave;
        AtaqueFuerza->addItem(TextoAtaque(f) + (f.registro == "registrada" ? QStringLiteral(", registrada")
                                                                            : QString()),
                              clave);
    }
    // Tries the earlier choice, then JPEG at 50, then the first entry. findData gives -1 for a key
    // that is not there, and max turns it into 0. In an empty list nothing becomes current, a case
    // DibujarFuerza covers with its default.
    int i = AtaqueFuerza->findData(antes);
    if (i < 0)
        i = AtaqueFuerza->findData(QStringLiteral("jpeg|50|sin_registro"));
    AtaqueFuerza->setCurrentIndex(std::max(i, 0));
}

void FormAnalisis::LlenarCopiasMapa()
{
    const QString antes = CopiaMapa->currentData().toString();
    const QSignalBlocker bloqueo(CopiaMapa);
    CopiaMapa->clear();
    CopiaMapa->addItem(QStringLiteral("El par (la marcada tal como está)"), QString());
    if (bloques_) {
        // Every line but the first, which is the pair's own map.
        for (qsizetype i = 1; i < bloques_->copias.size(); ++i) {
            const BloquesAnalisis::Copia& c = bloques_->copias[i];
            FilaAnalisis f;
            f.ataque = c.ataque;
            f.parametro = c.parametro;
            QString nombre = TextoAtaque(f);
            // The name shows a decimal comma, so "0.05" reads "0,05". The replacement is made on a
            // copy because the key below keeps the alfa as it came.
            if (!c.alfa.isEmpty())
                nombre += QStringLiteral(", alfa %1").arg(QString(c.alfa).replace(u'.', u','));
            nombre += c.registro == QLatin1String("registrada") ? QStringLiteral(", registrada")
                                                                : QStringLiteral(", sin registrar");
            CopiaMapa->addItem(nombre, QStringLiteral("%1|%2|%3|%4").arg(c.ataque, c.parametro, c.registro, c.alfa));
            // Each entry carries two values: the key, by which the choice is found again after a
            // new run, and here its index in bloques_->copias. The first entry has no index and
            // reads as 0, which stands for the pair.
            CopiaMapa->setItemData(CopiaMapa->count() - 1, static_cast<int>(i), Qt::UserRole + 1);
        }
    }
    CopiaMapa->setCurrentIndex(std::max(0, CopiaMapa->findData(antes)));
}

void FormAnalisis::DibujarMapa()
{
    if (mapaPar_.isNull())
        return;
    const int linea = CopiaMapa->currentData(Qt::UserRole + 1).toInt();
    // Only 1 to size - 1 name a copy: with five lines these are 1 to 4. Anything else, 0 for the
    // pair included, shows the map that came with the results.
    if (!bloques_ || linea <= 0 || linea >= bloques_->copias.size()) {
        Mapa->setPixmap(QPixmap::fromImage(mapaPar_));
        return;
    }
    Mapa->setPixmap(QPixmap::fromImage(DibujarMapaCopia(fondoMapa_, tamanoMapa_, *bloques_, linea)));
}

void FormAnalisis::DibujarFuerza()
{
    // Splitting an empty text gives one part, not three, so with nothing chosen the chart falls
    // back to JPEG at 50 without registration.
    const QStringList clave = AtaqueFuerza->currentData().toString().split('|');
    if (clave.size() == 3)
        GraficoFuerzas->Mostrar(tabla_, clave[0], clave[1], clave[2]);
    else
        GraficoFuerzas->Mostrar(tabla_, QStringLiteral("jpeg"), QStringLiteral("50"), QStringLiteral("sin_registro"));
}

const QList<FormAnalisis::FamiliaAtaque> FormAnalisis::kFamilias(std::begin(kFamiliasAtaque),
                                                                 std::end(kFamiliasAtaque));

QStringList FormAnalisis::OpcionesAtaques() const
{
    // The leading :: is needed because the member of the same name hides the free function. The
    // name passed is the one PanelAtaques gives its panel, which ties the options of the run to
    // what is chosen there.
    return ::OpcionesAtaques(QStringLiteral("analisis"));
}

std::optional<QString> FormAnalisis::Alfas() const
{
    return ListaFuerzas(Fuerza->text());
}

QDialog* FormAnalisis::PanelAtaques()
{
    // The panel is made at the first call and kept as a child of the window; later calls run
    // Recordar on it before returning it. The cast holds because panel_ is set only below, to a
    // panel of exactly that type.
    if (panel_) {
        static_cast<::PanelAtaques*>(panel_)->Recordar();
        return panel_;
    }
    auto* panel = new ::PanelAtaques(QStringLiteral("analisis"), this);
    FamiliaActiva = panel->FamiliaActiva;
    FamiliaValores = panel->FamiliaValores;
    panel_ = panel;
    return panel_;
}

void FormAnalisis::VerEntera(int imagen)
{
    // Without the folder of a shown analysis there is nothing to open, so a click before the first
    // result does nothing.
    if (!carpetaMostrada_)
        return;
    const QString rutas[3] = {originalMostrado_, carpetaMostrada_->filePath(kDiferencia),
                              carpetaMostrada_->filePath(kMapa)};
    const QString titulos[3] = {QStringLiteral("Original: ") + QFileInfo(rutas_[0]).fileName(),
                                TituloDiferencia->text(), QStringLiteral("Mapa de bloques")};
    // A copy's map at full size: its blocks over the original, as the pair's.
    const int linea = CopiaMapa->currentData(Qt::UserRole + 1).toInt();
    // The same range test as in DibujarMapa, so the large map belongs to the copy shown in the
    // small one. The run's folder has a map file for the pair only; a copy's map is therefore
    // drawn here, over the original read at full size. If that cannot be read, no picture is
    // opened.
    if (imagen == 2 && bloques_ && linea > 0 && linea < bloques_->copias.size()) {
        const std::optional<ImagenLeida> original = LeerImagen(originalMostrado_, *estado_.entorno.mensajes);
        if (original)
            principal_.MostrarImagen(DibujarMapaCopia(original->vista, original->vista.size(), *bloques_, linea),
                                     QStringLiteral("Mapa de bloques: ") + CopiaMapa->currentText());
        return;
    }
    const std::optional<ImagenLeida> entera = LeerImagen(rutas[imagen], *estado_.entorno.mensajes);
    if (entera)
        principal_.MostrarImagen(entera->vista, titulos[imagen]);
}

void FormAnalisis::GuardarResultados()
{
    if (bytesCsv_.isEmpty())
        return;
    // Beside the marked image, as the marking puts its files: {base}_Analisis.csv.
    const QString propuesto = rutas_[1].chopped(qMin<qsizetype>(4, rutas_[1].size())) + "_Analisis.csv";
    const std::optional<QString> elegido =
        estado_.CommonDialog1.ElegirDondeGuardar(QStringLiteral("CSV (*.csv)|*.csv"), propuesto);
    if (!elegido || elegido->isEmpty())
        return;
    QString csv = *elegido;
    if (!csv.endsWith(".csv", Qt::CaseInsensitive))
        csv += ".csv";
    // csv ends in ".csv" by now, in whatever case, so dropping four characters leaves the common
    // base: "tabla" became "tabla.csv" and gives "tabla_jpeg.png" and the others beside it.
    const QString base = csv.chopped(4);
    // The page on show sets the size for both charts, since a tab page that has not been shown yet
    // need not have its final size. The two exports therefore match whichever tab is open.
    const QSize tamano = Graficos->currentWidget()->size();
    const struct {
        QString ruta;
        QByteArray bytes;
    } ficheros[] = {{csv, bytesCsv_},
                    {base + "_jpeg.png", GraficoJpeg->Png(tamano)},
                    {base + "_jpeg.svg", GraficoJpeg->Svg(tamano)},
                    {base + "_jp2.png", GraficoJp2->Png(tamano)},
                    {base + "_jp2.svg", GraficoJp2->Svg(tamano)}};
    QStringList rutas;
    for (const auto& f : ficheros)
        rutas << f.ruta;
    // One question for all of them: they belong together.
    if (!PermitirReemplazoJuntos(*estado_.preguntas, rutas))
        return;
    // Each file takes its place only once it is whole.
    for (const auto& f : ficheros) {
        // QSaveFile writes to a temporary file and puts it in place at commit. If opening, writing
        // or commit fails, the file already there stays as it was; the loop stops at that file,
        // and those saved before it remain.
        QSaveFile fichero(f.ruta);
        if (!fichero.open(QIODevice::WriteOnly) || fichero.write(f.bytes) != f.bytes.size() || !fichero.commit()) {
            estado_.entorno.mensajes->MostrarError(
                QStringLiteral("No se puede escribir el fichero \"%1\": %2.").arg(f.ruta, fichero.errorString()));
            return;
        }
    }
}
