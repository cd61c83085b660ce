/*
 * Runs the analiza tool over a folder of pictures and shows the detection rates and ROC curves it
 * yields. Iniciar checks the choices, derives a data folder from them and starts the tool; its
 * callbacks lead to AlProgresar and AlTerminar, which has the two CSV files read through trabajo_
 * and so leads to AlCargarResultados and Mostrar. The buttons follow the state of trabajo_, so
 * ActualizarBotones has to run after that changes. resumen_ and tabla_ hold the results last shown
 * and feed the table, the group list and the chart.
 */
#include "FormLote.h"

#include "Controles.h"
#include "Espera.h"
#include "GraficoRoc.h"
#include "PanelAtaques.h"
#include "Twips.h"
#include "VentanaAyuda.h"
#include "Veredictos.h"
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtCharts/QChart>
#include <QTableWidget>
#include <cmath>

namespace {

// The files of a set of choices, in its keyed folder.
const QString kCsv = QStringLiteral("lote.csv");
const QString kResumen = QStringLiteral("resumen.csv");
const QString kEleccion = QStringLiteral("eleccion.txt");
// How many sets of choices keep their CSV.
constexpr int kConservados = 5;

// What analiza takes from a folder.
bool EsImagen(const QFileInfo& f)
{
    // The suffix is what follows the last dot, in lower case: "foto.1.JPG" passes as jpg, while
    // "foto.jpeg" does not, since jpeg is not in the list.
    static const QStringList kSufijos = {"bmp", "jpg", "jp2", "j2k"};
    return f.isFile() && kSufijos.contains(f.suffix().toLower());
}

// The pictures of a folder (one level), by name: what makes a set.
QFileInfoList Imagenes(const QString& carpeta)
{
    QFileInfoList r;
    // Hidden files count too. The order by name matters to CarpetaDatos, which hashes this list:
    // the same files have to come out in the same order.
    const QFileInfoList todos = QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : todos)
        if (EsImagen(f))
            r << f;
    return r;
}

// Takes a fraction, not a percentage: 0.933 gives "93,3 %". NaN, a rate that could not be worked
// out, gives an empty text.
QString Porcentaje(double fraccion)
{
    return std::isnan(fraccion) ? QString() : TextoDecimal(100 * fraccion, 1) + QStringLiteral(" %");
}

// "93,3 % [70,2; 98,8]": a rate and its 95 % interval.
QString ConIntervalo(double f, double inf, double sup)
{
    // The rate alone decides; the ends of the interval are not looked at when it is NaN.
    if (std::isnan(f))
        return QStringLiteral("no comparable");
    return QStringLiteral("%1 [%2; %3]")
        .arg(Porcentaje(f), TextoDecimal(100 * inf, 1), TextoDecimal(100 * sup, 1));
}

// A strength as the tool writes it ("0.05"), with the window's decimal comma.
QString ComaDecimal(QString numero)
{
    return numero.replace(u'.', u',');
}

// The larger the time, the coarser the text: 0 gives "unos 1 s" (never zero seconds), 75 gives
// "unos 1 min 15 s" and 3725 gives "unas 1 h 2 min", its last 5 seconds dropped.
QString Duracion(qint64 segundos)
{
    if (segundos < 60)
        return QStringLiteral("unos %1 s").arg(std::max<qint64>(segundos, 1));
    if (segundos < 3600)
        return QStringLiteral("unos %1 min %2 s").arg(segundos / 60).arg(segundos % 60);
    return QStringLiteral("unas %1 h %2 min").arg(segundos / 3600).arg(segundos % 3600 / 60);
}

// Names a group for the chart's list. TextoAtaque takes an analysis row, so one is filled with
// just the attack and its parameter. The strength is added on request, as it tells groups apart
// only when the run had several.
QString TextoGrupo(const ClaveLote& c, bool conAlfa)
{
    FilaAnalisis f;
    f.ataque = c.ataque;
    f.parametro = c.parametro;
    QString t = TextoAtaque(f) + ", " + c.transformada + (c.registro == "registrada" ? ", registrada" : "");
    if (conAlfa)
        t += QStringLiteral(", alfa ") + ComaDecimal(c.alfa);
    return t;
}

