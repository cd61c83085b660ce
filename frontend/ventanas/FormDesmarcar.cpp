#include "FormDesmarcar.h"

#include "Controles.h"
#include "Espera.h"
#include "Ejecutor.h"
#include "FormAnalisis.h"
#include "FicheroTrabajo.h"
#include "FicherosTexto.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "Twips.h"
#include "VentanaAyuda.h"
#include "Veredictos.h"
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// What desmarca writes; derror.txt is what an unreadable original leaves.
const QStringList kSalidasDetector = {"res.txt",   "bloque0e.txt", "bloque1e.txt", "bloque2e.txt",
                                      "bloque3e.txt", "zig0e.txt", "zig1e.txt",    "mbloquee.txt"};
const QString kErrorDetector = QStringLiteral("derror.txt");
// analiza's table of the verdict, in its run's folder.
const QString kCsvVeredicto = QStringLiteral("veredicto.csv");

// Returns true, or false after a message naming the file and the cause.
bool BorrarAuxiliar(const Entorno& e, const QString& nombre)
{
    QFile f(RutaAuxiliar(e, nombre));
    if (!f.exists() || f.remove())
        return true;
    e.mensajes->MostrarError(
        QStringLiteral("No se puede borrar el fichero \"%1\": %2.").arg(f.fileName(), f.errorString()));
    return false;
}

// Writes the mark where the detector reads it, and one more CR LF; returns
// false after a message.
bool EscribirMtotal(const Entorno& e, const QByteArray& textoMarca)
{
    const QString ruta = RutaAuxiliar(e, "mtotal.txt");
    QString error;
    if (EscribirFicheroTrabajo(ruta, {textoMarca, "\r\n"}, error))
        return true;
    e.mensajes->MostrarError(QStringLiteral("No se puede escribir el fichero \"%1\": %2.").arg(ruta, error));
    return false;
}

} // namespace

