// The private work folder: where it is made and how, what is left of it after
// each way out, the folders of runs that were killed, two workbenches on one
// {A}, and a read-only {A}.
#include "Apoyo.h"
#include "CarpetaTrabajo.h"
#include "Controles.h"
#include "FormConvertir1.h"
#include "FormMarcar.h"
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope; a null value unsets it.
class Variable {
public:
    Variable(const char* nombre, const QByteArray& valor) : nombre_(nombre), antes_(qgetenv(nombre))
    {
        tenia_ = qEnvironmentVariableIsSet(nombre);
        if (valor.isNull())
            qunsetenv(nombre);
        else
            qputenv(nombre, valor);
    }
    ~Variable()
    {
        if (tenia_)
            qputenv(nombre_, antes_);
        else
            qunsetenv(nombre_);
    }

private:
    const char* nombre_;
    QByteArray antes_;
    bool tenia_ = false;
};

int Modo(const QString& ruta)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A process id that belonged to a process which has ended.
qint64 PidMuerto()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A runtime folder of another user (su without "-") is not used either, and
// that one case is told in one line.
TEST(CarpetaTrabajo, BaseIsTheRuntimeFolderElseTheCacheFolder)
{
    QTemporaryDir runtime, cache;
    const CarpetaAjena ajena;
    const Variable xdgCache("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString enCache = cache.path() + "/trabajo-qve";
    const struct {
        const char* caso;
        QByteArray runtime;
        QString base;
        QString aviso;
    } casos[] = {
        {"runtime folder", QFile::encodeName(runtime.path()), runtime.path() + "/trabajo-qve", ""},
        {"no runtime folder", QByteArray(), enCache, ""},
        {"empty", QByteArray(""), enCache, ""},
        {"relative", QByteArray("run/user"), enCache, ""},
        {"missing", QFile::encodeName(runtime.path() + "/no-existe"), enCache, ""},
        {"another user's", QFile::encodeName(ajena.Ruta()), enCache,
         "La carpeta XDG_RUNTIME_DIR (\"" + ajena.Ruta() +
             "\") es de otro usuario; la carpeta de trabajo se crea en \"" + enCache + "\"."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Variable xdgRuntime("XDG_RUNTIME_DIR", c.runtime);
        QString aviso = "antes";
        EXPECT_EQ(CarpetaTrabajo::BasePorDefecto(&aviso), c.base);
        EXPECT_EQ(aviso, c.aviso);
    }
}

// A workbench starts with a folder of its own: mode 0700 in a base of mode
// 0700, named after the host and the process.
TEST(CarpetaTrabajo, EachWorkbenchMakesAPrivateFolderOfItsOwn)
{
    CarpetaAplicacion comun;
    Banco uno(comun), dos(comun);
    const QString base = CarpetaTrabajo::BasePorDefecto();
    ASSERT_TRUE(base.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));
    for (Banco* b : {&uno, &dos}) {
        const QFileInfo carpeta(b->Trabajo());
        EXPECT_EQ(carpeta.absolutePath(), base);
        EXPECT_TRUE(carpeta.isDir());
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(CarpetaTrabajo::Prefijo(::getpid())) +
                                       "[A-Za-z0-9]{6}$")
                        .match(carpeta.fileName())
                        .hasMatch())
            << carpeta.fileName().toStdString();
        EXPECT_EQ(Modo(carpeta.filePath()), 0700);
    }
    EXPECT_NE(uno.Trabajo(), dos.Trabajo());
    EXPECT_EQ(Modo(base), 0700);
    EXPECT_EQ(Ficheros(comun.Auxiliar()),
              (QStringList{"analiza", "convertir", "desmarca", "formula.txt", "jasper", "marca"}))
        << "nothing is written into {A}";
}

// A base that another user could read, or that is not a folder of ours, is
// mended or refused; the workbench does not start without its folder.
TEST(CarpetaTrabajo, AnOpenBaseIsClosedAndABaseThatIsNoFolderIsAMessage)
{
    QTemporaryDir raiz;
    const QString abierta = raiz.filePath("abierta");
    ASSERT_TRUE(QDir().mkdir(abierta));
    ASSERT_EQ(::chmod(QFile::encodeName(abierta).constData(), 0777), 0);
    {
        CarpetaTrabajo carpeta(abierta);
        EXPECT_TRUE(carpeta.Creada()) << carpeta.Error().toStdString();
        EXPECT_EQ(Modo(abierta), 0700);
    }

    const QString fichero = raiz.filePath("fichero");
    Crear(fichero);
    CarpetaTrabajo carpeta(fichero);
    EXPECT_FALSE(carpeta.Creada());
    EXPECT_EQ(carpeta.Error(), "No se puede crear la carpeta de trabajo en \"" + fichero + "\": no es una carpeta.");

    CarpetaAplicacion aplicacion;
    ProcesosPosix procesos;
    MensajesRecogidos mensajes;
    DialogoGuionado dialogo;
    MDIForm1 principal(aplicacion.Ruta(), Servicios{&procesos, &mensajes, &dialogo, nullptr, [] {}}, fichero);
    EXPECT_FALSE(principal.Iniciar());
    EXPECT_EQ(mensajes.textos, QStringList{carpeta.Error()});
    EXPECT_FALSE(principal.isVisible());
}