// What went wrong in a run, in words; the tool's own line goes below.
QString ExplicarFallo(const EjecucionAsincrona::Resultado& r)
{
    // A tool that could not be started has a negative status as well, so this case has to be
    // tested before the general one below, which would otherwise report it as a sudden stop.
    if (r.estado < 0 && r.causa.startsWith(QStringLiteral("no se puede iniciar")))
        return QStringLiteral("no se ha podido poner en marcha la herramienta de análisis (%1)").arg(r.causa);
    if (r.estado < 0)
        return QStringLiteral("la herramienta de análisis se ha detenido de forma inesperada");
    if (r.estado == 2)
        return QStringLiteral("la herramienta de análisis no ha aceptado la orden que se le ha dado");
    return QStringLiteral("la herramienta de análisis no ha podido terminar el lote");
}

} // namespace

FormLote::FormLote(Principal& principal) : Formulario(principal, "Análisis de una carpeta", kDisenoTwips)
{
    // The controls come first: ActualizarBotones uses their pointers, which have no value until
    // then.
    CrearControles();
    ActualizarBotones();
}

FormLote::~FormLote()
{
    // The callbacks of a run hold a pointer to this window, so the run is ended before the members
    // go.
    Detener();
}

// Mnemonics: the menu bar has A, L and D; this window takes C, F, M, T, N,
// E, S, O, U and Q.
void FormLote::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 8);
    raiz->setSpacing(6);

    auto* arriba = new QHBoxLayout;
    auto* elecciones = new QGridLayout;
    elecciones->setHorizontalSpacing(6);
    elecciones->setVerticalSpacing(3);
    Carpeta = new QLineEdit(this);
    // Read only, so that the text changes through ElegirCarpeta alone and agrees with carpeta_,
    // which is what the run uses.
    Carpeta->setReadOnly(true);
    Carpeta->setAccessibleName(QStringLiteral("Carpeta de imágenes"));
    Carpeta->setPlaceholderText(QStringLiteral("Carpeta...: elija la carpeta de las imágenes (.bmp, .jpg, .jp2)."));
    CargarCarpeta = new QPushButton(QStringLiteral("&Carpeta..."), this);
    elecciones->addWidget(new QLabel(QStringLiteral("Carpeta de imágenes:"), this), 0, 0);
    elecciones->addWidget(Carpeta, 0, 1, 1, 3);
    elecciones->addWidget(CargarCarpeta, 0, 4);
    auto* tituloFuerza = new QLabel(QStringLiteral("&Fuerza (Alfa):"), this);
    Fuerza = new QLineEdit(QStringLiteral("0.1"), this);
    Fuerza->setAccessibleName(QStringLiteral("Fuerza (Alfa)"));
    Fuerza->setPlaceholderText(QStringLiteral("Una lista: 0.05, 0.1, 0.2"));
    Fuerza->setToolTip(QStringLiteral("Fuerzas de 0 (sin incluir) a 1 separadas por comas: cada imagen se marca "
                                      "con cada una"));
    // A label cannot take the focus itself: its mnemonic, Alt+F here, goes to the buddy. The other
    // titled controls below work in the same way.
    tituloFuerza->setBuddy(Fuerza);
    auto* tituloNulas = new QLabel(QStringLiteral("&Marcas nulas:"), this);
    Nulas = new QSpinBox(this);
    // With 1 as the lower end, a run has at least one mark never inserted to measure false alarms
    // with.
    Nulas->setRange(1, 1000);
    Nulas->setValue(10);
    Nulas->setAccessibleName(QStringLiteral("Marcas nulas"));
    Nulas->setToolTip(QStringLiteral("Marcas que nunca se insertaron, buscadas en cada copia: miden las falsas "
                                     "alarmas"));
    tituloNulas->setBuddy(Nulas);
    elecciones->addWidget(tituloFuerza, 1, 0);
    elecciones->addWidget(Fuerza, 1, 1);
    elecciones->addWidget(tituloNulas, 1, 2);
    elecciones->addWidget(Nulas, 1, 3);
    Ataques = new QPushButton(QStringLiteral("A&taques..."), this);
    elecciones->addWidget(Ataques, 1, 4);
    elecciones->setColumnStretch(1, 1);
    arriba->addLayout(elecciones, 1);

    auto* acciones = new QGridLayout;
    acciones->setHorizontalSpacing(6);
    acciones->setVerticalSpacing(3);
    Analizar = new QPushButton(QStringLiteral("A&nalizar"), this);
    Cancelar = new QPushButton(QStringLiteral("Canc&elar"), this);
    Salir = new QPushButton(QStringLiteral("&Salir"), this);
    Ayuda = CrearBotonAyuda(this);
    // A cursor set on a widget wins over its parent's, so Cancelar keeps the arrow whatever cursor
    // the window shows during a run.
    Cancelar->setCursor(Qt::ArrowCursor);
    for (QPushButton* b : {Analizar, Cancelar, Salir})
        b->setMinimumWidth(TwipsAPixeles(1800));
    acciones->addWidget(Analizar, 0, 0);
    acciones->addWidget(Cancelar, 0, 1);
    acciones->addWidget(Salir, 1, 0);
    acciones->addWidget(Ayuda, 1, 1, Qt::AlignLeft);
    arriba->addLayout(acciones);
    raiz->addLayout(arriba);

    auto* marcha = new QHBoxLayout;
    Progreso = new QProgressBar(this);
    Progreso->setAccessibleName(QStringLiteral("Progreso"));
    // An idle bar is 0 of 1. A range of 0 to 0 would make Qt show the moving busy bar instead.
    Progreso->setRange(0, 1);
    Progreso->setValue(0);
    Progreso->setFormat(QString());
    Progreso->setTextVisible(true);
    Restante = new QLabel(this);
    Restante->setAccessibleName(QStringLiteral("Tiempo restante"));
    Restante->setMinimumWidth(TwipsAPixeles(3600));
    marcha->addWidget(Progreso, 1);
    marcha->addWidget(Restante);
    raiz->addLayout(marcha);

    Anteriores = new QLabel(QStringLiteral("Resultados anteriores (se está haciendo un análisis nuevo)"), this);
    QFont negrita = Anteriores->font();
    negrita.setBold(true);
    Anteriores->setFont(negrita);
    Anteriores->hide();
    raiz->addWidget(Anteriores);
    Estado = new QLabel(this);
    Estado->setAccessibleName(QStringLiteral("Imágenes analizadas"));
    Estado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Estado->setWordWrap(true);
    raiz->addWidget(Estado);
    auto* tituloOmitidas = new QLabel(QStringLiteral("Imágenes &omitidas (no se han podido analizar):"), this);
    Omitidas = new QListWidget(this);
    Omitidas->setAccessibleName(QStringLiteral("Imágenes omitidas"));
    Omitidas->setMaximumHeight(QFontMetrics(font()).height() * 4);
    tituloOmitidas->setBuddy(Omitidas);
    raiz->addWidget(tituloOmitidas);
    raiz->addWidget(Omitidas);

    auto* medio = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    auto* tituloTabla = new QLabel(QStringLiteral("Res&umen por ataque (intervalos de Wilson al 95 %):"), this);
    // The 14 columns are fixed in three places that have to agree in number and order: here, in
    // the headings below and in the cells that Mostrar writes.
    Tabla = new QTableWidget(0, 14, this);
    Tabla->setAccessibleName(QStringLiteral("Tabla lote"));
    Tabla->setHorizontalHeaderLabels(
        {QStringLiteral("Fuerza"), QStringLiteral("Ataque"), QStringLiteral("Transformada"),
         QStringLiteral("Registro"), QStringLiteral("Imágenes"), QStringLiteral("Detectadas"),
         QStringLiteral("Detección [IC 95 %]"), QStringLiteral("Marcas nulas"), QStringLiteral("Falsas alarmas"),
         QStringLiteral("Falsa alarma [IC 95 %]"), QStringLiteral("AUC"), QStringLiteral("Umbral al 1 % (z)"),
         QStringLiteral("Detección al 1 %"), QStringLiteral("Sin medida")});
    Tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    Tabla->verticalHeader()->hide();
    Tabla->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    Tabla->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tituloTabla->setBuddy(Tabla);
    izquierda->addWidget(tituloTabla);
    izquierda->addWidget(Tabla, 1);
    medio->addLayout(izquierda, 5);

    auto* derecha = new QVBoxLayout;
    auto* filaAtaque = new QHBoxLayout;
    AtaqueRoc = new QComboBox(this);
    AtaqueRoc->setAccessibleName(QStringLiteral("Ataque del gráfico ROC"));
    // The width comes from the 24 characters set below and not from the longest group name, so
    // filling the list with long names does not squeeze the table.
    AtaqueRoc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AtaqueRoc->setMinimumContentsLength(24);
    auto* tituloAtaque = new QLabel(QStringLiteral("Curva ROC tras el ata&que:"), this);
    tituloAtaque->setBuddy(AtaqueRoc);
    filaAtaque->addWidget(tituloAtaque);
    filaAtaque->addWidget(AtaqueRoc, 1);
    derecha->addLayout(filaAtaque);
    Roc = new GraficoRoc(this);
    Roc->setAccessibleName(QStringLiteral("Gráfico ROC"));
    derecha->addWidget(Roc, 1);
    medio->addLayout(derecha, 4);
    raiz->addLayout(medio, 1);

    connect(CargarCarpeta, &QPushButton::clicked, this, ConEspera(this, [this] { ElegirConDialogo(); }));
    connect(Ataques, &QPushButton::clicked, this, [this] { Panel()->exec(); });
    connect(Analizar, &QPushButton::clicked, this, ConEspera(this, [this] { Iniciar(); }));
    connect(Cancelar, &QPushButton::clicked, this, [this] { CancelarLote(); });
    connect(Salir, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
    connect(Ayuda, &QPushButton::clicked, this, [this] { principal_.MostrarAyuda(PaginaAyuda(kId)); });
    // Any change of the chosen group redraws the chart, whether it comes from the user or from the
    // table's handler below. Mostrar blocks this signal while it refills the list.
    connect(AtaqueRoc, &QComboBox::currentIndexChanged, this, [this] { DibujarRoc(); });
    // A row chosen in the table is the chart's group too.
    connect(Tabla, &QTableWidget::currentCellChanged, this, [this](int fila) {
        // The row is -1 when no cell is current. Otherwise it serves as an index into resumen_,
        // because Mostrar puts summary row i in table row i and the table is not sortable; sorting
        // it would break this.
        if (fila >= 0 && fila < resumen_.size())
            AtaqueRoc->setCurrentIndex(AtaqueRoc->findData(resumen_[fila].clave.Texto()));
    });
}

