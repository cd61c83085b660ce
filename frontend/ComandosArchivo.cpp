// Archivo > Abrir, Archivo > Cerrar and Aplicaciones > Ver.
#include "Controles.h"
#include "Ejecutor.h"
#include "FormConvertir1.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "MDIForm1.h"
#include "Twips.h"
#include <QMdiSubWindow>

namespace {

QString FiltroDe(qint16 tipo)
{
    switch (tipo) {
    case 1:
    case 2: return "BMP (*.bmp)|*.bmp";
    case 3:
    case 7: return "JPG (*.jpg)|*.jpg";
    case 4:
    case 8: return "JPG2000 (*.jp2)|*.jp2";
    default: return {};
    }
}

} // namespace

void MDIForm1::Abrir()
{
    const qint16 tipo = estado.tipoOperacion;
    const QString filtro = FiltroDe(tipo);
    if (filtro.isEmpty())
        return;
    DialogoComun& dialogo = estado.CommonDialog1;
    const QString anterior = dialogo.FileName;
    dialogo.Filter = filtro;
    dialogo.ShowOpen();
    const QString fichero = dialogo.FileName;
    if (fichero.isEmpty())
        return;

    // Everything that can fail comes first, so that a failure leaves the
    // windows, the menus and the current input file as they were.
    const Entorno& e = estado.entorno;
    QString rutaImagen = fichero;
    if (tipo == 4 || tipo == 8) {
        if (!ConvertirParaMostrar(e, fichero, estado.rutaImgCorrecta)) {
            dialogo.FileName = anterior;
            return;
        }
        rutaImagen = estado.rutaImgCorrecta;
    }
    const std::optional<QImage> imagen = LeerImagen(rutaImagen, *e.mensajes);
    if (!imagen || (tipo == 7 && !EscribirJpgEnBmp(e, fichero))) {
        if (tipo == 4)
            BorrarImgCorrecta(e);
        dialogo.FileName = anterior;
        return;
    }

    CajaImagen* picture = nullptr;
    QLabel* etiqueta = nullptr;
    QWidget* boton = nullptr;
    Formulario* destino = nullptr;
    if (tipo <= 4) {
        FormConvertir1* f = ventanas.Obtener<FormConvertir1>();
        picture = f->Picture1;
        etiqueta = f->Label1;
        boton = f->Command1;
        destino = f;
    } else {
        FormMarcar* f = ventanas.Obtener<FormMarcar>();
        picture = f->Picture1;
        etiqueta = f->Label1;
        boton = f->Command1;
        destino = f;
    }
    picture->Cls();
    picture->MostrarImagen(*imagen);
    SetCaption("Ridaver QVE -" + dialogo.FileTitle());
    etiqueta->setText(fichero);
    if (tipo == 4)
        BorrarImgCorrecta(e);

    picture->Recortar5000();
    picture->show();
    etiqueta->show();
    boton->show();
    destino->Show();

    estado.ficheroSalida = fichero.chopped(qMin<qsizetype>(4, fichero.size())) + estado.extensionDestino;
    mnuItemCerrar->setEnabled(true);
    mnuItemAbrir->setEnabled(false);
}

void MDIForm1::Cerrar()
{
    estado.CommonDialog1.FileName.clear();
    SetCaption("Ridaver QVE ");
    mnuItemAbrir->setEnabled(true);
    mnuItemCerrar->setEnabled(false);
    const qint16 tipo = estado.tipoOperacion;
    if (tipo >= 1 && tipo <= 4) {
        if (FormConvertir1* f = ventanas.SiCargada<FormConvertir1>())
            f->OcultarTodo();
    } else if (tipo == 7 || tipo == 8) {
        if (FormMarcar* f = ventanas.SiCargada<FormMarcar>())
            f->OcultarTodo();
    }
}

void MDIForm1::Ver()
{
    DialogoComun& dialogo = estado.CommonDialog1;
    dialogo.Filter = "JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp";
    dialogo.ShowOpen();
    if (dialogo.FileName.isEmpty())
        return;
    // Loading the image window may close another window, which empties the file name.
    const QString fichero = dialogo.FileName;
    const QString titulo = dialogo.FileTitle();
    const std::optional<QImage> imagen = LeerImagen(fichero, *estado.entorno.mensajes);
    if (!imagen)
        return;

    FormImagen* f = ventanas.Obtener<FormImagen>();
    f->Picture1->Cls();
    f->Picture1->MostrarImagen(*imagen);
    f->SetCaption(titulo);
    f->Show();
    QMdiSubWindow* marco = f->Marco();
    marco->resize(marco->width(), f->Picture1->height());
    marco->resize(f->Picture1->width(), marco->height());
}
