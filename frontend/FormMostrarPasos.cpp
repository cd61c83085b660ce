/*
 * Keeps the marking viewer's step counter in the shared state, set to 1 on both loading and
 * unloading.
 */
#include "FormMostrarPasos.h"

#include "Ejecutor.h"
#include "MDIForm1.h"

FormMostrarPasos::FormMostrarPasos(MDIForm1& principal) : Formulario(principal, "Muestra Pasos", 15240, 10680) {}

void FormMostrarPasos::AlCargar()
{
    estado_.pasoMarcar = 1;
    principal_.mnuItemAbrir->setEnabled(false);
    principal_.mnuItemCerrar->setEnabled(false);
    // Closing Ventana::Marcar also runs its BorrarFicherosAuxiliares call, so loading this viewer
    // affects the auxiliary files.
    principal_.ventanas.Descargar({Ventana::Desmarcar, Ventana::Convertir1, Ventana::Imagen, Ventana::Salida,
                                   Ventana::Marcar, Ventana::PasosDesmarcar});
}

void FormMostrarPasos::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    Hide();
    principal_.HabilitarAplicaciones();
    estado_.pasoMarcar = 1;
    BorrarFicherosAuxiliares(estado_.entorno);
}
