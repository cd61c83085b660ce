// Archivo > Abrir, Archivo > Cerrar and Aplicaciones > Ver.
#include "Controles.h"
#include "Ejecutor.h"
#include "FormConvertir1.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "MDIForm1.h"
#include "Preferencias.h"
#include "Twips.h"
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>

namespace {

QString FiltroDe(qint16 tipo)
{
    switch (tipo) {
    // convertir and jasper read a PNG file as they read a bitmap.
    case Operacion::kBmpAJpg:
    case Operacion::kBmpAJp2: return "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png";
    case Operacion::kJpgABmp:
    case Operacion::kMarcarJpg: return "JPG (*.jpg)|*.jpg";
    case Operacion::kJp2ABmp:
    case Operacion::kMarcarJp2: return "JPG2000 (*.jp2)|*.jp2";
    default: return {};
    }
}

} // namespace

void MDIForm1::Abrir()
{
    const QString filtro = FiltroDe(estado.tipoOperacion);
    if (filtro.isEmpty())
        return;
    DialogoComun& dialogo = estado.CommonDialog1;
    const QString anterior = dialogo.FileName;
    dialogo.Filter = filtro;
    dialogo.ShowOpen();
    if (!dialogo.FileName.isEmpty())
        AbrirElegido(anterior);
}

