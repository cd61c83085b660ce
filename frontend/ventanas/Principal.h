// The main window as a child window sees it: the few things a window asks of
// it. The main window implements this; a window knows no more of it, so that
// only the main window and the program know every window.
//
//   void FormConvertir1::AlCargar()
//   {
//       principal_.HabilitarAbrir(true);
//       principal_.HabilitarCerrar(false);
//       ventanas_.Descargar({Ventana::Imagen, ...});
//   }
#pragma once

class QImage;
class QString;
class RegistroVentanas;
struct EstadoCompartido;

class Principal {
public:
    // The state every window shares, and the registry of the child windows.
    virtual EstadoCompartido& Estado() = 0;
    virtual RegistroVentanas& Ventanas() = 0;

    // Enables or disables Archivo > Abrir (and with it Recientes) and Archivo > Cerrar.
    virtual void HabilitarAbrir(bool habilitar) = 0;
    virtual void HabilitarCerrar(bool habilitar) = 0;
    // Enables "Convertir...", "Marcar..." and "Ver" (the closing of the step
    // viewers and of the recognition window does it).
    virtual void HabilitarAplicaciones() = 0;
    // The main window's title.
    virtual void SetCaption(const QString& caption) = 0;

    // Whether Archivo > Abrir would take this file now: Abrir is enabled and
    // the file has an extension of the operation's filter (any case).
    virtual bool AdmiteFichero(const QString& fichero) const = 0;
    // Archivo > Abrir with a file chosen another way (dropped on a work
    // window, or from Recientes): the same checks and steps as after the
    // dialog. Nothing happens when AdmiteFichero says no.
    virtual void AbrirFichero(const QString& fichero) = 0;
    // Shows a picture in the image window, whose client area takes its size
    // (Ver, and a click on a picture of the analysis window).
    // The image window opens beside the window that asks, which stays open.
    virtual void MostrarImagen(const QImage& imagen, const QString& titulo) = 0;
    // Shows a user's picture file whole in the image window, beside the
    // window that asks (a JPEG 2000 file through a bitmap copy); a file that
    // cannot be read is a message.
    virtual void VerImagenEntera(const QString& fichero, const QString& titulo) = 0;
    // Opens the help window at a page ("veredicto.html", "ventanas.html#analisis"),
    // beside the window in use.
    virtual void MostrarAyuda(const QString& pagina) = 0;

protected:
    ~Principal() = default;
};
