// What the tests share: scripted dialogs, collected messages, faked process
// services, and a temporary application folder with the tools in auxiliar/
// and a work folder beside it.
#pragma once

#include "Entorno.h"
#include "MDIForm1.h"
#include "ProcesosPosix.h"
#include "Servicios.h"
#include <QImage>
#include <QQueue>
#include <QTemporaryDir>
#include <memory>

// Whether the pointer is the wait cursor now.
bool CursorDeEspera();

class MensajesRecogidos : public ServicioMensajes {
public:
    void MostrarError(const QString& texto) override
    {
        textos << texto;
        esperas << CursorDeEspera();
    }
    QStringList textos;
    QList<bool> esperas;  // the wait cursor was on while each message showed
};

// Answers the questions from a queue: true for "Sí", false for "No".
class PreguntasGuionadas : public ServicioPreguntas {
public:
    bool PreguntarSiNo(const QString& texto) override;
    QQueue<bool> respuestas;
    QStringList textos;  // every question asked
    QList<bool> esperas;  // the wait cursor was on while each question showed
};

// Answers the open and save dialogs from a queue: a path, or nothing for a cancel.
class DialogoGuionado : public ServicioDialogo {
public:
    std::optional<QString> ElegirFichero(const QString& filtro) override;
    std::optional<QString> ElegirFicheroGuardar(const QString& filtro, const QString& propuesto) override;
    // The folder dialog takes its answer from the same queue; its filter is "carpeta".
    std::optional<QString> ElegirCarpeta() override { return ElegirFichero(QStringLiteral("carpeta")); }
    QQueue<std::optional<QString>> respuestas;
    QStringList filtros;     // the filter of every dialog shown
    QStringList propuestos;  // the path each save dialog proposed
    QList<bool> esperas;     // the wait cursor was on while each open dialog showed
};

// A temporary application folder {A} whose name holds blanks and shell
// characters, with auxiliar/ and the tools in it: the real ones when they are
// part of the build, the stand-ins otherwise. Beside it, a work folder with
// such a name too, for tests that run scripts without a workbench.
class CarpetaAplicacion {
public:
    explicit CarpetaAplicacion(const QString& nombre = "apl con blancos it's $(echo x) & \"y\"; `z`");
    QString Ruta() const { return ruta_; }
    // A file of {A}/auxiliar, where the tools are installed.
    QString Auxiliar(const QString& nombre = {}) const;
    // A file of the work folder beside {A}.
    QString Trabajo(const QString& nombre = {}) const;
    // The Posix scripts' environment on {A} and that work folder.
    Entorno EntornoPosix(ServiciosProceso* procesos, ServicioMensajes* mensajes) const;
    // Returns a path in a second temporary folder for the user's files.
    QString Usuario(const QString& nombre) const;
    // Replaces a tool with a sh script of the given body.
    void HerramientaSh(const QString& herramienta, const QString& cuerpo) const;
    // Puts a wrapper in the place of a tool that counts its runs and runs it.
    void Espiar(const QString& herramienta) const;
    // How often a spied tool has run.
    int Llamadas(const QString& herramienta) const;
    // The arguments the stand-in of a tool received, one per line, oldest first.
    QStringList ArgumentosRecibidos(const QString& herramienta) const;
    // Whether the real tool of that name is in the build.
    static bool Real(const QString& herramienta);

private:
    QTemporaryDir base_;
    QString ruta_;
    QString trabajo_;
    QString usuario_;
};

// What a screen reader reads as a control's name: a button's text without
// the "&" of its mnemonic, a picture box's accessible name, and so on.
QString NombreLeido(QWidget* control);
// The same for an item of a menu or of the menu bar.
QString NombreLeido(QWidget* menu, QAction* item);

// The widest block dump the tools write: eight lines of eight numbers such as
// "-1023.999999 " (the extremes of a transformed block), CR LF after each.
QByteArray BloqueMasAncho();
// Checks that every line of a box shows whole, without scrolling sideways,
// in a font still readable (7 points or more).
void ComprobarQueCabe(class CajaTexto* caja);

// Writes a 24-bit bitmap of w x h pixels with a gradient; returns its path.
QString EscribirBmp(const QString& ruta, int ancho, int alto);
// Returns the picture of a file, or a null image.
QImage Leer(const QString& ruta);
// Creates a file with the given content.
void Crear(const QString& ruta, const QByteArray& contenido = "x");
// Returns the names of the files in a folder.
QStringList Ficheros(const QString& carpeta);
// Returns every file and folder under a root with its size and time, sorted,
// to see whether anything was written there.
QStringList Inventario(const QString& raiz);

// A folder that belongs to another user, as the runtime folder of the user
// one came from after su without "-": a temporary folder given to nobody
// when the tests run as root, else /.
class CarpetaAjena {
public:
    CarpetaAjena();
    QString Ruta() const { return ruta_; }

private:
    QTemporaryDir dir_;
    QString ruta_;
};

// Whether the real tools of these names are all part of the build.
bool HerramientasReales(const QStringList& herramientas = {"convertir", "jasper", "marca", "desmarca"});
// Runs a tool of the application folder in a working folder; the test fails
// when it does not end with status 0.
void Herramienta(const CarpetaAplicacion& c, const QString& herramienta, const QStringList& argumentos,
                 const QString& carpeta);
// Converts between bitmap and a format (1 JPEG with convertir, 2 JPEG 2000
// with jasper), the way the workbench's scripts do.
void Convertir(const CarpetaAplicacion& c, int formato, const QString& entrada, const QString& salida);
// ".jpg" or ".jp2".
QString Extension(int formato);
// Writes a 24-bit picture with texture in every block, so that the mark
// survives compression in some blocks and not in others; returns its path.
QString EscribirTextura(const QString& ruta, int ancho, int alto);

// The three files of a marking.
struct Marcado {
    QString original, marcada, marca;
};
// Makes an original in the format from a 24-bit bitmap (by default a 72 x 56
// texture), marks it as the marking command does (bitmap, marca, back to the
// format) and writes the mark file as it does: the lines of mtotal.txt and
// one empty line, CR LF. The files are the user's, named after `nombre`.
Marcado MarcarConHerramientas(const CarpetaAplicacion& c, int formato, const QString& nombre,
                              const QString& fuente = {});

// The main window on a temporary application folder, started as the program
// starts it the first time (no settings remembered), with its private work
// folder, real processes, scripted dialogs and questions, and collected
// messages. Two workbenches may share one {A}.
class Banco {
public:
    Banco();
    explicit Banco(CarpetaAplicacion& compartida);
    ~Banco();

private:
    void Arrancar();
    std::unique_ptr<CarpetaAplicacion> propia_;

public:
    CarpetaAplicacion& carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    DialogoGuionado dialogo;
    PreguntasGuionadas preguntas;
    int terminado = 0;  // how often the application was asked to end
    Servicios servicios;
    std::unique_ptr<MDIForm1> mdi;

    EstadoCompartido& estado() { return mdi->estado; }
    // Closes the main window as the user would and starts the program again
    // on the same folder and settings (what it remembers between runs).
    void Reiniciar();
    // A file of the workbench's private work folder (the folder stays named
    // after it is removed).
    QString Trabajo(const QString& nombre = {}) const;
    // Triggers a menu action as the user would.
    void Menu(QAction* accion);
    // Lets deferred deletions of unloaded windows happen.
    static void Asentar();
};