// Salir and closing the main window both take the whole folder away, and only
// that workbench's.
TEST(CarpetaTrabajo, SalirAndClosingTheMainWindowRemoveTheFolder)
{
    for (const bool porSalir : {true, false}) {
        SCOPED_TRACE(porSalir ? "Salir" : "closing the main window");
        CarpetaAplicacion comun;
        Banco b(comun), otro(comun);
        const QString foto = EscribirBmp(b.carpeta.Usuario("foto.bmp"), 16, 8);
        b.Menu(b.mdi->mnuItemBMPtoJPG);
        b.dialogo.respuestas.enqueue(foto);
        b.Menu(b.mdi->mnuItemAbrir);
        Crear(b.Trabajo("convertir.sh"), "# a script whose run stopped early");
        Crear(b.Trabajo("otro.txt"));
        ASSERT_TRUE(QFileInfo(b.Trabajo()).isDir());

        if (porSalir)
            b.Menu(b.mdi->mnuItemSalir);
        else
            b.mdi->close();
        EXPECT_FALSE(QFileInfo::exists(b.Trabajo()));
        EXPECT_TRUE(QFileInfo(otro.Trabajo()).isDir()) << "the other workbench's folder stays";
        EXPECT_EQ(Ficheros(comun.Usuario("")), QStringList{"foto.bmp"});
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    }
}

enum class Tipo { Carpeta, Fichero, Enlace, Ajena };

// Folders of runs that were killed are removed at the next start; nothing
// that may still be in use, or is not ours, is touched.
TEST(CarpetaTrabajo, AtStartTheFoldersOfEndedProcessesAreRemovedAndNothingElse)
{
    QTemporaryDir raiz;
    const QString base = raiz.filePath("trabajo-qve");
    ASSERT_TRUE(QDir().mkpath(base));
    const QString fuera = raiz.filePath("fuera");
    ASSERT_TRUE(QDir().mkpath(fuera));
    Crear(fuera + "/dato.txt");
    const qint64 muerto = PidMuerto();
    const QString propio = CarpetaTrabajo::Prefijo(muerto);

    const struct {
        const char* caso;
        QString nombre;
        Tipo tipo;
        bool queda;
    } casos[] = {
        {"ended process", propio + "aB3dE9", Tipo::Carpeta, false},
        {"ended process, second folder", propio + "Zz0000", Tipo::Carpeta, false},
        {"live process", CarpetaTrabajo::Prefijo(::getpid()) + "aB3dE9", Tipo::Carpeta, true},
        {"live process of another user", CarpetaTrabajo::Prefijo(1) + "aB3dE9", Tipo::Carpeta, true},
        {"another machine", "otra-maquina-" + QString::number(muerto) + "-aB3dE9", Tipo::Carpeta, true},
        {"not our name", propio + "corto", Tipo::Carpeta, true},
        {"something else", "notas", Tipo::Carpeta, true},
        {"a file", propio + "fIcHe1", Tipo::Fichero, true},
        {"a link to a folder", propio + "eNlAc1", Tipo::Enlace, true},
        {"another user's", propio + "aJeNa1", Tipo::Ajena, true},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& c : casos) {
        const QString ruta = base + "/" + c.nombre;
        switch (c.tipo) {
        case Tipo::Carpeta:
        case Tipo::Ajena:
            ASSERT_TRUE(QDir().mkpath(ruta + "/dentro"));
            Crear(ruta + "/dentro/out.bmp");
            if (c.tipo == Tipo::Ajena && root) {
                ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), 65534, 65534), 0);
            }
            break;
        case Tipo::Fichero: Crear(ruta); break;
        case Tipo::Enlace: ASSERT_TRUE(QFile::link(fuera, ruta)); break;
        }
    }

    CarpetaTrabajo carpeta(base);
    ASSERT_TRUE(carpeta.Creada()) << carpeta.Error().toStdString();
    for (const auto& c : casos) {
        if (c.tipo == Tipo::Ajena && !root)
            continue;  // only root can make a folder of another user
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(QFileInfo(base + "/" + c.nombre).exists() || QFileInfo(base + "/" + c.nombre).isSymLink(),
                  c.queda);
    }
    EXPECT_TRUE(QFile::exists(fuera + "/dato.txt")) << "a link is never followed";
    EXPECT_TRUE(QFileInfo(carpeta.Ruta()).isDir());
}

QString EscribirJpg(const QString& ruta, int ancho, int alto)
{
    const QString bmp = EscribirBmp(ruta + ".tmp.bmp", ancho, alto);
    EXPECT_TRUE(Leer(bmp).save(ruta, "JPG"));
    QFile::remove(bmp);
    return ruta;
}

QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Abrir(Banco& b, const QString& fichero)
{
    b.dialogo.respuestas.enqueue(fichero);
    b.Menu(b.mdi->mnuItemAbrir);
}

// Two workbenches on one {A}, each marking its own image at the same time:
// each shows and keeps its own result, and one's clean-up leaves the other's.
TEST(CarpetaTrabajo, TwoWorkbenchesOnOneApplicationFolderEachSeeOnlyTheirOwnFiles)
{
    if (!CarpetaAplicacion::Real("marca") || !CarpetaAplicacion::Real("convertir"))
        GTEST_SKIP() << "marca or convertir is not part of the build";
    CarpetaAplicacion comun;
    Banco uno(comun), dos(comun);
    const struct {
        Banco* b;
        QString foto;
        QSize tamano;
    } puestos[] = {{&uno, EscribirJpg(comun.Usuario("uno.jpg"), 64, 40), {64, 40}},
                   {&dos, EscribirJpg(comun.Usuario("dos.jpg"), 48, 32), {48, 32}}};
    // Both marking windows have their image before either marks.
    for (const auto& p : puestos) {
        p.b->Menu(p.b->mdi->MnuItemJPGUnaVez);
        Abrir(*p.b, p.foto);
    }
    for (const auto& p : puestos)
        p.b->mdi->ventanas.SiCargada<FormMarcar>()->Command1->click();

    for (const auto& p : puestos) {
        SCOPED_TRACE(p.foto.toStdString());
        ASSERT_TRUE(p.b->mensajes.textos.isEmpty()) << p.b->mensajes.textos.join("\n").toStdString();
        FormMarcar* f = p.b->mdi->ventanas.SiCargada<FormMarcar>();
        EXPECT_EQ(f->Picture2->size(), p.tamano);
        EXPECT_EQ(Leer(p.b->Trabajo("out.bmp")).size(), p.tamano);
        EXPECT_TRUE(Contenido(p.b->Trabajo("param.txt"))
                        .startsWith(QString("%1 %2 ").arg(p.tamano.height()).arg(p.tamano.width()).toUtf8()));
        const QByteArray mtotal = Contenido(p.b->Trabajo("mtotal.txt"));
        EXPECT_EQ(mtotal.count("\r\n"), (p.tamano.width() / 8) * (p.tamano.height() / 8)) << "one line per block";
        EXPECT_EQ(Contenido(p.foto.left(p.foto.size() - 4) + "_Marca_Generada.txt"), mtotal + "\r\n");
    }

    // The first closes its window, whose clean-up empties its own folder only.
    const QByteArray mtotalDos = Contenido(dos.Trabajo("mtotal.txt"));
    uno.mdi->ventanas.SiCargada<FormMarcar>()->Command2->click();
    EXPECT_EQ(Ficheros(uno.Trabajo()), QStringList{});
    EXPECT_EQ(Contenido(dos.Trabajo("mtotal.txt")), mtotalDos);
    EXPECT_TRUE(QFile::exists(dos.Trabajo("zig1i.txt")));
    EXPECT_TRUE(QFile::exists(dos.Trabajo("out.bmp")));
}

// Installed for everyone, {A} cannot be written: converting and marking work
// all the same, and nothing under {A} changes.
TEST(CarpetaTrabajo, AReadOnlyApplicationFolderWorksAndIsNeverWritten)
{
    if (!CarpetaAplicacion::Real("marca") || !CarpetaAplicacion::Real("convertir"))
        GTEST_SKIP() << "the stand-ins log beside themselves; the real tools are needed";
    CarpetaAplicacion carpeta;
    const QByteArray a = QFile::encodeName(carpeta.Ruta());
    const QByteArray aux = QFile::encodeName(carpeta.Auxiliar());
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta.Auxiliar("formula.txt")).constData(), 0444), 0);
    ASSERT_EQ(::chmod(aux.constData(), 0555), 0);
    ASSERT_EQ(::chmod(a.constData(), 0555), 0);
    const QStringList antes = Inventario(carpeta.Ruta());
    {
        Banco b(carpeta);
        const QString bmp = EscribirBmp(carpeta.Usuario("foto.bmp"), 32, 24);
        b.Menu(b.mdi->mnuItemBMPtoJPG);
        Abrir(b, bmp);
        b.mdi->ventanas.SiCargada<FormConvertir1>()->Command1->click();
        EXPECT_EQ(Leer(carpeta.Usuario("foto.jpg")).size(), QSize(32, 24));
        b.Menu(b.mdi->MnuItemJPGUnaVez);
        Abrir(b, carpeta.Usuario("foto.jpg"));
        b.mdi->ventanas.SiCargada<FormMarcar>()->Command1->click();
        EXPECT_EQ(Leer(carpeta.Usuario("foto_Marcada.jpg")).size(), QSize(32, 24));
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
        b.Menu(b.mdi->mnuItemSalir);
    }
    EXPECT_EQ(Inventario(carpeta.Ruta()), antes);
    ::chmod(a.constData(), 0755);
    ::chmod(aux.constData(), 0755);
}

} // namespace
