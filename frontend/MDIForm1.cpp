#include "MDIForm1.h"

#include "Ejecutor.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "FormSalida.h"
#include "Twips.h"
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {
Entorno EntornoDe(const QString& rutaAplicacion, const Servicios& s, const CarpetaTrabajo& trabajo)
{
    return Entorno{rutaAplicacion, Dialecto::Posix, s.procesos, s.mensajes, trabajo.Ruta()};
}
} // namespace

MDIForm1::MDIForm1(const QString& rutaAplicacion, const Servicios& servicios, const QString& baseTrabajo)
    : carpetaTrabajo_(baseTrabajo),
      estado(EntornoDe(rutaAplicacion, servicios, carpetaTrabajo_), servicios.dialogo),
      area(new QMdiArea),
      ventanas(area),
      servicios_(servicios)
{
    SetCaption("Ridaver QVE");
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area);
    CrearMenus();
    RegistrarVentanas();
    resize(TwipsAPixeles(9615), TwipsAPixeles(6855) + menuBar()->sizeHint().height());
}

MDIForm1::~MDIForm1()
{
    ventanas.Abandonar();
}

bool MDIForm1::Iniciar()
{
    // Without its own folder the workbench would write into {A}: it does not start.
    if (!carpetaTrabajo_.Creada()) {
        servicios_.mensajes->MostrarError(carpetaTrabajo_.Error());
        return false;
    }
    show();
    ventanas.Obtener<FormImagen>()->Show();
    return true;
}

void MDIForm1::CrearMenus()
{
    mnuArchivo = menuBar()->addMenu("Archivo");
    mnuItemAbrir = mnuArchivo->addAction("Abrir", this, [this] { Abrir(); });
    mnuItemCerrar = mnuArchivo->addAction("Cerrar", this, [this] { Cerrar(); });
    mnuItemSalir = mnuArchivo->addAction("Salir", this, [this] { Salir(); });
    mnuItemAbrir->setEnabled(false);
    mnuItemCerrar->setEnabled(false);

    mnuAplicaciones = menuBar()->addMenu("Aplicaciones");
    mnuItemConvertir = mnuAplicaciones->addMenu("Convertir...");
    mnuItemBMPtoJPG = mnuItemConvertir->addAction("BMP en JPG", this,
        [this] { ElegirConversion("Convertir BMP en JPG", 1, ".jpg"); });
    mnuItemBMPToJ2K = mnuItemConvertir->addAction("BMP en JP2", this,
        [this] { ElegirConversion("Convertir BMP en JP2", 2, ".jp2"); });
    mnuItemJPGToBMP = mnuItemConvertir->addAction("JPG en BMP", this,
        [this] { ElegirConversion("Convertir JPG en BMP", 3, ".bmp"); });
    mnuItemJ2KToBMP = mnuItemConvertir->addAction("JP2 en BMP", this,
        [this] { ElegirConversion("Convertir JP2 en BMP", 4, ".bmp"); });

    MnuItemMarcar = mnuAplicaciones->addMenu("Marcar...");
    mnuItemMarcarJPG = MnuItemMarcar->addMenu("JPG");
    MnuItemJPGUnaVez = mnuItemMarcarJPG->addAction("De una vez", this,
        [this] { MarcarDeUnaVez("Marcar JPG", 7, ".jpg"); });
    MnuItemJPGPasos = mnuItemMarcarJPG->addAction("Por Pasos", this,
        [this] { MarcarPorPasos("Marcar JPG paso a paso", 1); });
    mnuItemMarcarJ2k = MnuItemMarcar->addMenu("JP2");
    MnuItemJ2kUnaVez = mnuItemMarcarJ2k->addAction("De una vez", this,
        [this] { MarcarDeUnaVez("Marcar JPG2000", 8, ".jp2"); });
    MnuIteJ2kPasos = mnuItemMarcarJ2k->addAction("Por Pasos", this,
        [this] { MarcarPorPasos("Marcar JP2 paso a paso", 2); });

    MnuItemDesmarcar = mnuAplicaciones->addMenu("Reconocer Marca...");
    MnuItemDesmarcarJPG = MnuItemDesmarcar->addAction("JPG", this,
        [this] { ReconocerMarca("Obtener Marca en JPG", 1); });
    MnuItemDesmarcarJP2 = MnuItemDesmarcar->addAction("JP2", this,
        [this] { ReconocerMarca("Obtener Marca en JP2", 2); });
    mnuVer = mnuAplicaciones->addAction("Ver", this, [this] { Ver(); });

    mnuItemAcercaDe = menuBar()->addAction("Acerca de...", this, [this] { AcercaDe(); });
}

void MDIForm1::RegistrarVentanas()
{
    ventanas.Registrar(Ventana::Imagen, [this] { return new FormImagen(*this); });
    ventanas.Registrar(Ventana::Convertir1, [this] { return new FormConvertir1(*this); });
    ventanas.Registrar(Ventana::Marcar, [this] { return new FormMarcar(*this); });
    ventanas.Registrar(Ventana::MostrarPasos, [this] { return new FormMostrarPasos(*this); });
    ventanas.Registrar(Ventana::Desmarcar, [this] { return new FormDesmarcar(*this); });
    ventanas.Registrar(Ventana::PasosDesmarcar, [this] { return new FormPasosDesmarcar(*this); });
    ventanas.Registrar(Ventana::Salida, [this] { return new FormSalida(*this); });
}

void MDIForm1::HabilitarAplicaciones()
{
    mnuItemConvertir->menuAction()->setEnabled(true);
    MnuItemMarcar->menuAction()->setEnabled(true);
    mnuVer->setEnabled(true);
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    if (!terminando_)
        ventanas.DescargarTodas();
    carpetaTrabajo_.Eliminar();
    e->accept();
}

void MDIForm1::Salir()
{
    BorrarFicherosAuxiliares(estado.entorno);
    // The application ends at once: no window's closing step runs.
    terminando_ = true;
    ventanas.Abandonar();
    carpetaTrabajo_.Eliminar();
    servicios_.terminar();
}

void MDIForm1::AcercaDe()
{
    ventanas.Obtener<FormSalida>()->Show();
}

void MDIForm1::ElegirConversion(const QString& caption, qint16 tipo, const QString& extension)
{
    FormConvertir1* f = ventanas.Obtener<FormConvertir1>();
    f->Show();
    f->SetCaption(caption);
    mnuItemAbrir->setEnabled(true);
    estado.tipoOperacion = tipo;
    estado.extensionDestino = extension;
    f->OcultarEntrada();
}

void MDIForm1::MarcarDeUnaVez(const QString& caption, qint16 tipo, const QString& extension)
{
    FormMarcar* f = ventanas.Obtener<FormMarcar>();
    f->SetCaption(caption);
    mnuItemAbrir->setEnabled(true);
    estado.tipoOperacion = tipo;
    estado.extensionDestino = extension;
    f->Show();
    f->OcultarEntrada();
}

void MDIForm1::MarcarPorPasos(const QString& caption, qint16 formato)
{
    // The window's load step still sees the previous format.
    FormMostrarPasos* f = ventanas.Obtener<FormMostrarPasos>();
    f->SetCaption(caption);
    f->Show();
    estado.formatoImagen = formato;
}

void MDIForm1::ReconocerMarca(const QString& caption, qint16 formato)
{
    estado.formatoImagen = formato;
    FormDesmarcar* f = ventanas.Obtener<FormDesmarcar>();
    f->Show();
    f->SetCaption(caption);
}
