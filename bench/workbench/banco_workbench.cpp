// How long the workbench takes from the click to the last picture or text
// shown, beside the time its tools take alone, and how much memory it holds.
//
//   banco_workbench [--veces N] [--lados 512,4000] [--foto photo.bmp]
//   banco_workbench --pico foto.jpg     (used by the first form, in a fresh process)
//
// The real windows are driven through their menu actions and buttons with the
// real tools in a temporary application folder, on the platform Qt is given
// (run.sh gives offscreen). The open dialog is answered at once and every
// question "¿Reemplazarlo?" with Sí. For each command the same tool runs are
// then made alone, without the workbench: its scripts, each run by the shell
// from its text as the workbench runs its file (the shell, the tools, the
// self-deletion), plus a `cp` where the workbench copies a mark file (and a
// `sync --data` where that copy is the user's mark file). Each
// time is the median of N runs, the workbench and its tools taking turns.
//
// The peak is the high-water mark of resident memory (VmHWM) of a fresh
// workbench process over a whole marking at once and recognition of the
// largest photo, both step viewers included.
#include "Arranque.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormDesmarcar.h"
#include "FormMarcar.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include "Guiones.h"
#include <QLabel>
#include "MDIForm1.h"
#include "ProcesosPosix.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QQueue>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

QTextStream salida(stdout);

[[noreturn]] void Fallar(const QString& texto)
{
    std::fprintf(stderr, "banco_workbench: %s\n", qPrintable(texto));
    std::exit(1);
}

class Mensajes : public ServicioMensajes {
public:
    void MostrarError(const QString& texto) override { Fallar("the workbench said: " + texto); }
};

class Dialogo : public ServicioDialogo {
public:
    QQueue<QString> respuestas;
    std::optional<QString> ElegirFichero(const QString& filtro) override
    {
        if (respuestas.isEmpty())
            Fallar("an open dialog with no answer, filter " + filtro);
        return respuestas.dequeue();
    }
    std::optional<QString> ElegirFicheroGuardar(const QString& filtro, const QString&) override
    {
        Fallar("a save dialog, filter " + filtro);
    }
};

class Preguntas : public ServicioPreguntas {
public:
    bool PreguntarSiNo(const QString&) override { return true; }
};

// A temporary application folder with the real tools in auxiliar/, a folder
// for the user's pictures, and a workbench on them.
class Banco {
public:
    Banco()
    {
        aplicacion_ = dir_.filePath("apl");
        usuario_ = dir_.filePath("usuario");
        QDir().mkpath(aplicacion_ + "/auxiliar");
        QDir().mkpath(usuario_);
        for (const auto& [nombre, ruta] : {std::pair{"convertir", QVE_CONVERTIR}, {"jasper", QVE_JASPER},
                                           {"marca", QVE_MARCA}, {"desmarca", QVE_DESMARCA},
                                           {"analiza", QVE_ANALIZA}})
            QFile::link(QString::fromUtf8(ruta), Instalado(nombre));
        QFile::copy(QVE_FORMULA, Instalado("formula.txt"));
        servicios = Servicios{&procesos, &mensajes, &dialogo, &preguntas, [] {}};
        mdi = std::make_unique<MDIForm1>(aplicacion_, servicios);
        if (!mdi->Iniciar())
            Fallar("the workbench did not start");
        Asentar();
    }
    ~Banco()
    {
        mdi.reset();
        Asentar();
    }

    QString Instalado(const QString& nombre) const { return aplicacion_ + "/auxiliar/" + nombre; }
    QString Usuario(const QString& nombre) const { return usuario_ + "/" + nombre; }
    QString Trabajo(const QString& nombre) const { return mdi->estado.entorno.carpetaTrabajo + "/" + nombre; }

    // Lets everything pending happen: deletions, layout, painting.
    static void Asentar()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void Menu(QAction* accion)
    {
        if (!accion->isEnabled())
            Fallar(accion->text() + " is disabled");
        accion->trigger();
        Asentar();
    }
    void Elegir(const QString& fichero) { dialogo.respuestas.enqueue(fichero); }