void FormLote::AlCargar()
{
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    principal_.SetCaption("Ridaver QVE");
    ventanas_.Descargar({Ventana::Imagen, Ventana::Convertir1, Ventana::Marcar, Ventana::MostrarPasos,
                         Ventana::Desmarcar, Ventana::PasosDesmarcar, Ventana::Salida, Ventana::Analisis});
}

void FormLote::AlDescargar()
{
    // The run is ended before the window hides, so no results arrive for a window that is no
    // longer on screen.
    Detener();
    principal_.SetCaption("Ridaver QVE");
    principal_.HabilitarAplicaciones();
    Hide();
}

void FormLote::Detener()
{
    trabajo_.Detener();
}

bool FormLote::Ocupada() const
{
    return trabajo_.Ocupado();
}

// The panel is made once and belongs to this window through its Qt parent, so callers must not
// delete it. Recordar is called only when an existing panel is handed out again.
PanelAtaques* FormLote::Panel()
{
    if (!panel_)
        panel_ = new PanelAtaques(QStringLiteral("lote"), this);
    else
        panel_->Recordar();
    return panel_;
}

void FormLote::ElegirConDialogo()
{
    const std::optional<QString> elegida = estado_.CommonDialog1.ElegirCarpeta();
    // A dialog that yields nothing, or an empty path, leaves the earlier folder in place.
    if (elegida && !elegida->isEmpty())
        ElegirCarpeta(*elegida);
}