bool MDIForm1::AdmiteFichero(const QString& fichero) const
{
    if (!mnuItemAbrir->isEnabled())
        return false;
    // The dialog offers only the files of the operation's filters: "*.bmp" and so on.
    const QStringList partes = FiltroDe(estado.tipoOperacion).split('|');
    for (qsizetype i = 1; i < partes.size(); i += 2) {
        if (fichero.endsWith(partes[i].mid(1), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void MDIForm1::AbrirFichero(const QString& fichero)
{
    if (!AdmiteFichero(fichero))
        return;
    DialogoComun& dialogo = estado.CommonDialog1;
    const QString anterior = dialogo.FileName;
    dialogo.Elegir(fichero);
    AbrirElegido(anterior);
}

// The dialog's file name is the file to open; `anterior` is what it was before
// the choice, restored when the file cannot be opened.
void MDIForm1::AbrirElegido(const QString& anterior)
{
    const qint16 tipo = estado.tipoOperacion;
    DialogoComun& dialogo = estado.CommonDialog1;
    const QString fichero = dialogo.FileName;

    // Everything that can fail comes first, so that a failure leaves the
    // windows, the menus and the current input file as they were.
    const Entorno& e = estado.entorno;
    const bool jp2 = tipo == Operacion::kJp2ABmp || tipo == Operacion::kMarcarJp2;
    QString rutaImagen = fichero;
    if (jp2) {
        if (!ConvertirParaMostrar(e, fichero, estado.rutaImgCorrecta)) {
            dialogo.FileName = anterior;
            return;
        }
        rutaImagen = estado.rutaImgCorrecta;
    }
    // The whole picture, shrunk to fit its box.
    const std::optional<ImagenLeida> imagen = LeerImagenAjustada(rutaImagen, *e.mensajes, TamanoRecorte());
    if (!imagen || (tipo == Operacion::kMarcarJpg && !EscribirJpgEnBmp(e, fichero))) {
        if (tipo == Operacion::kJp2ABmp)
            BorrarImgCorrecta(e);
        dialogo.FileName = anterior;
        return;
    }

    CajaImagen* picture = nullptr;
    QLabel* etiqueta = nullptr;
    QWidget* boton = nullptr;
    Formulario* destino = nullptr;
    if (Operacion::EsConversion(tipo)) {
        FormConvertir1* f = ventanas.Obtener<FormConvertir1>();
        picture = f->Picture1;
        etiqueta = f->Label1;
        boton = f->Command1;
        destino = f;
        f->NuevaEntrada(fichero);
    } else {
        FormMarcar* f = ventanas.Obtener<FormMarcar>();
        picture = f->Picture1;
        etiqueta = f->Label1;
        boton = f->Command1;
        destino = f;
    }
    picture->Cls();
    picture->MostrarImagen(*imagen);
    picture->SetFichero(fichero);
    SetCaption("Ridaver QVE -" + dialogo.FileTitle());
    etiqueta->setText(fichero);
    if (tipo == Operacion::kJp2ABmp)
        BorrarImgCorrecta(e);

    picture->Recortar5000();
    picture->show();
    etiqueta->show();
    boton->show();
    destino->Show();

    estado.ficheroSalida = fichero.chopped(qMin<qsizetype>(4, fichero.size())) + estado.extensionDestino;
    AnadirReciente(fichero);
    mnuItemCerrar->setEnabled(true);
    mnuItemAbrir->setEnabled(false);  // Recientes follows it
}

void MDIForm1::Cerrar()
{
    estado.CommonDialog1.FileName.clear();
    SetCaption("Ridaver QVE ");
    mnuItemAbrir->setEnabled(true);
    mnuItemCerrar->setEnabled(false);
    const qint16 tipo = estado.tipoOperacion;
    if (Operacion::EsConversion(tipo)) {
        if (FormConvertir1* f = ventanas.SiCargada<FormConvertir1>())
            f->OcultarTodo();
    } else if (Operacion::EsMarcado(tipo)) {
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
    const std::optional<ImagenLeida> imagen = LeerImagen(fichero, *estado.entorno.mensajes);
    if (!imagen)
        return;
    // Ver closes the work windows: the image window opened beside one of them goes first.
    if (FormImagen* f = ventanas.SiCargada<FormImagen>(); f && f->AlLado())
        ventanas.Descargar(Ventana::Imagen);
    MostrarEnVentanaImagen(imagen->vista, titulo);
}

void MDIForm1::MostrarImagen(const QImage& imagen, const QString& titulo)
{
    if (!ventanas.SiCargada<FormImagen>())
        estado.imagenAlLado = true;
    MostrarEnVentanaImagen(imagen, titulo);
}

void MDIForm1::VerImagenEntera(const QString& fichero, const QString& titulo)
{
    const Entorno& e = estado.entorno;
    QString ruta = fichero;
    const QString sufijo = QFileInfo(fichero).suffix().toLower();
    const bool jp2 = sufijo == "jp2" || sufijo == "j2k";
    // Qt reads no JPEG 2000: the display copy is made again (a marking of a
    // JPEG 2000 file uses it: the copy of that same file), and goes if it
    // was not there before.
    const bool habia = QFile::exists(RutaAuxiliar(e, "ImgCorrecta.bmp"));
    if (jp2) {
        if (!ConvertirParaMostrar(e, fichero, estado.rutaImgCorrecta))
            return;
        ruta = estado.rutaImgCorrecta;
    }
    const std::optional<ImagenLeida> imagen = LeerImagen(ruta, *e.mensajes);
    if (jp2 && !habia)
        BorrarImgCorrecta(e);
    if (imagen)
        MostrarImagen(imagen->vista, titulo);
}

void MDIForm1::MostrarEnVentanaImagen(const QImage& imagen, const QString& titulo)
{
    estado.imagenAlLado = estado.imagenAlLado && !ventanas.SiCargada<FormImagen>();
    FormImagen* f = ventanas.Obtener<FormImagen>();
    estado.imagenAlLado = false;
    f->Picture1->Cls();
    f->Picture1->MostrarImagen(imagen);
    f->SetCaption(titulo);
    f->Picture1->setAccessibleName(titulo);
    f->Show();
    // The client area takes the picture's size, the height first; the frame
    // and its title bar come on top of it.
    QMdiSubWindow* marco = f->Marco();
    const QSize borde = f->Borde();
    marco->resize(marco->width(), f->Picture1->height() + borde.height());
    marco->resize(f->Picture1->width() + borde.width(), marco->height());
}
