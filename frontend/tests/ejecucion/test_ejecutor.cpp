// The tool runner: the wait loop against faked process services, and the
// checked run against real scripts and tools in a temporary folder.
#include "Apoyo.h"
#include "Ejecutor.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Process services that replay exit codes and log every call.
class ProcesosFalsos : public ServiciosProceso {
public:
    // The last code is not taken out but repeated for later reads, so {259} stands for a process
    // that keeps running. The list needs at least one code before LeerCodigoSalida is called,
    // because first() requires an element.
    QList<int> codigos;          // successive answers of LeerCodigoSalida
    bool abre = true;            // AbrirProceso succeeds
    qintptr ventana = 0;         // what BuscarVentana finds
    QStringList llamadas;
    QStringList orden;           // the command line started
    // Overwritten by each Dormir, so it tells the cursor of the latest sleep only.
    bool cursorEsperaAlDormir = false;

    // Starts nothing: it keeps the command line for the test to compare and answers a fixed pid,
    // which comes back in the log as "abrir 42".
    qint64 IniciarOculto(const QStringList& argv, const QString&, QString*) override
    {
        orden = argv;
        llamadas << "iniciar";
        return 42;
    }
    qintptr AbrirProceso(qint64 pid) override
    {
        llamadas << QString("abrir %1").arg(pid);
        // 0 means that the process could not be opened; 7 is just a handle that is not 0.
        return abre ? 7 : 0;
    }
    bool LeerCodigoSalida(qintptr, int& codigo) override
    {
        llamadas << "leer";
        // With {259, 259, 5} the reads give 259, 259, 5 and then 5 again, which lets the wait read
        // the final status once more after its loop.
        codigo = codigos.size() > 1 ? codigos.takeFirst() : codigos.first();
        return true;
    }
    void CerrarProceso(qintptr) override { llamadas << "cerrar"; }
    // Returns at once, so the faked waits take no real time; the log shows how long they would
    // have slept.
    void Dormir(int ms) override
    {
        llamadas << QString("dormir %1").arg(ms);
        // Qt answers null when no override cursor is set, hence the test of c before its shape.
        const QCursor* c = QGuiApplication::overrideCursor();
        cursorEsperaAlDormir = c && c->shape() == Qt::WaitCursor;
    }
    qintptr BuscarVentana(const QString& titulo) override
    {
        llamadas << "buscar " + titulo;
        return ventana;
    }
    bool PedirCierre(qintptr v) override
    {
        llamadas << QString("cerrar ventana %1").arg(v);
        return true;
    }
};

Entorno EntornoFalso(ProcesosFalsos& p, MensajesRecogidos& m)
{
    // The work folder lies outside /opt/qve, so an expected path shows which of the two was used.
    // The Entorno keeps pointers to p and m, which must outlive it.
    return Entorno{"/opt/qve", Dialecto::Posix, &p, &m, "/run/qve/trabajo"};
}

TEST(EsperaDeHerramienta, PollsEvery100msUntilTheProcessEnds)
{
    ProcesosFalsos p;
    MensajesRecogidos m;
    // The third read gives 5, yet that pass still sleeps and looks for the window before the loop
    // ends. The fourth read gets the repeated 5, and that is the one behind r.codigo.
    p.codigos = {259, 259, 5};
    const Ejecucion r = EjecutarYEsperar(EntornoFalso(p, m), "convertir.sh");

    EXPECT_EQ(p.orden, (QStringList{"/bin/sh", "/run/qve/trabajo/convertir.sh"}));
    const QString pasada = "leer,dormir 100,buscar Finalizado - prog1";
    EXPECT_EQ(p.llamadas.join(","),
              "iniciar,abrir 42," + pasada + "," + pasada + "," + pasada + ",leer,cerrar");
    ASSERT_TRUE(r.iniciada);
    EXPECT_EQ(r.codigo, 5);
    EXPECT_TRUE(p.cursorEsperaAlDormir);
    // Null means that the wait took off the cursor it had put on; one left behind would stay over
    // the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(EsperaDeHerramienta, EndsAfterOnePassWhenTheFinishedWindowExistsOrTheProcessCannotBeOpened)
{
    {
        ProcesosFalsos p;
        MensajesRecogidos m;
        // The process never reports an end here, so only the window can stop the loop.
        p.codigos = {259};
        p.ventana = 99;
        const Ejecucion r = EjecutarYEsperar(EntornoFalso(p, m), "x.sh");
        EXPECT_EQ(p.llamadas.count("dormir 100"), 1);
        EXPECT_TRUE(p.llamadas.contains("cerrar ventana 99"));
        // The 259 that was read must not pass for an exit code, so the optional stays empty.
        EXPECT_FALSE(r.codigo.has_value()) << "still running: status unknown";
    }
    {
        ProcesosFalsos p;
        MensajesRecogidos m;
        p.codigos = {259};
        // Without a handle there is no status to ask for: one sleep, no read, and a result without
        // a code.
        p.abre = false;
        const Ejecucion r = EjecutarYEsperar(EntornoFalso(p, m), "x.sh");
        EXPECT_EQ(p.llamadas.count("dormir 100"), 1);
        EXPECT_FALSE(p.llamadas.contains("leer"));
        EXPECT_FALSE(r.codigo.has_value());
    }
}

// With the real services: one of our own top-level windows with that exact
// title ends the wait at once, and is asked to close.
TEST(EsperaDeHerramienta, OurFinishedWindowEndsTheWaitOfARealProcess)
{
    CarpetaAplicacion carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    const Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
    // The tool sleeps longer than the 1500 ms allowed below, so a wait that ignored the window and
    // lasted until the tool ended would fail the time check.
    carpeta.HerramientaSh("convertir", "sleep 2");
    ASSERT_TRUE(EscribirGuion(e, GuionConvertir("a.bmp", "a.jpg")));
    QWidget parecida, finalizado;
    // Differs from the awaited title only by the blank at its end, so a comparison that trimmed
    // titles or looked for a prefix would close this window too.
    parecida.setWindowTitle("Finalizado - prog1 ");
    finalizado.setWindowTitle("Finalizado - prog1");
    parecida.show();
    finalizado.show();

    QElapsedTimer reloj;
    reloj.start();
    const Ejecucion r = EjecutarYEsperar(e, "convertir.sh");
    EXPECT_LT(reloj.elapsed(), 1500);
    EXPECT_FALSE(r.codigo.has_value());
    // Lets a close request that is still queued be delivered before the visibility of the windows
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finalizado.isVisible());
    EXPECT_TRUE(parecida.isVisible());
}

