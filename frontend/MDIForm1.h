// The main window: a multiple-document frame whose menus start every command.
// It owns the shared state and the registry of child windows, and is the
// only window that knows every other.
#pragma once

#include "CarpetaTrabajo.h"
#include "Espera.h"
#include "EstadoCompartido.h"
#include "Principal.h"
#include "RegistroVentanas.h"
#include "Servicios.h"
#include <QMainWindow>
#include <QPointer>

class QAction;
class QShortcut;
class VentanaAyuda;
class QMdiArea;
class QMenu;

class MDIForm1 : public QMainWindow, public Principal {
public:
    // rutaAplicacion is {A}, the folder that holds the auxiliary folder with
    // the tools. The private work folder is made here, under baseTrabajo.
    MDIForm1(const QString& rutaAplicacion, const Servicios& servicios,
             const QString& baseTrabajo = CarpetaTrabajo::BasePorDefecto());
    ~MDIForm1() override;

    // Start-up: shows the main window, with the geometry it had when it was
    // last closed, or the first time large enough for its largest work window
    // (maximised on a smaller screen), and the empty image window. Returns
    // false, after a message, when the work folder could not be made.
    bool Iniciar();
    // Removes the work folder (Salir, closing the main window, the end),
    // once a running analysis has been stopped.
    void EliminarCarpetaTrabajo();

    // The client size that shows the largest work window whole: its design
    // size, the child window's frame and the menu bar.
    QSize TamanoNecesario() const;

    QString Caption() const { return windowTitle(); }

private:
    CarpetaTrabajo carpetaTrabajo_;  // made before the state that names it
    // The dialog, messages and questions, which a command's wait cursor
    // leaves to the arrow; made before the state that uses them.
    ServiciosEnPausa enPausa_;

public:
    EstadoCompartido estado;
    QMdiArea* area;
    RegistroVentanas ventanas;

    // The menu tree, by the names the rest of the workbench uses.
    QMenu* mnuArchivo = nullptr;
    QAction* mnuItemAbrir = nullptr;
    QMenu* mnuRecientes = nullptr;  // the files last opened; each opens as Abrir would
    QAction* mnuItemCerrar = nullptr;
    QAction* mnuItemSalir = nullptr;
    QMenu* mnuAplicaciones = nullptr;
    QMenu* mnuItemConvertir = nullptr;
    QAction* mnuItemBMPtoJPG = nullptr;
    QAction* mnuItemBMPToJ2K = nullptr;
    QAction* mnuItemJPGToBMP = nullptr;
    QAction* mnuItemJ2KToBMP = nullptr;
    QMenu* MnuItemMarcar = nullptr;
    QMenu* mnuItemMarcarJPG = nullptr;
    QAction* MnuItemJPGUnaVez = nullptr;
    QAction* MnuItemJPGPasos = nullptr;
    QMenu* mnuItemMarcarJ2k = nullptr;
    QAction* MnuItemJ2kUnaVez = nullptr;
    QAction* MnuIteJ2kPasos = nullptr;
    QMenu* MnuItemDesmarcar = nullptr;
    QAction* MnuItemDesmarcarJPG = nullptr;
    QAction* MnuItemDesmarcarJP2 = nullptr;
    QAction* mnuVer = nullptr;
    QAction* mnuItemAnalizar = nullptr;
    QAction* mnuItemAnalizarCarpeta = nullptr;  // the set window
    QAction* mnuItemAcercaDe = nullptr;
    QShortcut* teclaAyuda = nullptr;  // F1, in every window of the workbench

    // The help window, once opened (until it is closed).
    VentanaAyuda* Ayuda() const;

    // What the child windows ask of the main window (Principal).
    EstadoCompartido& Estado() override { return estado; }
    RegistroVentanas& Ventanas() override { return ventanas; }
    void HabilitarAbrir(bool habilitar) override;
    void HabilitarCerrar(bool habilitar) override;
    void HabilitarAplicaciones() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool AdmiteFichero(const QString& fichero) const override;
    void AbrirFichero(const QString& fichero) override;
    void MostrarImagen(const QImage& imagen, const QString& titulo) override;
    void VerImagenEntera(const QString& fichero, const QString& titulo) override;
    // The image window, loaded if need be, showing a picture; its client area takes the picture's size.
    void MostrarEnVentanaImagen(const QImage& imagen, const QString& titulo);
    void MostrarAyuda(const QString& pagina) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CrearMenus();
    void RegistrarVentanas();
    // The first start: the size the largest work window needs, or maximised.
    void TamanoInicial();
    void GuardarGeometria();
    void ActualizarRecientes();

    // Commands of the menus.
    void Abrir();
    void AbrirElegido(const QString& anterior);
    void Cerrar();
    void Salir();
    void Ver();
    void AcercaDe();
    void ElegirConversion(const QString& caption, qint16 tipo, const QString& extension);
    void MarcarDeUnaVez(const QString& caption, qint16 tipo, const QString& extension);
    void MarcarPorPasos(const QString& caption, qint16 formato);
    void ReconocerMarca(const QString& caption, qint16 formato);
    void Analizar();
    void AnalizarCarpeta();

    // The help page of the window in use.
    QString PaginaActiva() const;

    Servicios servicios_;
    bool terminando_ = false;
    QPointer<VentanaAyuda> ayuda_;
};