    ProcesosPosix procesos;
    Mensajes mensajes;
    Dialogo dialogo;
    Preguntas preguntas;
    Servicios servicios;
    std::unique_ptr<MDIForm1> mdi;

private:
    QTemporaryDir dir_;
    QString aplicacion_;
    QString usuario_;
};

// Seconds from the action to the end of the painting it caused.
double Medir(const std::function<void()>& accion)
{
    Banco::Asentar();
    QElapsedTimer reloj;
    reloj.start();
    accion();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return reloj.nsecsElapsed() / 1e9;
}

double Pulsar(QPushButton* boton)
{
    if (!boton->isVisible() || !boton->isEnabled())
        Fallar(boton->text() + " cannot be pressed");
    return Medir([boton] { boton->click(); });
}

// One command line started without a shell, in a folder.
struct Linea {
    QStringList argv;
    QString carpeta;
};

// A script run as the workbench runs it, by the shell, but from its text:
// the shell, the tools it names and its last line (the self-deletion, here of
// a file that is not there) are counted, the workbench's writing of it is not.
QList<Linea> LineasDe(const Guion& guion, const Banco& b)
{
    const Entorno& e = b.mdi->estado.entorno;
    return {{{"/bin/sh", "-c", TextoGuion(guion, e.rutaAplicacion, Dialecto::Posix, e.carpetaTrabajo)},
             QDir::currentPath()}};
}

Linea Copiar(const QString& de, const QString& a)
{
    return {{"/bin/cp", "--", de, a}, QDir::currentPath()};
}

// The mark file of a marking, which the workbench writes into the user's
// folder and syncs to disk before it takes its place (as the tools do with
// their outputs): a copy and a sync of its data.
QList<Linea> CopiarMarca(const QString& de, const QString& a)
{
    return {Copiar(de, a), {{"/bin/sync", "--data", "--", a}, QDir::currentPath()}};
}

// Seconds that the lines take run one after the other, each waited for.
double Herramientas(const QList<Linea>& lineas)
{
    QElapsedTimer reloj;
    reloj.start();
    for (const Linea& l : lineas) {
        std::vector<QByteArray> bytes;
        for (const QString& a : l.argv)
            bytes.push_back(QFile::encodeName(a));
        std::vector<char*> args;
        for (QByteArray& a : bytes)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addchdir_np(&acciones, QFile::encodeName(l.carpeta).constData());
        posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], &acciones, nullptr, args.data(), environ) != 0)
            Fallar("cannot start " + l.argv.first());
        posix_spawn_file_actions_destroy(&acciones);
        int estado = 0;
        waitpid(pid, &estado, 0);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
            Fallar(l.argv.join(' ') + " failed");
    }
    return reloj.nsecsElapsed() / 1e9;
}

double Mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Fila {
    QString orden;
    int lado;
    QList<double> herramientas, banco;
    double pausa = 0;  // a pause the command makes by design, in seconds: added to its target
};

// The user's photo at a size: a 24-bit bitmap and its JPEG made by convertir.
struct Foto {
    QString bmp, jpg;
};