void FormLote::ElegirCarpeta(const QString& carpeta)
{
    // The path is made absolute because it goes into the hash of CarpetaDatos and to the tool: one
    // folder reached through different relative paths has to give one set of choices.
    carpeta_ = QFileInfo(carpeta).absoluteFilePath();
    Carpeta->setText(carpeta_);
    // Shows the start of a path too long for the field; the tooltip has the whole of it.
    Carpeta->setCursorPosition(0);
    Carpeta->setToolTip(carpeta_);
    ActualizarBotones();
}

// Sets what can be used from two facts, whether a run is under way and whether a folder is chosen.
// It has to be called after either changes.
void FormLote::ActualizarBotones()
{
    const bool ocupada = Ocupada();
    for (QWidget* w : std::initializer_list<QWidget*>{CargarCarpeta, Ataques, Nulas})
        w->setEnabled(!ocupada);
    // Read only and not disabled, so the strengths can still be read and copied during a run.
    Fuerza->setReadOnly(ocupada);
    Analizar->setEnabled(!ocupada && !carpeta_.isEmpty());
    // The order counts: Analizar has been enabled above and can take the focus, and Cancelar still
    // has it. Were Cancelar disabled first, Qt would pass the focus on by itself and this test
    // would fail.
    if (!ocupada && Cancelar->hasFocus())
        Analizar->setFocus(Qt::OtherFocusReason);
    Cancelar->setEnabled(ocupada);
}

