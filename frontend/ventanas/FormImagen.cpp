/*
 * Shows one picture, either as the main view, which closes the work windows and resets the menus,
 * or beside a work window, touching neither.
 */
#include "FormImagen.h"

#include "Controles.h"

FormImagen::FormImagen(Principal& principal) : Formulario(principal, "Imagen", kDisenoTwips)
{
    Picture1 = CrearCajaImagen(this, 0, 0, 4000, 3840);
    Picture1->setAccessibleName(Caption());
    Picture1->SetIndicacion(QStringLiteral("Aplicaciones > Ver: elija una imagen JPG o BMP para verla aquí."));
}

void FormImagen::AlCargar()
{
    // The request is used up here: the next load is an ordinary one unless it is set again.
    alLado_ = estado_.imagenAlLado;
    estado_.imagenAlLado = false;
    if (alLado_)
        return;
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    principal_.SetCaption("Ridaver QVE");
    ventanas_.Descargar({Ventana::Desmarcar, Ventana::Convertir1, Ventana::MostrarPasos, Ventana::Salida,
                         Ventana::Marcar, Ventana::PasosDesmarcar});
}

void FormImagen::AlDescargar()
{
    if (!alLado_) {
        principal_.SetCaption("Ridaver QVE");
        estado_.CommonDialog1.FileName.clear();
    }
    Hide();
}