Foto PrepararFoto(Banco& b, const QImage& fuente, int lado)
{
    Foto f{b.Usuario(QStringLiteral("foto%1.bmp").arg(lado)), b.Usuario(QStringLiteral("foto%1.jpg").arg(lado))};
    const QImage imagen = fuente.scaled(lado, lado, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    if (!imagen.save(f.bmp, "BMP"))
        Fallar("cannot write " + f.bmp);
    Herramientas({{{b.Instalado("convertir"), "-i", f.bmp, "-o", f.jpg}, QDir::currentPath()}});
    return f;
}

// The rows of one photo size; `veces` runs of each command.
QList<Fila> MedirLado(Banco& b, const QImage& fuente, int lado, int veces)
{
    const Foto foto = PrepararFoto(b, fuente, lado);
    MDIForm1& m = *b.mdi;
    Fila convertir{"Convertir (BMP en JPG)", lado, {}, {}};
    Fila marca{"Marca (JPG, de una vez)", lado, {}, {}};
    Fila abrirMarca{"Abrir (Marcar JPG)", lado, {}, {}};
    Fila cargarMarca{"Cargar... fichero de marca", lado, {}, {}};
    Fila reconocer{"Reconocer", lado, {}, {}};
    Fila resultados{"Ver Resultados", lado, {}, {}};
    // From the detector's result on screen to the verdict beside it; its
    // target is fixed (0.3 s at 512 x 512, 1.5 s at 4096 x 4096), not a
    // ratio: "tools" is analiza alone on the three files.
    Fila veredicto{"Veredicto tras el resultado del detector", lado, {}, {}};
    Fila siguienteR{"Siguiente (reconocimiento, PASO 5)", lado, {}, {}};
    // Not one of the commands the targets name: it sets up the viewer's
    // "Siguiente", and waits 200 ms by design between converting and marking.
    Fila cargarPasos{"Cargar... (marcar por pasos, with its 200 ms pause)", lado, {}, {}, 0.200};
    Fila siguienteM{"Siguiente (marcado, PASO 1)", lado, {}, {}};
    Fila finalM{"Al Final (marcado, PASO 7)", lado, {}, {}};

    // Conversion: the same converted file again and again.
    const QString convertida = b.Usuario(QStringLiteral("conv%1.jpg").arg(lado));
    QFile::copy(foto.bmp, b.Usuario(QStringLiteral("conv%1.bmp").arg(lado)));
    b.Menu(m.mnuItemBMPtoJPG);
    b.Elegir(b.Usuario(QStringLiteral("conv%1.bmp").arg(lado)));
    b.Menu(m.mnuItemAbrir);
    for (int i = 0; i < veces; ++i) {
        convertir.herramientas << Herramientas(
            LineasDe(GuionConvertir(b.Usuario(QStringLiteral("conv%1.bmp").arg(lado)), convertida + ".solo.jpg"), b));
        convertir.banco << Pulsar(m.ventanas.SiCargada<FormConvertir1>()->Command1);
    }

    // Marking at once: Abrir, then "Marca".
    const SalidasMarcado salidas(foto.jpg, 1);
    for (int i = 0; i < veces; ++i) {
        b.Menu(m.MnuItemJPGUnaVez);
        b.Elegir(foto.jpg);
        abrirMarca.herramientas << 0.0;
        abrirMarca.banco << Medir([&] { m.mnuItemAbrir->trigger(); });
        const QList<Linea> solas = LineasDe(GuionJpgEnBmp(foto.jpg), b) + LineasDe(GuionMarca("jpgEnBmp.bmp"), b) +
                                   LineasDe(GuionBorrarImagenMarcaJPG(), b) +
                                   LineasDe(GuionParaImagenSalida(1, salidas.imagen + ".solo.jpg"), b) +
                                   CopiarMarca(b.Trabajo("mtotal.txt"), salidas.marca + ".solo.txt");
        marca.herramientas << Herramientas(solas);
        marca.banco << Pulsar(m.ventanas.SiCargada<FormMarcar>()->Command1);
    }

    // Recognition of what was marked: the three choices, "Reconocer", "Ver
    // Resultados" and one "Siguiente"; the viewer's "Salir" cleans up.
    b.Menu(m.MnuItemDesmarcarJPG);
    FormDesmarcar* d = m.ventanas.SiCargada<FormDesmarcar>();
    b.Elegir(foto.jpg);
    Pulsar(d->Command1);
    b.Elegir(salidas.imagen);
    Pulsar(d->Command2);
    for (int i = 0; i < veces; ++i) {
        b.Elegir(salidas.marca);
        cargarMarca.herramientas << 0.0;
        cargarMarca.banco << Pulsar(d->Command4);

        QList<Linea> solas = LineasDe(GuionConvertirEnOut(1, salidas.imagen), b);
        solas << Copiar(salidas.marca, b.Trabajo("mtotal.txt"));
        solas += LineasDe(GuionConvertirImagenOriginal(1, foto.jpg), b) + LineasDe(GuionDesmarcarImagen(), b);
        reconocer.herramientas << Herramientas(solas);
        reconocer.banco << Pulsar(d->Command3);
        {
            QElapsedTimer reloj;
            reloj.start();
            while (d->CalculandoVeredicto()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::usleep(500);
            }
            veredicto.banco << reloj.nsecsElapsed() / 1e9;
            if (!d->Veredicto())
                Fallar("no verdict: " + d->LabelExplicacion->text());
        }
        veredicto.herramientas << Herramientas({{{b.Instalado("analiza"), "--sin-ataques", "--transformada",
                                                   "inversa", "--csv", b.Usuario("veredicto.csv"), "--", foto.jpg,
                                                   salidas.imagen, salidas.marca},
                                                  QDir::currentPath()}});
        resultados.herramientas << 0.0;
        resultados.banco << Pulsar(d->Command5);
        FormPasosDesmarcar* pasos = m.ventanas.SiCargada<FormPasosDesmarcar>();
        siguienteR.herramientas << 0.0;
        siguienteR.banco << Pulsar(pasos->CommandSiguiente);
        pasos->Command1->click();
        Banco::Asentar();
    }
    d->Command10->click();
    Banco::Asentar();

    // The marking steps viewer: "Cargar...", the first "Siguiente", "Al Final".
    for (int i = 0; i < veces; ++i) {
        b.Menu(m.MnuItemJPGPasos);
        FormMostrarPasos* p = m.ventanas.SiCargada<FormMostrarPasos>();
        const QList<Linea> solas = LineasDe(GuionCambios(foto.jpg), b) +
                                   LineasDe(GuionMarca("nom_fich_correcto.bmp"), b) +
                                   LineasDe(GuionParaImagenSalida(1, salidas.imagen + ".solo.jpg"), b) +
                                   CopiarMarca(b.Trabajo("mtotal.txt"), salidas.marca + ".solo.txt");
        cargarPasos.herramientas << Herramientas(solas);
        b.Elegir(foto.jpg);
        cargarPasos.banco << Pulsar(p->Command4);
        siguienteM.herramientas << 0.0;
        siguienteM.banco << Pulsar(p->CommandSiguiente);
        finalM.herramientas << 0.0;
        finalM.banco << Pulsar(p->Command3);
        p->Command1->click();
        Banco::Asentar();
    }
    return {convertir, abrirMarca, marca, cargarMarca, reconocer, veredicto, resultados, siguienteR, cargarPasos,
            siguienteM, finalM};
}

QString LeerEstado(const QString& campo)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(campo.toLatin1() + ":"))
            return QString::fromLatin1(linea.mid(campo.size() + 1)).simplified();
    return {};
}

