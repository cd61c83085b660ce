/*
 * Lays out the original and the marked image side by side and controls which parts are visible.
 * Loading it closes the other work windows, and unloading it clears up the auxiliary files.
 */
#include "FormMarcar.h"

#include "Controles.h"
#include "Ejecutor.h"
#include "MDIForm1.h"
#include "Twips.h"

FormMarcar::FormMarcar(MDIForm1& principal) : Formulario(principal, "Marcar", 15360, 10200)
{
    const QFont ruta = Fuente("Arial", 8.25, true);
    Picture1 = CrearCajaImagen(this, 480, 1320, 5255, 5295);
    Picture2 = CrearCajaImagen(this, 9240, 1320, 5255, 5295);
    Command1 = CrearBoton(this, "Marca", 6360, 3000, 1815, 855);
    Label1 = CrearEtiqueta(this, "Label1", 360, 6840, 5655, 375, ruta);
    Label2 = CrearEtiqueta(this, "Label2", 8760, 6840, 6135, 375, ruta);
    // Only the result side is hidden here; the input side appears with the window unless
    // OcultarEntrada is called.
    Picture2->hide();
    Label2->hide();
}

void FormMarcar::AlCargar()
{
    principal_.mnuItemAbrir->setEnabled(true);
    principal_.mnuItemCerrar->setEnabled(false);
    principal_.ventanas.Descargar({Ventana::Desmarcar, Ventana::Convertir1, Ventana::Imagen, Ventana::Salida,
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
}

// Hiding keeps the pictures and texts in their widgets, so a later show brings back the old
// content unless it is replaced first.
void FormMarcar::OcultarTodo()
{
    OcultarEntrada();
    Picture2->hide();
    Label2->hide();
}