std::optional<QString> FormLote::Alfas() const
{
    // A set needs a strength: analiza's own default is not assumed here.
    const std::optional<QString> r = ListaFuerzas(Fuerza->text());
    // A text that is no list and an empty list both become nothing, so callers have one case to
    // test.
    if (r && r->isEmpty())
        return std::nullopt;
    return r;
}

// A set of choices is the folder, the pictures in it as they are now (a
// picture added, removed or rewritten makes another set), the strengths, the
// marks never inserted and the attacks; its folder is named by their hash.
QString FormLote::CarpetaDatos() const
{
    const std::optional<QString> alfas = Alfas();
    if (carpeta_.isEmpty() || !alfas)
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The texts, their order and the separator are all part of the key. Changing any of them gives
    // the same choices another folder, and the partial CSV of an earlier run is then no longer
    // found.
    QStringList eleccion = {QStringLiteral("carpeta=") + carpeta_, QStringLiteral("alfa=") + *alfas,
                            QStringLiteral("nulas=%1").arg(Nulas->value())};
    eleccion << OpcionesAtaques(QStringLiteral("lote"));
    // Size and time of change stand in for the contents, so no picture has to be read to get the
    // key.
    for (const QFileInfo& f : Imagenes(carpeta_))
        eleccion << QStringLiteral("imagen=%1 %2 %3")
                        .arg(f.fileName())
                        .arg(f.size())
                        .arg(f.lastModified().toMSecsSinceEpoch());
    h.addData(eleccion.join(u'\n').toUtf8());
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // 32 hex digits are the first 16 of the 32 bytes of the hash. PodarDatos knows these folders
    // by that length, so the two have to change together.
    return base + QStringLiteral("/lote/") + QString::fromLatin1(h.result().toHex().left(32));
}

void FormLote::PodarDatos(const QString& conservar) const
{
    QDir base(QFileInfo(conservar).absolutePath());
    // QDir::Time puts the latest changed folder first, so the ones that go are the oldest.
    const QFileInfoList carpetas = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    int guardadas = 0;
    for (const QFileInfo& c : carpetas) {
        // Ours only: a name of 32 hex digits.
        if (c.fileName().size() != 32 || c.isSymLink() || c.absoluteFilePath() == conservar)
            continue;
        // The folder to keep was skipped without being counted, yet it is one of the five: the
        // first four others stay, and the count reaches 5 at the fifth, which goes with all that
        // follow.
        if (++guardadas >= kConservados)
            QDir(c.absoluteFilePath()).removeRecursively();
    }
}

