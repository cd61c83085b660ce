/*
 * Starts each recognition with no files chosen and closes the other work windows. On unloading it
 * empties the current file name, resets the caption and hides itself.
 */
#include "FormDesmarcar.h"

#include "FormMostrarPasos.h"
#include "MDIForm1.h"

FormDesmarcar::FormDesmarcar(MDIForm1& principal) : Formulario(principal, "Desmarcar Imagen", 15480, 9960) {}

void FormDesmarcar::AlCargar()
{
    estado_.rutaOriginal.clear();
    estado_.rutaMarcada.clear();
    estado_.rutaMarca.clear();
    // The mark's text goes together with its path, so text from an earlier choice cannot outlive
    // it.
    estado_.textoMarca.clear();
    principal_.mnuItemAbrir->setEnabled(false);
    principal_.mnuItemCerrar->setEnabled(false);
    principal_.ventanas.Descargar({Ventana::Convertir1, Ventana::Imagen, Ventana::MostrarPasos, Ventana::Salida,
                                   Ventana::Marcar, Ventana::PasosDesmarcar});
}

void FormDesmarcar::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    if (FormMostrarPasos* pasos = principal_.ventanas.SiCargada<FormMostrarPasos>())
        pasos->Hide();
    principal_.HabilitarAplicaciones();
    Hide();
}