// The real wait sees the tool's end at once: a pass that may last a minute
// ends with the tool, whose status is then there to read.
TEST(EsperaDeHerramienta, ARealPassEndsWhenTheToolEndsNotAtItsDeadline)
{
    ProcesosPosix procesos;
    QTemporaryFile errores;
    ASSERT_TRUE(errores.open());
    // The 0.3 seconds leave time for the first read to find the process running; the 3 is a status
    // that neither success nor a kill would give.
    const qint64 pid = procesos.IniciarOculto({"/bin/sh", "-c", "sleep 0.3; exit 3"}, errores.fileName(), nullptr);
    ASSERT_NE(pid, 0);
    const qintptr proceso = procesos.AbrirProceso(pid);
    int codigo = 0;
    ASSERT_TRUE(procesos.LeerCodigoSalida(proceso, codigo));
    EXPECT_EQ(codigo, ServiciosProceso::STILL_ACTIVE);

    QElapsedTimer reloj;
    reloj.start();
    // The limit checked next is half of this deadline: wide enough for a slow machine, and still
    // out of reach for a pass that waits to its end.
    procesos.EsperarFin(proceso, 60000);
    EXPECT_LT(reloj.elapsed(), 30000) << "the pass lasted to its deadline";
    ASSERT_TRUE(procesos.LeerCodigoSalida(proceso, codigo));
    EXPECT_EQ(codigo, 3);
    // Once its end has been read, a pass ends at once.
    reloj.restart();
    procesos.EsperarFin(proceso, 60000);
    EXPECT_LT(reloj.elapsed(), 30000);
    procesos.CerrarProceso(proceso);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and an
// empty list of messages.
class EjecucionComprobada : public testing::Test {
protected:
    CarpetaAplicacion carpeta;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    // Must stay the last member: members are initialised in the order of declaration, and this one
    // uses the three above.
    Entorno e = carpeta.EntornoPosix(&procesos, &mensajes);
};

// While a tool runs the windows are painted (what a dialog covered comes
// back at once); the wait itself hands the user nothing else.
TEST_F(EjecucionComprobada, TheWindowsArePaintedWhileAToolRuns)
{
    class Lienzo : public QWidget {
    public:
        int pintado = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++pintado; }
    };
    carpeta.HerramientaSh("convertir", "sleep 0.3");
    ASSERT_TRUE(EscribirGuion(e, GuionConvertir("a.bmp", "a.jpg")));
    Lienzo lienzo;
    lienzo.show();
    // Handles the paints caused by show(), so that they are counted in "antes" and not credited to
    // the wait.
    QCoreApplication::processEvents();
    const int antes = lienzo.pintado;
    // update() only schedules a paint. No events are processed between here and the call, so a
    // higher count afterwards must come from inside the wait.
    lienzo.update();

    const Ejecucion r = EjecutarYEsperar(e, "convertir.sh");
    EXPECT_EQ(r.codigo, 0);
    EXPECT_GT(lienzo.pintado, antes);
}