// Checks everything before it touches the window: each early return leaves the controls and the
// results on screen as they were.
void FormLote::Iniciar()
{
    if (Ocupada())
        return;
    const Entorno& e = estado_.entorno;
    // Tested before CarpetaDatos is called, since that gives an empty path when the strengths are
    // not valid, and the files below would then be placed at the root.
    const std::optional<QString> alfas = Alfas();
    if (!alfas) {
        e.mensajes->MostrarError(ErrorFuerzas(Fuerza->text()));
        return;
    }
    // The folder is looked at again because it may have been moved or deleted since it was chosen.
    const QFileInfo carpeta(carpeta_);
    if (!carpeta.isDir()) {
        e.mensajes->MostrarError(QStringLiteral("La carpeta \"%1\" no existe o no se puede leer.").arg(carpeta_));
        return;
    }
    if (Imagenes(carpeta_).isEmpty()) {
        // Hidden entries and subfolders count here, so the folder is called empty only when there
        // is nothing at all in it.
        const bool vacia = QDir(carpeta_).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        e.mensajes->MostrarError(
            vacia ? QStringLiteral("La carpeta \"%1\" está vacía: no hay imágenes que analizar.").arg(carpeta_)
                  : QStringLiteral("La carpeta \"%1\" no tiene imágenes que analizar: se analizan los ficheros "
                                   ".bmp, .jpg, .jp2 y .j2k que están en ella (no en sus subcarpetas).")
                        .arg(carpeta_));
        return;
    }
    // The pictures are listed and the key worked out at this moment, so a picture changed since
    // the last run leads to a new folder and a run from the beginning.
    const QString datos = CarpetaDatos();
    if (!QDir().mkpath(datos)) {
        e.mensajes->MostrarError(QStringLiteral("No se puede crear la carpeta de datos \"%1\".").arg(datos));
        return;
    }
    PodarDatos(datos);
    // The summary there is this run's, or none.
    QFile::remove(datos + "/" + kResumen);
    {
        // A note of the choices in readable form, as the folder's name is only a hash. This window
        // does not read it back, so a failure to open it does not stop the run.
        QFile eleccion(datos + "/" + kEleccion);
        if (eleccion.open(QIODevice::WriteOnly | QIODevice::Truncate))
            eleccion.write(QStringLiteral("carpeta=%1\nalfa=%2\nnulas=%3\n%4\n")
                               .arg(carpeta_, *alfas)
                               .arg(Nulas->value())
                               .arg(OpcionesAtaques(QStringLiteral("lote")).join(u'\n'))
                               .toUtf8());
    }
    QStringList argumentos = {"--lote=" + carpeta_, "--salida=" + datos + "/" + kCsv,
                              "--resumen=" + datos + "/" + kResumen, "--progreso",
                              QStringLiteral("--nulas=%1").arg(Nulas->value()), "--alfa=" + *alfas};
    // The same options that went into the key, so the CSV being continued was made with these
    // attacks.
    argumentos << OpcionesAtaques(QStringLiteral("lote"));
    // What a cancelled or killed run of the same choices left goes on.
    if (QFileInfo(datos + "/" + kCsv).size() > 0)
        argumentos << "--continuar";

    auto* ejecucion = new EjecucionAsincrona(RutaAuxiliar(e, "lote-XXXXXX"), this);
    // The callbacks are set before the start, so that no report of the tool can come too early for
    // them.
    ejecucion->alProgresar = [this](int k, int n) { AlProgresar(k, n); };
    ejecucion->alTerminar = [this](const EjecucionAsincrona::Resultado& r) { AlTerminar(r); };
    // Handed over before ActualizarBotones below, which asks trabajo_ through Ocupada and would
    // otherwise leave Analizar enabled.
    trabajo_.ejecucion = ejecucion;
    datosEnMarcha_ = datos;
    // No picture reported yet; AlProgresar puts the first number here.
    primera_ = -1;
    reloj_.start();
    Progreso->setRange(0, 1);
    Progreso->setValue(0);
    Progreso->setFormat(QStringLiteral("Analizando la primera imagen..."));
    Restante->setText(QStringLiteral("Tiempo restante: calculando..."));
    Atenuar(true);
    ActualizarBotones();
    // ActualizarBotones has just disabled Analizar and enabled Cancelar. Before that call Cancelar
    // could not have taken the focus.
    Cancelar->setFocus(Qt::OtherFocusReason);
    if (!ejecucion->Iniciar({{RutaInstalada(e, "analiza"), argumentos}})) {
        // The cause is copied before the object goes. The pointer in trabajo_ is cleared before
        // Terminar, so that the buttons see no run and come back.
        const QString causa = ejecucion->Error();
        trabajo_.ejecucion = nullptr;
        delete ejecucion;
        Terminar();
        e.mensajes->MostrarError(
            QStringLiteral("No se puede crear la carpeta del análisis en \"%1\": %2.").arg(CarpetaAuxiliar(e), causa));
    }
}

// The time left from the pace of the pictures this run has done (a continued
// run starts counting at the first picture it reports).
void FormLote::AlProgresar(int k, int n)
{
    // Without a total there is nothing to divide the time by, and a range of 0 to 0 would turn the
    // bar into the busy one.
    if (n <= 0)
        return;
    if (primera_ < 0)
        primera_ = k;
    Progreso->setRange(0, n);
    Progreso->setValue(qBound(0, k, n));
    // %v and %m are filled in by the progress bar with its value and maximum. At k = n the
    // pictures are done and only the summary is left to write.
    Progreso->setFormat(k < n ? QStringLiteral("Imagen %v de %m") : QStringLiteral("Escribiendo el resumen..."));
    // Suppose a continued run first reports picture 41 of 100 and is at 50 after 20 s: 50 - 41 + 1
    // = 10 pictures done, 2 s each, 50 to go, so 100 s or "unos 1 min 40 s". Counting from 1 would
    // take the 40 pictures of the earlier run as work of this one and promise far too little time.
    const int hechas = k - primera_ + 1;
    const double porImagen = reloj_.elapsed() / 1000.0 / std::max(hechas, 1);
    Restante->setText(k >= n ? QStringLiteral("Tiempo restante: nada")
                             : QStringLiteral("Tiempo restante: ") +
                                   Duracion(static_cast<qint64>(std::ceil(porImagen * (n - k)))));
}