FormDesmarcar::FormDesmarcar(Principal& principal) : Formulario(principal, "Desmarcar Imagen", kDisenoTwips)
{
    const QFont titulo = Fuente("Arial", 12, true);
    Shape1 = CrearRectangulo(this, 240, 1680, 5295, 5295);
    Shape2 = CrearRectangulo(this, 5520, 1680, 5295, 5295);
    Shape3 = CrearRectangulo(this, 10800, 1680, 4215, 5295);
    Label1 = CrearEtiqueta(this, "IMAGEN ORIGINAL", 120, 960, 4815, 375, titulo, true);
    Label2 = CrearEtiqueta(this, "IMAGEN MARCADA", 5640, 960, 4815, 495, titulo, true);
    Label3 = CrearEtiqueta(this, "BLOQUE DE LA IMAGEN MARCADA", 10560, 960, 4695, 495, Fuente("Arial", 9.75, true),
                           true);
    Picture1 = CrearCajaImagen(this, 600, 2040, 4335, 4455);
    Picture2 = CrearCajaImagen(this, 5880, 2040, 4575, 4575);
    Text1 = CrearVistaTexto(this, 11160, 2280, 3375, 3615, FuenteDefecto());
    // Three "Cargar..." and three "Borrar" share the letters C, A, R, G, B
    // and O, and A is Archivo's in the menu bar: the mark's "Borrar" has none.
    Command1 = CrearBoton(this, "&Cargar...", 240, 7080, 1935, 495);
    Command7 = CrearBoton(this, "&Borrar", 2880, 7080, 1935, 495);
    Command2 = CrearBoton(this, "Car&gar...", 5760, 7080, 1935, 495);
    Command8 = CrearBoton(this, "B&orrar", 8400, 7080, 1935, 495);
    Command4 = CrearBoton(this, "Ca&rgar...", 10800, 7080, 1935, 495);
    Command9 = CrearBoton(this, "Borrar", 13080, 7080, 1935, 495);
    Command3 = CrearBoton(this, "R&econocer", 360, 8760, 2895, 735);
    Command5 = CrearBoton(this, "&Ver Resultados", 4200, 8760, 2895, 735);
    Command6 = CrearBoton(this, "&Por Pasos", 8160, 8760, 2895, 735);
    Command10 = CrearBoton(this, "&Salir", 12000, 8760, 2895, 735);
    // Above "Reconocer", in the gap between the two rows of buttons.
    CommandAnalizar = CrearBoton(this, "A&nalizar...", 360, 7920, 2895, 495);
    CommandAnalizar->hide();
    // The verdict: right of "Analizar...", between the two rows of buttons.
    // Two lines each, should a long line wrap.
    LabelVeredicto = CrearEtiqueta(this, "", 3480, 7600, 11535, 540, Fuente("Arial", 9, false));
    LabelVeredicto->setTextFormat(Qt::RichText);
    LabelVeredicto->setWordWrap(true);
    LabelVeredicto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelVeredicto->setAccessibleName(QStringLiteral("Veredicto"));
    LabelExplicacion = CrearEtiqueta(this, "", 3480, 8160, 11535, 540, Fuente("Arial", 9, false));
    LabelExplicacion->setWordWrap(true);
    LabelExplicacion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelExplicacion->setAccessibleName(QStringLiteral("Explicación del veredicto"));
    for (QLabel* l : {LabelVeredicto, LabelExplicacion})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CommandAyuda = CrearBotonAyuda(this);
    CommandAyuda->setGeometry(RectTwips(14760, 240, 495, 495));
    CommandAyuda->setFont(FuenteDefecto());
    connect(CommandAyuda, &QPushButton::clicked, this, [this] { principal_.MostrarAyuda(PaginaAyuda(kId)); });
    Command3->hide();
    Command5->hide();
    Command6->hide();
    Picture1->SetMarco(Shape1, Label1);
    Picture2->SetMarco(Shape2, Label2);
    Text1->setAccessibleName(Label3->text());
    // Each box shows its whole picture; a click shows it at full size.
    for (CajaImagen* caja : {Picture1, Picture2}) {
        caja->SetAjustada(true);
        caja->SetAlPulsar(ConEspera(this, [this, caja] {
            principal_.VerImagenEntera(caja->Fichero(), QFileInfo(caja->Fichero()).fileName());
        }));
    }
    Picture1->SetIndicacion(QStringLiteral("Cargar...: elija la imagen original."));
    Picture2->SetIndicacion(QStringLiteral("Cargar...: elija la imagen marcada."));
    Text1->setPlaceholderText(QStringLiteral("Cargar...: elija el fichero de la marca."));

    connect(Command1, &QPushButton::clicked, this,
            ConEspera(this, [this] { CargarImagen(Picture1, estado_.rutaOriginal); }));
    connect(Command2, &QPushButton::clicked, this,
            ConEspera(this, [this] { CargarImagen(Picture2, estado_.rutaMarcada); }));
    connect(Command4, &QPushButton::clicked, this, ConEspera(this, [this] { CargarMarca(); }));
    connect(Command7, &QPushButton::clicked, this, ConEspera(this, [this] {
        Borrar(estado_.rutaOriginal);
        Picture1->Cls();
        tamanoOriginal_ = {};
    }));
    connect(Command8, &QPushButton::clicked, this, ConEspera(this, [this] {
        Borrar(estado_.rutaMarcada);
        Picture2->Cls();
        tamanoMarcada_ = {};
    }));
    connect(Command9, &QPushButton::clicked, this, ConEspera(this, [this] {
        Borrar(estado_.rutaMarca);
        Text1->SetText({});
    }));
    connect(Command3, &QPushButton::clicked, this, ConEspera(this, [this] { Reconocer(); }));
    connect(Command5, &QPushButton::clicked, this, ConEspera(this, [this] { VerPasos(true); }));
    connect(Command6, &QPushButton::clicked, this, ConEspera(this, [this] { VerPasos(false); }));
    connect(Command10, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
    // The analysis takes the three files as they stand; its load step closes this window.
    connect(CommandAnalizar, &QPushButton::clicked, this,
            ConEspera(this, [this] { ventanas_.Obtener<FormAnalisis>()->Show(); }));
}

void FormDesmarcar::AlCargar()
{
    estado_.rutaOriginal.clear();
    estado_.rutaMarcada.clear();
    estado_.rutaMarca.clear();
    estado_.textoMarca.clear();
    Text1->SetText({});
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    ventanas_.Descargar({Ventana::Convertir1, Ventana::Imagen, Ventana::MostrarPasos, Ventana::Salida,
                         Ventana::Marcar, Ventana::PasosDesmarcar});
}

void FormDesmarcar::AlDescargar()
{
    OlvidarVeredicto();
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    // The mark is tens of megabytes for a large picture and no window shows it now.
    estado_.textoMarca.clear();
    if (FormMostrarPasos* pasos = ventanas_.SiCargada<FormMostrarPasos>())
        pasos->Hide();
    // The steps viewer shows this window's recognition: it closes with it,
    // and the detector's output goes with both.
    ventanas_.Descargar(Ventana::PasosDesmarcar);
    BorrarFicherosAuxiliares(estado_.entorno);
    principal_.HabilitarAplicaciones();
    Hide();
}

QString FormDesmarcar::Elegir(const QString& filtro)
{
    DialogoComun& dialogo = estado_.CommonDialog1;
    const QString anterior = dialogo.FileName;
    // The dialog keeps its last file on cancel; that file must not be taken
    // as this box's choice.
    dialogo.FileName.clear();
    dialogo.Filter = filtro;
    dialogo.ShowOpen();
    if (dialogo.FileName.isEmpty())
        dialogo.FileName = anterior;
    else
        return dialogo.FileName;
    return {};
}

void FormDesmarcar::CargarImagen(CajaImagen* caja, QString& ruta)
{
    const bool jp2 = estado_.formatoImagen == 2;
    const QString anterior = estado_.CommonDialog1.FileName;
    const QString fichero = Elegir(jp2 ? "JPG2000 (*.jp2)|*.jp2" : "JPG (*.jpg)|*.jpg");
    if (fichero.isEmpty())
        return;
    const Entorno& e = estado_.entorno;
    // A picture that cannot be shown is no choice: the box and the path stay.
    std::optional<ImagenLeida> imagen;
    if (!jp2 || ConvertirParaMostrar(e, fichero, estado_.rutaImgCorrecta))
        imagen = LeerImagenAjustada(jp2 ? estado_.rutaImgCorrecta : fichero, *e.mensajes, TamanoRecorte());
    const bool original = caja == Picture1;
    if (!imagen || !MismoTamano(original, fichero, imagen->tamano)) {
        estado_.CommonDialog1.FileName = anterior;
        return;
    }
    caja->Cls();
    caja->MostrarImagen(*imagen);
    caja->SetFichero(fichero);
    caja->show();
    caja->Recortar5000();
    ruta = fichero;
    (original ? tamanoOriginal_ : tamanoMarcada_) = imagen->tamano;
    OlvidarVeredicto();
    ActualizarReconocer();
}

// The detector compares the two images block by block: they must be of one
// size, which is best said as soon as the second one is chosen.
bool FormDesmarcar::MismoTamano(bool original, const QString& fichero, QSize tamano)
{
    const QString& otra = original ? estado_.rutaMarcada : estado_.rutaOriginal;
    const QSize otro = original ? tamanoMarcada_ : tamanoOriginal_;
    if (otra.isEmpty() || otro == tamano)
        return true;
    const auto medida = [](QSize t) { return QStringLiteral("%1 x %2 píxeles").arg(t.width()).arg(t.height()); };
    const QString rutaOriginal = original ? fichero : otra;
    const QString rutaMarcada = original ? otra : fichero;
    const QSize tamanoOriginal = original ? tamano : otro;
    const QSize tamanoMarcada = original ? otro : tamano;
    estado_.entorno.mensajes->MostrarError(
        QStringLiteral("La imagen original \"%1\" mide %2 y la marcada \"%3\" mide %4: para reconocer la marca "
                       "las dos deben medir lo mismo.")
            .arg(rutaOriginal, medida(tamanoOriginal), rutaMarcada, medida(tamanoMarcada)));
    return false;
}

void FormDesmarcar::CargarMarca()
{
    const QString anterior = estado_.CommonDialog1.FileName;
    const QString fichero = Elegir("TEXTO (*.txt)|*.txt");
    if (fichero.isEmpty())
        return;
    const std::optional<QByteArray> texto = CargarTextoMarca(estado_.entorno, fichero);
    if (!texto) {
        estado_.CommonDialog1.FileName = anterior;
        return;
    }
    estado_.textoMarca = *texto;
    Text1->SetBytes(estado_.textoMarca);
    estado_.rutaMarca = fichero;
    OlvidarVeredicto();
    ActualizarReconocer();
}

void FormDesmarcar::Borrar(QString& ruta)
{
    Command3->hide();
    CommandAnalizar->hide();
    OcultarResultados();
    OlvidarVeredicto();
    ruta.clear();
}

void FormDesmarcar::OcultarResultados()
{
    Command5->hide();
    Command6->hide();
}

void FormDesmarcar::ActualizarReconocer()
{
    if (!estado_.rutaOriginal.isEmpty() && !estado_.rutaMarcada.isEmpty() && !estado_.rutaMarca.isEmpty()) {
        Command3->show();
        CommandAnalizar->show();
    }
}

void FormDesmarcar::Reconocer()
{
    // The open viewer shows the previous recognition, whose files are about to
    // be replaced: it closes first (its closing step hides the two buttons).
    ventanas_.Descargar(Ventana::PasosDesmarcar);
    OcultarResultados();
    // analiza works beside the detector's scripts: its verdict is ready soon
    // after the detector's own result.
    OlvidarVeredicto();
    IniciarVeredicto();
    if (!ReconocerMarca()) {
        OlvidarVeredicto();
        return;
    }
    Command5->show();
    Command6->show();
    detectorTerminado_ = true;
    MostrarVeredicto();
}

void FormDesmarcar::IniciarVeredicto()
{
    const Entorno& e = estado_.entorno;
    auto* ejecucion = new EjecucionAsincrona(RutaAuxiliar(e, "veredicto-XXXXXX"), this);
    const QString csv = ejecucion->Carpeta() + "/" + kCsvVeredicto;
    // "--" ends the options: no file name is taken for one.
    const QList<EjecucionAsincrona::Paso> pasos = {
        {RutaInstalada(e, "analiza"),
         {"--sin-ataques", "--transformada", "inversa", "--csv", csv, "--", estado_.rutaOriginal,
          estado_.rutaMarcada, estado_.rutaMarca}}};
    ejecucion->alTerminar = [this](const EjecucionAsincrona::Resultado& r) { AlTerminarVeredicto(r); };
    // The detector's scripts, which the user waits for, go first.
    ejecucion->cortesia = 5;
    ejecucionVeredicto_ = ejecucion;
    if (!ejecucion->Iniciar(pasos)) {
        causaVeredicto_ = QStringLiteral("no se puede crear la carpeta de analiza en \"%1\": %2")
                              .arg(CarpetaAuxiliar(e), ejecucion->Error());
        ejecucionVeredicto_ = nullptr;
        delete ejecucion;
    }
}

void FormDesmarcar::AlTerminarVeredicto(const EjecucionAsincrona::Resultado& r)
{
    EjecucionAsincrona* ejecucion = ejecucionVeredicto_;
    ejecucionVeredicto_ = nullptr;
    // This is the run's own call: it goes later, its folder now.
    const std::unique_ptr<QTemporaryDir> carpeta = ejecucion->TomarCarpeta();
    ejecucion->deleteLater();
    if (!r.correcto) {
        causaVeredicto_ = QFileInfo(r.programa).fileName() + " " + r.causa;
        if (!r.linea.isEmpty())
            causaVeredicto_ += QStringLiteral(" (") + r.linea + QStringLiteral(")");
    } else {
        QFile f(carpeta->filePath(kCsvVeredicto));
        QString error;
        std::optional<TablaAnalisis> tabla;
        if (f.open(QIODevice::ReadOnly))
            tabla = LeerTablaAnalisis(f.readAll(), &error);
        else
            error = f.errorString();
        const FilaAnalisis* par = tabla ? tabla->Par("inversa") : nullptr;
        if (par)
            veredicto_ = *par;
        else
            causaVeredicto_ = QStringLiteral("la tabla de analiza no se puede leer: %1")
                                  .arg(error.isEmpty() ? QStringLiteral("no tiene la fila de la transformada inversa")
                                                       : error);
    }
    if (detectorTerminado_)
        MostrarVeredicto();
}

void FormDesmarcar::OlvidarVeredicto()
{
    // A run that is no longer wanted ends in the background and goes by itself.
    if (ejecucionVeredicto_)
        ejecucionVeredicto_->Cancelar();
    ejecucionVeredicto_ = nullptr;
    veredicto_.reset();
    causaVeredicto_.clear();
    detectorTerminado_ = false;
    MostrarVeredicto();
}

void FormDesmarcar::DetenerVeredicto()
{
    delete ejecucionVeredicto_;
    ejecucionVeredicto_ = nullptr;
}

const FilaAnalisis* FormDesmarcar::Veredicto() const
{
    return detectorTerminado_ && veredicto_ ? &*veredicto_ : nullptr;
}

bool FormDesmarcar::CalculandoVeredicto() const
{
    return ejecucionVeredicto_ != nullptr;
}

void FormDesmarcar::MostrarVeredicto()
{
    const FilaAnalisis* v = Veredicto();
    QString linea, explicacion, leido;
    if (v) {
        const QString titulo = TituloVeredicto(v->veredicto);
        linea = QStringLiteral("Veredicto (inversa): <span style=\"font-size:12pt; font-weight:bold; "
                               "color:%1\">%2</span>&nbsp; %3")
                    .arg(ColorVeredicto(v->veredicto).name(), titulo.toHtmlEscaped(),
                         CifrasVeredicto(*v).toHtmlEscaped());
        explicacion = ExplicacionVeredicto(*v);
        leido = titulo;
    } else if (detectorTerminado_ && ejecucionVeredicto_) {
        linea = QStringLiteral("Veredicto: calculando...");
    } else if (detectorTerminado_) {
        linea = QStringLiteral("Veredicto: no disponible");
        explicacion = causaVeredicto_;
    }
    LabelVeredicto->setText(linea);
    LabelVeredicto->setAccessibleName(QStringLiteral("Veredicto: ") + leido);
    LabelVeredicto->setAccessibleDescription(explicacion);
    LabelExplicacion->setText(explicacion);
    if (FormPasosDesmarcar* pasos = ventanas_.SiCargada<FormPasosDesmarcar>())
        pasos->ActualizarVeredicto();
}

bool FormDesmarcar::ReconocerMarca()
{
    const Entorno& e = estado_.entorno;
    // A stale derror.txt would stop every detection, and an old res.txt would
    // pass for this run's result: neither may outlive the start.
    QStringList salidas;
    for (const QString& f : kSalidasDetector) {
        if (!BorrarAuxiliar(e, f))
            return false;
        salidas << RutaAuxiliar(e, f);
    }
    if (!BorrarAuxiliar(e, kErrorDetector))
        return false;

    const qint16 formato = estado_.formatoImagen;
    return EjecutarYComprobar(e, GuionConvertirEnOut(formato, estado_.rutaMarcada), {RutaAuxiliar(e, "out.bmp")}) &&
           EscribirMtotal(e, estado_.textoMarca) &&
           EjecutarYComprobar(e, GuionConvertirImagenOriginal(formato, estado_.rutaOriginal),
                              {RutaAuxiliar(e, "imagOriginal.bmp")}) &&
           EjecutarYComprobar(e, GuionDesmarcarImagen(), salidas);
}

void FormDesmarcar::VerPasos(bool resultados)
{
    // A viewer already open is set back to where a new one starts.
    const bool abierta = ventanas_.SiCargada<FormPasosDesmarcar>() != nullptr;
    FormPasosDesmarcar* pasos = ventanas_.Obtener<FormPasosDesmarcar>();
    if (resultados)
        pasos->Empezar(FormPasosDesmarcar::kUltimoPaso);
    else if (abierta)
        pasos->Empezar(1);
    pasos->Show();
}
