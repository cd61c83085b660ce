#include "FormMarcar.h"

#include "Controles.h"
#include "Espera.h"
#include "Ejecutor.h"
#include "FicherosTexto.h"
#include "Reemplazar.h"
#include "Twips.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Returns the bits per pixel a bitmap's header declares, or 0 when the file
// cannot be read as a bitmap (the embedder then says why).
int BitsPorPixel(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray cabecera = f.read(30);
    if (cabecera.size() < 30 || !cabecera.startsWith("BM"))
        return 0;
    return static_cast<quint8>(cabecera[28]) | static_cast<quint8>(cabecera[29]) << 8;
}

} // namespace

FormMarcar::FormMarcar(Principal& principal) : Formulario(principal, "Marcar", kDisenoTwips)
{
    const QFont cabecera = Fuente("MS Sans Serif", 13.5, true);
    const QFont ruta = Fuente("Arial", 8.25, true);
    Label3 = CrearEtiqueta(this, "Imagen Original", 1200, 240, 3375, 495, cabecera, true);
    Label4 = CrearEtiqueta(this, "Imagen Marcada", 9840, 240, 4455, 495, cabecera, true);
    Shape1 = CrearRectangulo(this, 240, 840, 5895, 6495);
    Shape2 = CrearRectangulo(this, 8640, 840, 6375, 6495);
    Picture1 = CrearCajaImagen(this, 480, 1320, 5255, 5295);
    Picture2 = CrearCajaImagen(this, 9240, 1320, 5255, 5295);
    Command1 = CrearBoton(this, "&Marca", 6360, 3000, 1815, 855);
    Label1 = CrearEtiqueta(this, "Label1", 360, 6840, 5655, 375, ruta);
    Label2 = CrearEtiqueta(this, "Label2", 8760, 6840, 6135, 375, ruta);
    // Below the marked image's frame: the mark file, needed to recognise the mark.
    LabelMarca = CrearEtiqueta(this, "", 8760, 7440, 6135, 615, ruta);
    Command2 = CrearBoton(this, "&Salir", 11760, 9000, 1815, 855);
    Picture1->SetMarco(Shape1, Label3);
    Picture2->SetMarco(Shape2, Label4);
    AdmitirArrastre();
    // Each box shows its whole picture; a click shows it at full size.
    for (CajaImagen* caja : {Picture1, Picture2}) {
        caja->SetAjustada(true);
        caja->SetAlPulsar(ConEspera(this, [this, caja] {
            principal_.VerImagenEntera(caja->Fichero(), QFileInfo(caja->Fichero()).fileName());
        }));
    }
    Picture2->hide();
    Label2->hide();
    LabelMarca->hide();
    connect(Command1, &QPushButton::clicked, this, ConEspera(this, [this] { Marca(); }));
    connect(Command2, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
}

void FormMarcar::AlCargar()
{
    principal_.HabilitarAbrir(true);
    principal_.HabilitarCerrar(false);
    ventanas_.Descargar({Ventana::Desmarcar, Ventana::Convertir1, Ventana::Imagen, Ventana::Salida,
                         Ventana::MostrarPasos, Ventana::PasosDesmarcar});
}

void FormMarcar::AlDescargar()
{
    BorrarFicherosAuxiliares(estado_.entorno);
    Hide();
}

void FormMarcar::OcultarEntrada()
{
    Picture1->hide();
    Label1->hide();
    Command1->hide();
    // The marking item that hides the input has just set the operation.
    if (Operacion::EsMarcado(estado_.tipoOperacion))
        Picture1->SetIndicacion(QStringLiteral("Archivo > Abrir: elija la imagen %1 que quiere marcar, o arrástrela aquí.")
                                    .arg(estado_.tipoOperacion == Operacion::kMarcarJpg ? "JPG" : "JPG2000"));
}

void FormMarcar::OcultarTodo()
{
    OcultarEntrada();
    Picture2->hide();
    Label2->hide();
    LabelMarca->hide();
}

bool FormMarcar::MostrarMarcada()
{
    if (!Picture2->CargarFichero(RutaAuxiliar(estado_.entorno, "out.bmp"), *estado_.entorno.mensajes))
        return false;
    Picture2->Recortar5000();
    // A click shows the marked image the user keeps, not the bitmap it came from.
    Picture2->SetFichero(estado_.ficheroMarcado);
    Picture2->show();
    return true;
}

void FormMarcar::Marca()
{
    const qint16 tipo = estado_.tipoOperacion;
    if (!Operacion::EsMarcado(tipo))
        return;
    const SalidasMarcado salidas(estado_.CommonDialog1.FileName, tipo == Operacion::kMarcarJpg ? 1 : 2);
    if (!PermitirReemplazo(*estado_.preguntas, salidas.Ambas()))
        return;
    if (!(tipo == Operacion::kMarcarJpg ? MarcarJpg() : MarcarJp2()))
        return;
    Label2->setText(estado_.ficheroMarcado);
    Label2->show();
    LabelMarca->setText(QStringLiteral("Marca: ") + estado_.ultimoMarcado.marca);
    LabelMarca->show();
}

// The marked picture is shown only once both outputs are written, so that a
// failure leaves the right side as it was.
bool FormMarcar::MarcarJpg()
{
    const Entorno& e = estado_.entorno;
    const QString entrada = estado_.CommonDialog1.FileName;
    // The conversion script deletes itself; writing it again lets a second "Marca" mark again.
    if (!EjecutarYComprobar(e, GuionJpgEnBmp(entrada), {RutaAuxiliar(e, "jpgEnBmp.bmp")}))
        return false;
    const bool marcada = EjecutarMarca(e, "jpgEnBmp.bmp", entrada);
    const bool borrada = EjecutarYComprobar(e, GuionBorrarImagenMarcaJPG(), {});
    return marcada && borrada && GenerarSalidaMarcada(estado_, 1) && MostrarMarcada();
}

bool FormMarcar::MarcarJp2()
{
    const Entorno& e = estado_.entorno;
    const QString entrada = estado_.CommonDialog1.FileName;
    // Abrir left the bitmap copy; a marking deletes it, so the next one makes it again.
    if (!QFile::exists(RutaAuxiliar(e, "ImgCorrecta.bmp")) &&
        !ConvertirParaMostrar(e, entrada, estado_.rutaImgCorrecta))
        return false;
    const bool marcada = EjecutarMarca(e, "ImgCorrecta.bmp", entrada);
    if (marcada)
        e.procesos->Dormir(150);
    const bool borrada = BorrarImgCorrecta(e);
    return marcada && borrada && GenerarSalidaMarcada(estado_, 2) && MostrarMarcada();
}

bool EjecutarMarca(const Entorno& entorno, const QString& bitmap, const QString& original)
{
    // The embedder marks 24-bit rows only; a grey image becomes an 8-bit bitmap.
    const int bits = BitsPorPixel(RutaAuxiliar(entorno, bitmap));
    if (bits != 0 && bits != 24) {
        entorno.mensajes->MostrarError(
            QStringLiteral("No se puede marcar la imagen \"%1\": es de %2 bits por píxel (una imagen en escala "
                           "de grises o con paleta de colores) y solo se marcan imágenes en color de 24 bits "
                           "por píxel.")
                .arg(original)
                .arg(bits));
        return false;
    }
    return EjecutarYComprobar(entorno, GuionMarca(bitmap),
                              {RutaAuxiliar(entorno, "out.bmp"), RutaAuxiliar(entorno, "mtotal.txt")});
}

SalidasMarcado::SalidasMarcado(const QString& entrada, int tipo)
{
    const QString base = entrada.chopped(qMin<qsizetype>(4, entrada.size()));
    imagen = base + (tipo == 1 ? "_Marcada.jpg" : "_Marcada.jp2");
    marca = base + "_Marca_Generada.txt";
}

bool GenerarSalidaMarcada(EstadoCompartido& estado, int tipo)
{
    const Entorno& e = estado.entorno;
    const SalidasMarcado salidas(estado.CommonDialog1.FileName, tipo);
    const QString& marca = salidas.marca;
    const QString& salida = salidas.imagen;
    estado.ficheroMarcado = salida;

    // The mark is written to a temporary file beside its place first and takes
    // that place only after the image, so a failure never leaves a new image
    // with an old mark, nor a half-written mark. It is copied a piece at a
    // time: the mark of a large picture is tens of megabytes.
    QSaveFile fichero(marca);
    if (!CopiarFicheroTexto(e, "mtotal.txt", fichero, "\r\n"))
        return false;
    if (!EjecutarYComprobar(e, GuionParaImagenSalida(tipo, salida), {salida}))
        return false;
    if (!fichero.commit()) {
        e.mensajes->MostrarError(
            QStringLiteral("No se puede escribir el fichero \"%1\": %2.").arg(marca, fichero.errorString()));
        return false;
    }
    estado.ultimoMarcado = {estado.CommonDialog1.FileName, salida, marca};
    return true;
}
