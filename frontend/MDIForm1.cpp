#include "MDIForm1.h"

#include "Ejecutor.h"
#include "FormAnalisis.h"
#include "FormLote.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "FormSalida.h"
#include "Preferencias.h"
#include "Twips.h"
#include "VentanaAyuda.h"
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

MDIForm1::MDIForm1(const QString& rutaAplicacion, const Servicios& servicios, const QString& baseTrabajo)
    : carpetaTrabajo_(baseTrabajo),
      enPausa_(servicios),
      estado(Entorno{rutaAplicacion, Dialecto::Posix, servicios.procesos, &enPausa_, carpetaTrabajo_.Ruta()},
             &enPausa_, &enPausa_),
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
    // F10 opens the menus, as in the other desktop programs (Alt does too).
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(mnuArchivo->menuAction()); });
    // F1 opens the help at the page of the window in use, from any window
    // of the workbench.
    teclaAyuda = new QShortcut(QKeySequence::HelpContents, this);
    teclaAyuda->setContext(Qt::ApplicationShortcut);
    connect(teclaAyuda, &QShortcut::activated, this, [this] { MostrarAyuda(PaginaActiva()); });
}

QString MDIForm1::PaginaActiva() const
{
    // A window that scrolls sits in its scroll area, inside the frame.
    if (const QMdiSubWindow* marco = area->activeSubWindow()) {
        const QWidget* w = marco->widget();
        const auto* f = dynamic_cast<const Formulario*>(w);
        if (!f && w)
            for (const QWidget* hija : w->findChildren<QWidget*>())
                if ((f = dynamic_cast<const Formulario*>(hija)))
                    break;
        if (f)
            return PaginaAyuda(f->Id());
    }
    return PaginaAyuda(Ventana::Salida);
}

VentanaAyuda* MDIForm1::Ayuda() const
{
    return ayuda_;
}

void MDIForm1::MostrarAyuda(const QString& pagina)
{
    if (!ayuda_) {
        ayuda_ = new VentanaAyuda(estado.entorno.rutaAplicacion + "/ayuda", this);
        ayuda_->setAttribute(Qt::WA_DeleteOnClose);
    }
    ayuda_->MostrarPagina(pagina);
    ayuda_->show();
    ayuda_->raise();
    ayuda_->activateWindow();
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
    const QByteArray geometria = GeometriaGuardada();
    if (geometria.isEmpty() || !restoreGeometry(geometria))
        TamanoInicial();
    show();
    ventanas.Obtener<FormImagen>()->Show();
    return true;
}

QSize MDIForm1::TamanoNecesario() const
{
    QSize hija;
    for (const QSize& diseno : {FormImagen::kDisenoTwips, FormConvertir1::kDisenoTwips, FormMarcar::kDisenoTwips,
                                FormMostrarPasos::kDisenoTwips, FormDesmarcar::kDisenoTwips,
                                FormPasosDesmarcar::kDisenoTwips, FormSalida::kDisenoTwips,
                                FormAnalisis::kDisenoTwips, FormLote::kDisenoTwips})
        hija = hija.expandedTo(QSize(TwipsAPixeles(diseno.width()), TwipsAPixeles(diseno.height())));
    // The frame a child window gets around a client area of that size.
    class Cliente : public QWidget {
    public:
        explicit Cliente(QSize tamano) : tamano_(tamano) {}
        QSize sizeHint() const override { return tamano_; }

    private:
        QSize tamano_;
    };
    // A child window draws no frame while it has no parent.
    QWidget padre;
    auto* marco = new QMdiSubWindow(&padre);
    marco->setWidget(new Cliente(hija));
    return marco->sizeHint() + QSize(0, menuBar()->sizeHint().height());
}

void MDIForm1::TamanoInicial()
{
    const QScreen* pantalla = screen();
    if (!pantalla)
        return;  // the design size of the constructor
    const QSize cliente = TamanoNecesario();
    // The frame of the main window is not known before it is shown: a title
    // bar's height is what it usually adds.
    const QRect disponible = pantalla->availableGeometry();
    const int titulo = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (cliente.width() > disponible.width() || cliente.height() + titulo > disponible.height()) {
        // The whole screen also where no window manager maximises.
        resize(disponible.size() - QSize(0, titulo));
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(cliente);
    }
}

void MDIForm1::GuardarGeometria()
{
    ::GuardarGeometria(saveGeometry());
}