void FormLote::AlTerminar(const EjecucionAsincrona::Resultado& r)
{
    // The pointer is cleared first, so trabajo_ no longer holds a run that has ended. The object
    // is still inside its own callback, so it is deleted later, from the event loop, and not here.
    EjecucionAsincrona* ejecucion = std::exchange(trabajo_.ejecucion, nullptr);
    ejecucion->deleteLater();
    const QString datos = datosEnMarcha_;
    // Status 1 with a summary: pictures were left out, the rest analysed.
    const bool resumen = QFileInfo::exists(datos + "/" + kResumen);
    // Status 1 without a summary is a failure like the others. An old summary cannot pass for a
    // new one, as Iniciar removes it before the start.
    if (!r.correcto && !(r.estado == 1 && resumen)) {
        Terminar();
        QString mensaje = QStringLiteral("El análisis de la carpeta ha fallado: %1.").arg(ExplicarFallo(r));
        if (!r.linea.isEmpty())
            mensaje += QStringLiteral("\n\nMensaje de la herramienta:\n") + r.linea;
        estado_.entorno.mensajes->MostrarError(mensaje);
        return;
    }
    Progreso->setFormat(QStringLiteral("Leyendo los resultados..."));
    // The reading function holds only a copy of the path and touches no member or control, so it
    // can work apart from the window. What it returns is collected by AlCargarResultados, which
    // does use them.
    trabajo_.Leer(
        this,
        [datos] {
            Carga c;
            QFile f(datos + "/" + kResumen);
            if (!f.open(QIODevice::ReadOnly)) {
                c.error = QStringLiteral("no se puede leer el resumen \"%1\": %2").arg(f.fileName(), f.errorString());
                return c;
            }
            // The table is read only once the summary has been, so the error kept is that of the
            // first step that failed.
            c.resumen = LeerResumenLote(f.readAll(), &c.error);
            if (c.resumen)
                c.tabla = LeerTablaLote(datos + "/" + kCsv, &c.error);
            return c;
        },
        [this] { AlCargarResultados(); });
}

void FormLote::AlCargarResultados()
{
    const Carga c = trabajo_.TomarCarga();
    if (!c.resumen || !c.tabla) {
        // The earlier results were not replaced, so Terminar shows them plainly again.
        Terminar();
        estado_.entorno.mensajes->MostrarError(QStringLiteral("El análisis de la carpeta ha fallado: %1.").arg(c.error));
        return;
    }
    // The new results go in before Terminar lifts the dimming, so the old ones are not shown as
    // current in between.
    Mostrar(*c.resumen, *c.tabla);
    Terminar();
    // Terminar leaves the bar alone; 1 of 1 fills it whatever the count of the last picture
    // reported.
    Progreso->setRange(0, 1);
    Progreso->setValue(1);
    Progreso->setFormat(QStringLiteral("Análisis terminado"));
    Restante->clear();
}

// Returns the window to rest after success, failure or cancelling. trabajo_ must be free by then,
// or ActualizarBotones would leave the window locked. The text of the bar is left to the callers.
void FormLote::Terminar()
{
    unsetCursor();
    Atenuar(false);
    ActualizarBotones();
}

// The results on screen are those of an earlier run while a new one goes on.
void FormLote::Atenuar(bool atenuar)
{
    // On the first run there are no earlier results, so nothing is dimmed and the "Resultados
    // anteriores" line stays hidden.
    atenuar = atenuar && !resumen_.isEmpty();
    AtenuarResultados({Estado, Omitidas, Tabla}, {Roc}, atenuar);
    Anteriores->setVisible(atenuar);
}

void FormLote::CancelarLote()
{
    // The run ends its tool and goes once the tool has ended; the CSV keeps
    // the pictures done, for the next run with these choices.
    trabajo_.Cancelar();
    Terminar();
    // The range and value of the bar are not reset, so %v and %m still give the picture where the
    // run stopped.
    Progreso->setFormat(QStringLiteral("Cancelado: Analizar sigue donde se quedó (%v de %m)"));
    Restante->clear();
}