// A whole marking at once and recognition of one photo, both viewers walked
// through; prints the high-water mark and what is still held.
int Pico(const QString& jpg)
{
    Banco b;
    MDIForm1& m = *b.mdi;
    // The photo is the user's: the outputs are written beside a copy.
    const QString foto = b.Usuario("foto.jpg");
    if (!QFile::copy(jpg, foto))
        Fallar("cannot copy " + jpg);
    const SalidasMarcado salidas(foto, 1);

    b.Menu(m.MnuItemJPGUnaVez);
    b.Elegir(foto);
    b.Menu(m.mnuItemAbrir);
    Pulsar(m.ventanas.SiCargada<FormMarcar>()->Command1);
    const QString trasMarcar = LeerEstado("VmRSS");

    b.Menu(m.MnuItemJPGPasos);
    FormMostrarPasos* p = m.ventanas.SiCargada<FormMostrarPasos>();
    b.Elegir(foto);
    Pulsar(p->Command4);
    for (int i = 0; i < 7; ++i)
        Pulsar(p->CommandSiguiente);

    b.Menu(m.MnuItemDesmarcarJPG);
    FormDesmarcar* d = m.ventanas.SiCargada<FormDesmarcar>();
    b.Elegir(foto);
    Pulsar(d->Command1);
    b.Elegir(salidas.imagen);
    Pulsar(d->Command2);
    b.Elegir(salidas.marca);
    Pulsar(d->Command4);
    Pulsar(d->Command3);
    Pulsar(d->Command5);
    Pulsar(d->Command6);
    FormPasosDesmarcar* pasos = m.ventanas.SiCargada<FormPasosDesmarcar>();
    for (int i = 0; i < 5; ++i)
        Pulsar(pasos->CommandSiguiente);
    salida << "VmHWM " << LeerEstado("VmHWM") << "\nVmRSS " << LeerEstado("VmRSS") << "\nVmRSS after the marking at once "
           << trasMarcar << Qt::endl;
    return 0;
}

