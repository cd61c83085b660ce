// The real Trabajo_QVE program, copied into a temporary {A} and driven from
// inside by the conductor (conductor.cpp): a conversion with a read-only {A},
// and the end by a signal, idle or while a tool runs, which must take the
// private work folder and the running tool with it; a runtime folder of
// another user. And --help and --version, which need no display.
#include "Apoyo.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Running, and not a zombie waiting for a parent that is gone.
bool Vivo(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray linea = stat.readAll();
    const qsizetype fin = linea.lastIndexOf(')');
    return fin < 0 || linea.mid(fin + 2, 1) != "Z";
}

// Waits, handling nothing, until the condition holds; false after a minute.
template <typename Condicion>
bool Esperar(Condicion condicion)
{
    QDeadlineTimer plazo(60000);
    while (!condicion()) {
        if (plazo.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program in {A} with a runtime folder of its own, started offscreen.
class Programa {
public:
    Programa()
    {
        EXPECT_TRUE(QFile::copy(QVE_TRABAJO_QVE, carpeta.Ruta() + "/Trabajo_QVE"));
        QFile::setPermissions(carpeta.Ruta() + "/Trabajo_QVE",
                              QFile::permissions(QVE_TRABAJO_QVE) | QFile::ExeOwner);
    }
    ~Programa()
    {
        if (proceso.state() != QProcess::NotRunning) {
            proceso.kill();
            proceso.waitForFinished();
        }
    }

    void Iniciar(const QString& entrada, bool salir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", QVE_CONDUCTOR);
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        env.insert("QVE_CONDUCTOR_ENTRADA", entrada);
        env.insert("QVE_CONDUCTOR_SALIR", salir ? "si" : "no");
        for (const QString& nombre : cambios.keys())
            env.insert(nombre, cambios.value(nombre));
        proceso.setProcessEnvironment(env);
        proceso.start(carpeta.Ruta() + "/Trabajo_QVE", QStringList{});
        ASSERT_TRUE(proceso.waitForStarted()) << proceso.errorString().toStdString();
    }
    // Reads standard output until a line begins with the text.
    bool EsperarLinea(const QString& inicio)
    {
        QDeadlineTimer plazo(60000);
        while (!plazo.hasExpired()) {
            for (const QString& l : QString::fromLocal8Bit(salida).split('\n'))
                if (l.startsWith(inicio))
                    return true;
            if (proceso.state() == QProcess::NotRunning)
                return false;
            proceso.waitForReadyRead(200);
            salida += proceso.readAllStandardOutput();
        }
        return false;
    }
    bool Terminar()
    {
        const bool fin = proceso.waitForFinished(60000);
        salida += proceso.readAllStandardOutput();
        return fin;
    }
    QStringList CarpetasDeTrabajo() const
    {
        return QDir(runtime.path() + "/trabajo-qve").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::string Informe() { return (salida + proceso.readAllStandardError()).toStdString(); }

    CarpetaAplicacion carpeta;
    QTemporaryDir runtime;
    QProcessEnvironment cambios;  // over the environment Iniciar gives
    QProcess proceso;
    QByteArray salida;
};

TEST(Programa, HelpAndVersionNeedNoDisplay)
{
    const struct {
        const char* opcion;
        QString principio;
    } casos[] = {
        {"--help", "Uso: trabajo-qve [OPCIONES DE QT]\n"},
        {"--version", "trabajo-qve (Ridaver QVE) " QVE_VERSION "\n"},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(variable);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.opcion);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QVE_TRABAJO_QVE, {"-style", "fusion", c.opcion});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(c.principio));
        EXPECT_EQ(p.readAllStandardError(), "");
    }
}

// After su without "-" the runtime folder is the other user's: the workbench
// works in the cache folder instead and says so in one line.
TEST(Programa, ARuntimeFolderOfAnotherUserGivesWayToTheCacheFolder)
{
    Programa p;
    const CarpetaAjena ajena;
    QTemporaryDir cache;
    p.cambios.insert("XDG_RUNTIME_DIR", ajena.Ruta());
    p.cambios.insert("XDG_CACHE_HOME", cache.path());
    const QString bmp = EscribirBmp(p.carpeta.Usuario("foto.bmp"), 16, 8);

    p.Iniciar(bmp, true);
    ASSERT_TRUE(p.Terminar()) << p.Informe();
    const QString errores = QString::fromLocal8Bit(p.proceso.readAllStandardError());
    EXPECT_EQ(p.proceso.exitCode(), 0) << p.Informe() << errores.toStdString();
    EXPECT_TRUE(p.salida.contains("convertido ")) << p.Informe();
    const QString base = cache.path() + "/trabajo-qve";
    EXPECT_EQ(errores.split('\n').filter("XDG_RUNTIME_DIR"),
              QStringList{"trabajo-qve: La carpeta XDG_RUNTIME_DIR (\"" + ajena.Ruta() +
                          "\") es de otro usuario; la carpeta de trabajo se crea en \"" + base + "\"."});
    EXPECT_TRUE(QFileInfo(base).isDir());
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
        << "Salir removed the work folder";
    EXPECT_FALSE(QFileInfo::exists(ajena.Ruta() + "/trabajo-qve"));
}

TEST(Programa, ConvertsWithAReadOnlyApplicationFolderAndLeavesNothingBehind)
{
    if (!CarpetaAplicacion::Real("convertir"))
        GTEST_SKIP() << "the stand-in logs beside itself; the real convertir is needed";
    Programa p;
    const QString bmp = EscribirBmp(p.carpeta.Usuario("foto it's.bmp"), 40, 24);
    const QByteArray a = QFile::encodeName(p.carpeta.Ruta());
    const QByteArray aux = QFile::encodeName(p.carpeta.Auxiliar());
    ASSERT_EQ(::chmod(aux.constData(), 0555), 0);
    ASSERT_EQ(::chmod(a.constData(), 0555), 0);
    const QStringList antes = Inventario(p.carpeta.Ruta());

    p.Iniciar(bmp, true);
    ASSERT_TRUE(p.Terminar()) << p.Informe();
    EXPECT_EQ(p.proceso.exitStatus(), QProcess::NormalExit) << p.Informe();
    EXPECT_EQ(p.proceso.exitCode(), 0) << p.Informe();
    EXPECT_TRUE(p.salida.contains("convertido " + QFile::encodeName(p.carpeta.Usuario("foto it's.jpg"))))
        << p.Informe();
    EXPECT_EQ(Leer(p.carpeta.Usuario("foto it's.jpg")).size(), QSize(40, 24));
    EXPECT_EQ(Inventario(p.carpeta.Ruta()), antes);
    EXPECT_EQ(p.CarpetasDeTrabajo(), QStringList{}) << "Salir removed the work folder";
    ::chmod(a.constData(), 0755);
    ::chmod(aux.constData(), 0755);
}

// SIGINT, SIGTERM and SIGHUP end the program by that signal, with its work
// folder removed: while it waits for events, and while a tool runs (the tool
// is stopped too).
TEST(Programa, AnEndingSignalRemovesTheWorkFolderAndStopsTheRunningTool)
{
    for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool conHerramienta : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(senal)) + (conHerramienta ? ", a tool running" : ", idle"));
            Programa p;
            const QString bmp = EscribirBmp(p.carpeta.Usuario("foto.bmp"), 16, 16);
            const QString pidHerramienta = p.carpeta.Usuario("herramienta.pid");
            if (conHerramienta)
                p.carpeta.HerramientaSh("convertir", "echo $$ > '" + pidHerramienta + "'; exec sleep 300");
            p.Iniciar(bmp, false);
            if (conHerramienta)
                ASSERT_TRUE(Esperar([&] { return QFileInfo(pidHerramienta).size() > 0; })) << p.Informe();
            else
                ASSERT_TRUE(p.EsperarLinea("convertido ")) << p.Informe();
            ASSERT_EQ(p.CarpetasDeTrabajo().size(), 1);

            ::kill(static_cast<pid_t>(p.proceso.processId()), senal);
            ASSERT_TRUE(p.Terminar()) << p.Informe();
            EXPECT_EQ(p.proceso.exitStatus(), QProcess::CrashExit) << "ended by the signal";
            EXPECT_EQ(p.CarpetasDeTrabajo(), QStringList{});
            if (conHerramienta) {
                QFile f(pidHerramienta);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const qint64 pid = f.readAll().trimmed().toLongLong();
                EXPECT_TRUE(Esperar([&] { return !Vivo(pid); })) << "the tool " << pid << " still runs";
            }
        }
    }
}

} // namespace
