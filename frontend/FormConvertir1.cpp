/*
 * Shows an input picture beside its conversion and runs the conversion. Archivo > Abrir fills the
 * input side and sets estado_.ficheroSalida; the button then calls Convertir, which picks a script
 * by estado_.tipoOperacion and, on success, passes a picture to MostrarResultado. Abrir must
 * therefore come before Convertir. Loading and unloading the window also switch the file menu
 * items and close other windows.
 */
#include "FormConvertir1.h"

#include "Controles.h"
#include "Ejecutor.h"
#include "MDIForm1.h"
#include "Twips.h"

FormConvertir1::FormConvertir1(MDIForm1& principal) : Formulario(principal, "Convertir", 15480, 10440)
{
    const QFont cabecera = Fuente("MS Sans Serif", 13.5, true);
    const QFont ruta = Fuente("Arial", 8.25, true);
    Shape1 = CrearRectangulo(this, 480, 1320, 6255, 6255);
    Shape2 = CrearRectangulo(this, 8760, 1320, 6255, 6255);
    Label3 = CrearEtiqueta(this, "Original", 1560, 840, 3495, 375, cabecera);
    Label4 = CrearEtiqueta(this, "Resultado", 10440, 840, 3135, 375, cabecera);
    Picture1 = CrearCajaImagen(this, 960, 1800, 5055, 5175);
    Picture2 = CrearCajaImagen(this, 9480, 1920, 4815, 5055);
    Label1 = CrearEtiqueta(this, "", 720, 7080, 5775, 375, ruta);
    Label2 = CrearEtiqueta(this, "", 9120, 7080, 5775, 375, ruta);
    Command1 = CrearBoton(this, "Convertir", 6960, 3480, 1575, 615);
    Command2 = CrearBoton(this, "Salir", 12360, 9240, 1575, 615);
    // Nothing shows until a file is opened, which makes the input side visible.
    OcultarTodo();
    connect(Command1, &QPushButton::clicked, this, [this] { Convertir(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
}

void FormConvertir1::AlCargar()
{
    principal_.mnuItemAbrir->setEnabled(true);
    principal_.mnuItemCerrar->setEnabled(false);
    principal_.ventanas.Descargar({Ventana::Imagen, Ventana::Salida, Ventana::Marcar, Ventana::MostrarPasos,
                                   Ventana::Desmarcar, Ventana::PasosDesmarcar});
}

// Emptying the file name and disabling both menu items leaves no input file behind for the next
// window.
void FormConvertir1::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    principal_.mnuItemCerrar->setEnabled(false);
    principal_.mnuItemAbrir->setEnabled(false);
    Hide();
}

void FormConvertir1::OcultarEntrada()
{
    Picture1->hide();
    Label1->hide();
    Command1->hide();
}

void FormConvertir1::OcultarTodo()
{
    OcultarEntrada();
    Picture2->hide();
    Label2->hide();
}

void FormConvertir1::Convertir()
{
    const Entorno& e = estado_.entorno;
    const QString salida = estado_.ficheroSalida;
    switch (estado_.tipoOperacion) {
    case 1:
    case 3:
        // The label is also the script's input here, so its text must remain the plain full path.
        if (EjecutarYComprobar(e, GuionConvertir(Label1->text(), salida), {salida}))
            MostrarResultado(salida);
        break;
    case 2:
        // A JPEG 2000 file cannot be shown: the result side shows the input bitmap.
        if (EjecutarYComprobar(e, GuionConvAJP2(estado_.CommonDialog1.FileName, salida), {salida}))
            MostrarResultado(estado_.CommonDialog1.FileName);
        break;
    case 4:
        if (EjecutarYComprobar(e, GuionConvABMP(estado_.CommonDialog1.FileName, salida), {salida}))
            MostrarResultado(salida);
        break;
    default:
        break;
    }
}

void FormConvertir1::MostrarResultado(const QString& imagen)
{
    // If the picture cannot be read, the result side keeps its earlier state, label included.
    if (!Picture2->CargarFichero(imagen, *estado_.entorno.mensajes))
        return;
    // The label names the output, not the picture shown: for foo.bmp converted to JPEG 2000, the
    // box shows foo.bmp above the path of foo.jp2.
    Label2->setText(estado_.ficheroSalida);
    Picture2->Recortar5000();
    Picture2->show();
    Label2->show();
}
