/*
 * Sets the shared recognition step to 1 on loading and unloading, so each viewing starts from the
 * first step; unloading also clears up the auxiliary files.
 */
#include "FormPasosDesmarcar.h"

#include "Ejecutor.h"
#include "MDIForm1.h"

FormPasosDesmarcar::FormPasosDesmarcar(MDIForm1& principal)
    : Formulario(principal, "Muestra Pasos", 15240, 10680)
{
}

void FormPasosDesmarcar::AlCargar()
{
    estado_.pasoDesmarcar = 1;
    principal_.mnuItemAbrir->setEnabled(false);
    principal_.mnuItemCerrar->setEnabled(false);
}

void FormPasosDesmarcar::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    Hide();
    principal_.HabilitarAplicaciones();
    estado_.pasoDesmarcar = 1;
    BorrarFicherosAuxiliares(estado_.entorno);
}