// Every menu and item has a mnemonic ("&"), unique in its menu. The bar's
// letters (A, L, D) are taken by no button of any window: the bar's keys work
// in every window, and a button of the same letter would make both ambiguous.
void MDIForm1::CrearMenus()
{
    using namespace Operacion;
    mnuArchivo = menuBar()->addMenu("&Archivo");
    mnuItemAbrir = mnuArchivo->addAction("&Abrir", this, ConEspera(this, [this] { Abrir(); }));
    mnuRecientes = mnuArchivo->addMenu("&Recientes");
    mnuRecientes->setObjectName("recientes");
    mnuItemCerrar = mnuArchivo->addAction("&Cerrar", this, ConEspera(this, [this] { Cerrar(); }));
    mnuItemSalir = mnuArchivo->addAction("&Salir", this, ConEspera(this, [this] { Salir(); }));
    mnuItemAbrir->setShortcut(QKeySequence::Open);
    mnuItemSalir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuItemAbrir->setEnabled(false);
    mnuItemCerrar->setEnabled(false);
    // Recientes opens as Abrir does: only while Abrir is enabled.
    connect(mnuItemAbrir, &QAction::changed, this, [this] { ActualizarRecientes(); });
    connect(mnuRecientes, &QMenu::aboutToShow, this, [this] { ActualizarRecientes(); });
    ActualizarRecientes();

    mnuAplicaciones = menuBar()->addMenu("Ap&licaciones");
    mnuItemConvertir = mnuAplicaciones->addMenu("&Convertir...");
    mnuItemBMPtoJPG = mnuItemConvertir->addAction("&BMP en JPG", this,
        ConEspera(this, [this] { ElegirConversion("Convertir BMP en JPG", kBmpAJpg, ".jpg"); }));
    mnuItemBMPToJ2K = mnuItemConvertir->addAction("BMP &en JP2", this,
        ConEspera(this, [this] { ElegirConversion("Convertir BMP en JP2", kBmpAJp2, ".jp2"); }));
    mnuItemJPGToBMP = mnuItemConvertir->addAction("&JPG en BMP", this,
        ConEspera(this, [this] { ElegirConversion("Convertir JPG en BMP", kJpgABmp, ".bmp"); }));
    mnuItemJ2KToBMP = mnuItemConvertir->addAction("JP&2 en BMP", this,
        ConEspera(this, [this] { ElegirConversion("Convertir JP2 en BMP", kJp2ABmp, ".bmp"); }));

    MnuItemMarcar = mnuAplicaciones->addMenu("&Marcar...");
    mnuItemMarcarJPG = MnuItemMarcar->addMenu("&JPG");
    MnuItemJPGUnaVez = mnuItemMarcarJPG->addAction("&De una vez", this,
        ConEspera(this, [this] { MarcarDeUnaVez("Marcar JPG", kMarcarJpg, ".jpg"); }));
    MnuItemJPGPasos = mnuItemMarcarJPG->addAction("&Por Pasos", this,
        ConEspera(this, [this] { MarcarPorPasos("Marcar JPG paso a paso", 1); }));
    mnuItemMarcarJ2k = MnuItemMarcar->addMenu("JP&2");
    MnuItemJ2kUnaVez = mnuItemMarcarJ2k->addAction("&De una vez", this,
        ConEspera(this, [this] { MarcarDeUnaVez("Marcar JPG2000", kMarcarJp2, ".jp2"); }));
    MnuIteJ2kPasos = mnuItemMarcarJ2k->addAction("&Por Pasos", this,
        ConEspera(this, [this] { MarcarPorPasos("Marcar JP2 paso a paso", 2); }));

    MnuItemDesmarcar = mnuAplicaciones->addMenu("&Reconocer Marca...");
    MnuItemDesmarcarJPG = MnuItemDesmarcar->addAction("&JPG", this,
        ConEspera(this, [this] { ReconocerMarca("Obtener Marca en JPG", 1); }));
    MnuItemDesmarcarJP2 = MnuItemDesmarcar->addAction("JP&2", this,
        ConEspera(this, [this] { ReconocerMarca("Obtener Marca en JP2", 2); }));
    mnuVer = mnuAplicaciones->addAction("&Ver", this, ConEspera(this, [this] { Ver(); }));
    mnuItemAnalizar = mnuAplicaciones->addAction("&Analizar...", this, ConEspera(this, [this] { Analizar(); }));
    mnuItemAnalizarCarpeta =
        mnuAplicaciones->addAction("A&nalizar carpeta...", this, ConEspera(this, [this] { AnalizarCarpeta(); }));

    mnuItemAcercaDe = menuBar()->addAction("Acerca &de...", this, ConEspera(this, [this] { AcercaDe(); }));
}

