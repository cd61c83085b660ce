/*
 * Builds a window with an input side and a result side and runs the conversion chosen in
 * estado_.tipoOperacion. That shared field also picks the hint and the title. Convertir takes the
 * output path from estado_.ficheroSalida and the input path from Label1 or the shared file dialog,
 * depending on the operation, so these must be set before the button is pressed. Only a run that
 * succeeds reaches MostrarResultado, which fills the right side.
 */
#include "FormConvertir1.h"

#include "Controles.h"
#include "Espera.h"
#include "Ejecutor.h"
#include "Reemplazar.h"
#include "Twips.h"
#include <QFileInfo>

FormConvertir1::FormConvertir1(Principal& principal) : Formulario(principal, "Convertir", kDisenoTwips)
{
    const QFont cabecera = Fuente("MS Sans Serif", 13.5, true);
    const QFont ruta = Fuente("Arial", 8.25, true);
    // Positions and sizes are in twips, within the design size of 15480 by 10440: the right frame
    // starts at 8760 and is 6255 wide, so it ends at 15015.
    Shape1 = CrearRectangulo(this, 480, 1320, 6255, 6255);
    Shape2 = CrearRectangulo(this, 8760, 1320, 6255, 6255);
    Label3 = CrearEtiqueta(this, "Original", 1560, 840, 3495, 375, cabecera);
    Label4 = CrearEtiqueta(this, "Resultado", 10440, 840, 3135, 375, cabecera);
    Picture1 = CrearCajaImagen(this, 960, 1800, 5055, 5175);
    Picture2 = CrearCajaImagen(this, 9480, 1920, 4815, 5055);
    Label1 = CrearEtiqueta(this, "", 720, 7080, 5775, 375, ruta);
    Label2 = CrearEtiqueta(this, "", 9120, 7080, 5775, 375, ruta);
    Command1 = CrearBoton(this, "&Convertir", 6960, 3480, 1575, 615);
    Command2 = CrearBoton(this, "&Salir", 12360, 9240, 1575, 615);
    Picture1->SetMarco(Shape1, Label3);
    Picture2->SetMarco(Shape2, Label4);
    // Each box shows its whole picture; a click shows it at full size.
    for (CajaImagen* caja : {Picture1, Picture2}) {
        caja->SetAjustada(true);
        // The box pointer is captured by value because the loop variable is gone when a click
        // comes. The file is asked for at the click, so pictures loaded later are followed.
        caja->SetAlPulsar(ConEspera(this, [this, caja] {
            principal_.VerImagenEntera(caja->Fichero(), QFileInfo(caja->Fichero()).fileName());
        }));
    }
    AdmitirArrastre();
    OcultarTodo();
    connect(Command1, &QPushButton::clicked, this, ConEspera(this, [this] { Convertir(); }));
    connect(Command2, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
}

void FormConvertir1::AlCargar()
{
    principal_.HabilitarAbrir(true);
    principal_.HabilitarCerrar(false);
    // FormDesmarcar::AlCargar lists Convertir1 in turn, so loading either window unloads the
    // other.
    ventanas_.Descargar({Ventana::Imagen, Ventana::Salida, Ventana::Marcar, Ventana::MostrarPasos,
                         Ventana::Desmarcar, Ventana::PasosDesmarcar});
}

void FormConvertir1::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    // The JPEG 2000 branches of Convertir read their input from this shared name, so it must not
    // outlive the window.
    estado_.CommonDialog1.FileName.clear();
    principal_.HabilitarCerrar(false);
    principal_.HabilitarAbrir(false);
    Hide();
}