TEST_F(EjecucionComprobada, TheToolStatusAndMessageReachTheRunnerThroughTheScript)
{
    carpeta.HerramientaSh("convertir", "echo 'convertir: no se puede leer la entrada' >&2; exit 3");
    ASSERT_TRUE(EscribirGuion(e, GuionConvertir("/no/existe.bmp", carpeta.Usuario("f.jpg"))));
    const Ejecucion r = EjecutarYEsperar(e, "convertir.sh");
    EXPECT_EQ(r.codigo, 3);
    // The line break that echo adds is not part of the message.
    EXPECT_EQ(r.mensajes, "convertir: no se puede leer la entrada");
    EXPECT_FALSE(QFile::exists(carpeta.Trabajo("convertir.sh"))) << "deleted itself although the tool failed";

    carpeta.HerramientaSh("convertir", "exit 0");
    // The script deleted itself in the first run, so it has to be written again. The 0 that
    // follows shows that the earlier 3 is not carried over.
    ASSERT_TRUE(EscribirGuion(e, GuionConvertir("/no/existe.bmp", carpeta.Usuario("f.jpg"))));
    EXPECT_EQ(EjecutarYEsperar(e, "convertir.sh").codigo, 0);
}

TEST_F(EjecucionComprobada, AFailingToolGivesOneMessageNamingTheOutputTheStatusAndTheToolsMessage)
{
    carpeta.HerramientaSh("jasper", "echo 'jasper: formato desconocido' >&2; exit 2");
    const QString salida = carpeta.Usuario("foto.jp2");
    // The last argument lists the files that the run has to produce; the first one also gives its
    // name to the message.
    EXPECT_FALSE(EjecutarYComprobar(e, GuionConvAJP2(carpeta.Usuario("foto.bmp"), salida), {salida}));
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_EQ(mensajes.textos[0].toStdString(),
              ("No se ha podido crear el fichero \"" + salida +
               "\": la herramienta ha terminado con el código 2.\n\nMensaje de la herramienta:\n"
               "jasper: formato desconocido").toStdString());
}

TEST_F(EjecucionComprobada, AStaleOutputOfTheWorkFolderNeverPassesForThisRunsOwn)
{
    // A tool that reports success and writes nothing: only the check of the output can notice it.
    carpeta.HerramientaSh("jasper", "exit 0");
    Crear(carpeta.Trabajo("ImgCorrecta.bmp"), "de una ejecución anterior");
    QString ruta;
    EXPECT_FALSE(ConvertirParaMostrar(e, carpeta.Usuario("foto.jp2"), ruta));
    EXPECT_EQ(ruta, carpeta.Trabajo("ImgCorrecta.bmp"));
    // The tool touches no file, so the old bitmap can only have been removed by the runner. The
    // path is handed back even though the conversion failed.
    EXPECT_FALSE(QFile::exists(ruta));
    ASSERT_EQ(mensajes.textos.size(), 1);
    EXPECT_EQ(mensajes.textos[0], "No se ha podido crear el fichero \"" + ruta +
                                      "\": la herramienta no lo ha escrito.");
}

// A user's file is never deleted before the run (a failed tool would lose it),
// but an old one that the tool did not rewrite is no result either.
TEST_F(EjecucionComprobada, AUserOutputIsKeptButMustBeRewrittenByTheRun)
{
    const QString salida = carpeta.Usuario("foto.jpg");
    Crear(salida, "la foto de ayer");
    carpeta.HerramientaSh("convertir", "exit 0");
    EXPECT_FALSE(EjecutarYComprobar(e, GuionConvertir(carpeta.Usuario("foto.bmp"), salida), {salida}));
    EXPECT_EQ(mensajes.textos.size(), 1);
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "la foto de ayer");

    // The tool is called with -i, input, -o, output; shift 3 drops the first three and leaves the
    // output as $1.
    carpeta.HerramientaSh("convertir", "shift 3; printf nueva > \"$1\"");
    EXPECT_TRUE(EjecutarYComprobar(e, GuionConvertir(carpeta.Usuario("foto.bmp"), salida), {salida}));
    // Still the one message of the first run: a successful run adds none.
    EXPECT_EQ(mensajes.textos.size(), 1);
}

TEST_F(EjecucionComprobada, AWorkFolderThatCannotBeWrittenIsAMessage)
{
    // With the folder gone the script itself cannot be written, so the failure comes before any
    // tool is started.
    ASSERT_TRUE(QDir(carpeta.Trabajo()).removeRecursively());
    EXPECT_FALSE(BorrarImgCorrecta(e));
    ASSERT_EQ(mensajes.textos.size(), 1);
    // Only the beginning is compared; the cause that follows the colon is left open.
    EXPECT_TRUE(mensajes.textos[0].startsWith("No se puede escribir el fichero \"" +
                                              carpeta.Trabajo("borrarImgcorrecta.sh") + "\": "))
        << mensajes.textos[0].toStdString();
}

} // namespace