QString Ms(double s)
{
    return QString::number(s * 1000, 'f', 0);
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform's note on every child window says nothing here.
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (!texto.contains("propagateSizeHints"))
            std::fprintf(stderr, "%s\n", qPrintable(texto));
        if (tipo == QtFatalMsg)
            std::abort();
    });
    // The user's settings are never touched, nor the user's runtime folder.
    QTemporaryDir configuracion;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuracion.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(configuracion.path()));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuracion.path());
    PrepararAplicacion(app);

    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "--pico")
        return Pico(args[2]);

    int veces = 5;
    QList<int> lados = {512, 4000};
    QString fuente = QStringLiteral(QVE_CORPUS_DIR "/photos/astronaut.bmp");
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--veces")
            veces = args[i + 1].toInt();
        else if (args[i] == "--lados") {
            lados.clear();
            for (const QString& l : args[i + 1].split(','))
                lados << l.toInt();
        } else if (args[i] == "--foto")
            fuente = args[i + 1];
        else
            Fallar("unknown option " + args[i]);
    }
    const QImage imagen(fuente);
    if (imagen.isNull())
        Fallar("cannot read the photo " + fuente);

    QFile carga("/proc/loadavg");
    carga.open(QIODevice::ReadOnly);
    salida << "load average at the start: " << carga.readAll().split(' ').mid(0, 3).join(' ') << "\n";
    salida << "platform: " << QGuiApplication::platformName() << ", " << veces << " runs, medians\n\n";

    QList<Fila> filas;
    QString mayor;
    {
        Banco b;
        for (int lado : lados) {
            filas += MedirLado(b, imagen, lado, veces);
            if (lado == lados.last())
                QFile::copy(b.Usuario(QStringLiteral("foto%1.jpg").arg(lado)),
                            mayor = configuracion.filePath(QStringLiteral("foto%1.jpg").arg(lado)));
        }
    }

    salida << "| command | size | tools (ms) | workbench (ms) | ratio | target (ms) |\n"
           << "|---|---|---:|---:|---:|---:|\n";
    for (const Fila& f : filas) {
        const double h = Mediana(f.herramientas), w = Mediana(f.banco);
        const bool esVeredicto = f.orden.startsWith("Veredicto");
        const double objetivo = esVeredicto ? (f.lado <= 512 ? 0.3 : 1.5) : 1.5 * h + 0.150 + f.pausa;
        salida << "| " << f.orden << " | " << f.lado << " x " << f.lado << " | " << Ms(h) << " | " << Ms(w)
               << " | " << (h > 0 ? QString::number(w / h, 'f', 2) : QStringLiteral("-")) << " | "
               << Ms(objetivo) << (f.pausa > 0 ? " (+ pause)" : "") << (w <= objetivo ? "" : " (over)") << " |\n";
    }
    salida.flush();

    QProcess pico;
    pico.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pico.start(QCoreApplication::applicationFilePath(), {"--pico", mayor});
    if (!pico.waitForFinished(-1) || pico.exitCode() != 0)
        Fallar("the peak run failed");
    salida << "\nfresh workbench, marking at once, marking steps and recognition of the " << lados.last() << " x "
           << lados.last() << " photo:\n"
           << pico.readAllStandardOutput();
    return 0;
}