// The entries are made anew each time the list or the operation may have
// changed, numbered 1 to 8; those that Abrir would not take for the current
// operation are disabled.
void MDIForm1::ActualizarRecientes()
{
    // The entry that was chosen may be the one running this: none is deleted at once.
    for (QAction* a : mnuRecientes->actions()) {
        mnuRecientes->removeAction(a);
        a->deleteLater();
    }
    const QStringList recientes = FicherosRecientes();
    for (qsizetype i = 0; i < recientes.size(); ++i) {
        const QString fichero = recientes[i];
        QAction* a = mnuRecientes->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(fichero).replace('&', QStringLiteral("&&"))));
        a->setEnabled(AdmiteFichero(fichero));
        connect(a, &QAction::triggered, this, ConEspera(this, [this, fichero] {
            AbrirFichero(fichero);
            // A file that is gone is offered no more.
            if (!QFileInfo::exists(fichero)) {
                QuitarReciente(fichero);
                ActualizarRecientes();
            }
        }));
    }
    mnuRecientes->menuAction()->setEnabled(mnuItemAbrir->isEnabled() && !recientes.isEmpty());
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
    ventanas.Registrar(Ventana::Analisis, [this] { return new FormAnalisis(*this); });
    ventanas.Registrar(Ventana::Lote, [this] { return new FormLote(*this); });
}

void MDIForm1::HabilitarAbrir(bool habilitar)
{
    mnuItemAbrir->setEnabled(habilitar);
}

void MDIForm1::HabilitarCerrar(bool habilitar)
{
    mnuItemCerrar->setEnabled(habilitar);
}

void MDIForm1::HabilitarAplicaciones()
{
    mnuItemConvertir->menuAction()->setEnabled(true);
    MnuItemMarcar->menuAction()->setEnabled(true);
    mnuVer->setEnabled(true);
}

void MDIForm1::EliminarCarpetaTrabajo()
{
    // The analysis runs its tool in the work folder and in the background.
    if (FormAnalisis* analisis = ventanas.SiCargada<FormAnalisis>())
        analisis->Detener();
    if (FormLote* lote = ventanas.SiCargada<FormLote>())
        lote->Detener();
    // So does the recognition window, for its verdict.
    if (FormDesmarcar* reconocer = ventanas.SiCargada<FormDesmarcar>())
        reconocer->DetenerVeredicto();
    carpetaTrabajo_.Eliminar();
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    EsperaOrden espera;  // the closing steps clean up
    if (!terminando_) {
        GuardarGeometria();
        ventanas.DescargarTodas();
    }
    carpetaTrabajo_.Eliminar();
    e->accept();
}

void MDIForm1::Salir()
{
    GuardarGeometria();
    BorrarFicherosAuxiliares(estado.entorno);
    // The application ends at once: no window's closing step runs.
    terminando_ = true;
    EliminarCarpetaTrabajo();
    ventanas.Abandonar();
    servicios_.terminar();
}

void MDIForm1::AcercaDe()
{
    ventanas.Descargar({Ventana::Analisis, Ventana::Lote});
    ventanas.Obtener<FormSalida>()->Show();
}

void MDIForm1::ElegirConversion(const QString& caption, qint16 tipo, const QString& extension)
{
    ventanas.Descargar({Ventana::Analisis, Ventana::Lote});
    FormConvertir1* f = ventanas.Obtener<FormConvertir1>();
    f->Show();
    f->SetCaption(caption);
    mnuItemAbrir->setEnabled(true);
    estado.tipoOperacion = tipo;
    estado.extensionDestino = extension;
    // The result of another operation would be stale: both sides go.
    f->OcultarTodo();
}

void MDIForm1::MarcarDeUnaVez(const QString& caption, qint16 tipo, const QString& extension)
{
    ventanas.Descargar({Ventana::Analisis, Ventana::Lote});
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
    ventanas.Descargar({Ventana::Analisis, Ventana::Lote});
    // The window's load step still sees the previous format.
    FormMostrarPasos* f = ventanas.Obtener<FormMostrarPasos>();
    f->SetCaption(caption);
    f->Show();
    estado.formatoImagen = formato;
}

void MDIForm1::ReconocerMarca(const QString& caption, qint16 formato)
{
    ventanas.Descargar({Ventana::Analisis, Ventana::Lote});
    estado.formatoImagen = formato;
    FormDesmarcar* f = ventanas.Obtener<FormDesmarcar>();
    f->Show();
    f->SetCaption(caption);
}

// The analysis window keeps its choices and results when it is chosen again.
void MDIForm1::Analizar()
{
    ventanas.Descargar(Ventana::Lote);
    ventanas.Obtener<FormAnalisis>()->Show();
}

// So does the set window.
void MDIForm1::AnalizarCarpeta()
{
    ventanas.Descargar(Ventana::Analisis);
    ventanas.Obtener<FormLote>()->Show();
}