void FormLote::Mostrar(const QList<FilaResumenLote>& resumen, const TablaLote& tabla)
{
    // Stored before any control is filled, because the handlers of the table and the group list
    // read these members and not the arguments.
    resumen_ = resumen;
    tabla_ = tabla;
    const qint64 omitidas = tabla.omitidas.size();
    // The total includes the pictures left out: of 40 with 3 left out, 37 were analysed. Nulas is
    // disabled during a run and is enabled again only after this, so its value is still the one
    // the tool was given.
    Estado->setText(QStringLiteral("%1 imágenes: %2 analizadas, %3 omitidas; en cada copia, la marca propia y %4 "
                                   "marcas que nunca se insertaron.")
                        .arg(tabla.imagenes)
                        .arg(tabla.imagenes - omitidas)
                        .arg(omitidas)
                        .arg(Nulas->value()));
    Omitidas->clear();
    Omitidas->addItems(tabla.omitidas);
    if (tabla.omitidas.isEmpty())
        Omitidas->addItem(QStringLiteral("(ninguna: se han analizado todas)"));

    // Only the number of different strengths is used: with more than one, the names in the chart's
    // list have to tell them apart.
    QStringList alfas;
    for (const FilaResumenLote& f : resumen)
        if (!alfas.contains(f.clave.alfa))
            alfas << f.clave.alfa;
    Tabla->setRowCount(static_cast<int>(resumen.size()));
    for (int i = 0; i < resumen.size(); ++i) {
        const FilaResumenLote& f = resumen[i];
        FilaAnalisis a;
        a.ataque = f.clave.ataque;
        a.parametro = f.clave.parametro;
        // In the order of the headings set in CrearControles. A measure that is NaN leaves its
        // cell blank or says "no comparable", so it cannot be mistaken for a zero.
        const QString celdas[] = {ComaDecimal(f.clave.alfa),
                                  TextoAtaque(a),
                                  f.clave.transformada,
                                  f.clave.registro == "registrada" ? QStringLiteral("registrada")
                                                                   : QStringLiteral("sin registrar"),
                                  QString::number(f.imagenes),
                                  QString::number(f.detectadas),
                                  ConIntervalo(f.deteccion, f.deteccionInf, f.deteccionSup),
                                  QString::number(f.marcasNulas),
                                  QString::number(f.falsasAlarmas),
                                  ConIntervalo(f.falsaAlarma, f.falsaAlarmaInf, f.falsaAlarmaSup),
                                  std::isnan(f.auc) ? QString() : TextoDecimal(f.auc, 4),
                                  std::isnan(f.umbral1) ? QString() : TextoDecimal(f.umbral1, 2),
                                  Porcentaje(f.deteccion1),
                                  QString::number(f.sinMedida)};
        for (int k = 0; k < 14; ++k) {
            auto* celda = new QTableWidgetItem(celdas[k]);
            // The first four columns are text; from "Imágenes" on they are figures, aligned to the
            // right.
            if (k >= 4)
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the new cell and deletes the one it replaces.
            Tabla->setItem(i, k, celda);
        }
    }
    Tabla->resizeColumnsToContents();

    // Taken before the list is cleared, so that a group the user was looking at stays chosen if
    // the new results have it too.
    const QString antes = AtaqueRoc->currentData().toString();
    {
        // Clearing and filling the list would each change the current index and redraw the chart
        // with a half-filled list.
        const QSignalBlocker bloqueo(AtaqueRoc);
        AtaqueRoc->clear();
        for (const FilaResumenLote& f : resumen)
            AtaqueRoc->addItem(TextoGrupo(f.clave, alfas.size() > 1), f.clave.Texto());
        // The choice goes from the group shown before, to the first JPEG attack of parameter 50,
        // to the first group. findData gives -1 when the earlier group is gone, and the loop stops
        // as soon as i is set.
        int i = AtaqueRoc->findData(antes);
        for (int k = 0; i < 0 && k < resumen.size(); ++k)
            if (resumen[k].clave.ataque == "jpeg" && resumen[k].clave.parametro == "50")
                i = k;
        AtaqueRoc->setCurrentIndex(std::max(i, 0));
    }
    // Called directly because the signal was blocked, and because the same index may now stand for
    // new data.
    DibujarRoc();
}

void FormLote::DibujarRoc()
{
    // The list keeps each group's key as data, and the groups of tabla_ are looked up by it; the
    // visible name would not do, since it changes with the number of strengths.
    const QString clave = AtaqueRoc->currentData().toString();
    const auto g = tabla_.grupos.constFind(clave);
    // The curve is worked out anew at each drawing and not kept. With no group chosen, or one
    // missing from the table, an empty curve takes the place of the last one drawn.
    Roc->Mostrar(g == tabla_.grupos.cend() ? CurvaRoc{} : CalcularRoc(*g), AtaqueRoc->currentText());
}