void FormConvertir1::OcultarEntrada()
{
    Picture1->hide();
    Label1->hide();
    Command1->hide();
    // The conversion item that hides the input has just set the operation.
    const char* indicacion = nullptr;
    switch (estado_.tipoOperacion) {
    case Operacion::kBmpAJpg: indicacion = "la imagen BMP o PNG que quiere convertir en JPG"; break;
    case Operacion::kBmpAJp2: indicacion = "la imagen BMP o PNG que quiere convertir en JP2"; break;
    case Operacion::kJpgABmp: indicacion = "la imagen JPG que quiere convertir en BMP"; break;
    case Operacion::kJp2ABmp: indicacion = "la imagen JP2 que quiere convertir en BMP"; break;
    default: break;
    }
    // For kJpgABmp the %1 becomes "la imagen JPG que quiere convertir en BMP". With an operation
    // that has no hint, the box keeps the one it had.
    if (indicacion)
        Picture1->SetIndicacion(QStringLiteral("Archivo > Abrir: elija %1, o arrástrela aquí.").arg(indicacion));
}

void FormConvertir1::OcultarTodo()
{
    OcultarEntrada();
    OcultarResultado();
}

void FormConvertir1::OcultarResultado()
{
    Picture2->hide();
    Label2->hide();
    Label2->clear();
}

void FormConvertir1::NuevaEntrada(const QString& fichero)
{
    OcultarResultado();
    // What is converted: a PNG file goes the way of a bitmap.
    const bool png = QFileInfo(fichero).suffix().compare("png", Qt::CaseInsensitive) == 0;
    const QString origen = png ? QStringLiteral("PNG") : QStringLiteral("BMP");
    switch (estado_.tipoOperacion) {
    case Operacion::kBmpAJpg: SetCaption(QStringLiteral("Convertir %1 en JPG").arg(origen)); break;
    case Operacion::kBmpAJp2: SetCaption(QStringLiteral("Convertir %1 en JP2").arg(origen)); break;
    // For JPG and JP2 inputs the title stays as it was.
    default: break;
    }
}

void FormConvertir1::Convertir()
{
    const Entorno& e = estado_.entorno;
    const QString salida = estado_.ficheroSalida;
    const qint16 tipo = estado_.tipoOperacion;
    // The operation is tested first, so nobody is asked about replacing a file when there is
    // nothing to convert.
    if (!Operacion::EsConversion(tipo) || !PermitirReemplazo(*estado_.preguntas, {salida}))
        return;
    switch (tipo) {
    case Operacion::kBmpAJpg:
        if (EjecutarYComprobar(e, GuionConvertir(Label1->text(), salida), {salida}))
            MostrarResultado(salida);
        break;
    case Operacion::kJpgABmp: {
        // convertir decodes a damaged JPEG as far as it can and says so: the
        // result's missing part is of one colour, which the user must know.
        QString avisos;
        if (EjecutarYComprobar(e, GuionConvertir(Label1->text(), salida), {salida}, &avisos)) {
            // Warnings do not make the run a failure: the picture is shown first, then the message
            // about it.
            MostrarResultado(salida);
            if (!avisos.isEmpty())
                e.mensajes->MostrarError(TextoImagenDanada(Label1->text(), avisos));
        }
        break;
    }
    case Operacion::kBmpAJp2:
        // A JPEG 2000 file cannot be shown: the result side shows the input bitmap.
        if (EjecutarYComprobar(e, GuionConvAJP2(estado_.CommonDialog1.FileName, salida), {salida}))
            MostrarResultado(estado_.CommonDialog1.FileName);
        break;
    case Operacion::kJp2ABmp:
        if (EjecutarYComprobar(e, GuionConvABMP(estado_.CommonDialog1.FileName, salida), {salida}))
            MostrarResultado(salida);
        break;
    default:
        break;
    }
}

void FormConvertir1::MostrarResultado(const QString& imagen)
{
    // If the picture cannot be loaded, the label and the box's visibility stay as they were.
    if (!Picture2->CargarFichero(imagen, *estado_.entorno.mensajes))
        return;
    // This is the output path even when the picture is another file: converting a.bmp to a.jp2
    // shows a.bmp above the path of a.jp2.
    Label2->setText(estado_.ficheroSalida);
    Picture2->Recortar5000();
    Picture2->show();
    Label2->show();
}
