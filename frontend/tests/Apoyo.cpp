/*
 * Builds the surroundings a workbench test runs in: a temporary installation, scripted answers,
 * sample pictures and the main window itself. The tools' paths are fixed at build time and linked
 * or copied into that installation, which the helpers then run directly or replace with sh
 * scripts. Scripted services record what they were asked and answer from queues; an empty queue
 * fails the test instead of blocking it, and answers left over fail it when the workbench is
 * destroyed.
 */
#include "Apoyo.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include "Controles.h"
#include "FicherosTexto.h"
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <unistd.h>

bool CursorDeEspera()
{
    // overrideCursor() is null when no override is set, which counts as not waiting.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

bool PreguntasGuionadas::PreguntarSiNo(const QString& texto)
{
    textos << texto;
    esperas << CursorDeEspera();
    // Answering No after the failure lets the command under test finish instead of hanging.
    if (respuestas.isEmpty()) {
        ADD_FAILURE() << "question asked with no scripted answer: " << texto.toStdString();
        return false;
    }
    return respuestas.dequeue();
}

std::optional<QString> DialogoGuionado::ElegirFichero(const QString& filtro)
{
    filtros << filtro;
    esperas << CursorDeEspera();
    if (respuestas.isEmpty()) {
        ADD_FAILURE() << "dialog shown with no scripted answer, filter " << filtro.toStdString();
        return std::nullopt;
    }
    return respuestas.dequeue();
}

std::optional<QString> DialogoGuionado::ElegirFicheroGuardar(const QString& filtro, const QString& propuesto)
{
    // Passing on to ElegirFichero makes open and save dialogs share one queue, so answers must be
    // queued in the order the dialogs appear.
    propuestos << propuesto;
    return ElegirFichero(filtro);
}

namespace {

// Each path is a macro that exists only when its tool is part of the build; an empty result means
// there is no real tool, and Real and the constructor rely on that.
QString RutaHerramienta(const QString& herramienta)
{
#ifdef QVE_CONVERTIR
    if (herramienta == "convertir")
        return QVE_CONVERTIR;
#endif
#ifdef QVE_JASPER
    if (herramienta == "jasper")
        return QVE_JASPER;
#endif
#ifdef QVE_MARCA
    if (herramienta == "marca")
        return QVE_MARCA;
#endif
#ifdef QVE_DESMARCA
    if (herramienta == "desmarca")
        return QVE_DESMARCA;
#endif
#ifdef QVE_ANALIZA
    if (herramienta == "analiza")
        return QVE_ANALIZA;
#endif
    (void)herramienta;
    return {};
}

} // namespace

bool CarpetaAplicacion::Real(const QString& herramienta)
{
    return !RutaHerramienta(herramienta).isEmpty();
}

CarpetaAplicacion::CarpetaAplicacion(const QString& nombre)
{
    ruta_ = base_.filePath(nombre);
    trabajo_ = base_.filePath("trabajo it's $(echo x) `z`");
    usuario_ = base_.filePath("usuario con blancos");
    // The folders must exist before the links and copies below, since neither QFile::link nor
    // QFile::copy creates them.
    QDir().mkpath(ruta_ + "/auxiliar");
    QDir().mkpath(trabajo_);
    QDir().mkpath(usuario_);
    for (const QString h : {"convertir", "jasper", "marca", "desmarca", "analiza"}) {
        const QString real = RutaHerramienta(h);
        // The stand-in is copied, not linked, so that it logs beside its copy.
        if (!real.isEmpty())
            QFile::link(real, Auxiliar(h));
        else if (h == "convertir" || h == "jasper")
            QFile::copy(QVE_HERRAMIENTA_FALSA, Auxiliar(h));
    }
    QFile::copy(QVE_FORMULA, Auxiliar("formula.txt"));
    // The help pages, installed beside the program.
    QDir().mkpath(ruta_ + "/ayuda");
    for (const QString& pagina : QDir(QVE_AYUDA).entryList({"*.html"}, QDir::Files))
        QFile::copy(QString(QVE_AYUDA) + "/" + pagina, ruta_ + "/ayuda/" + pagina);
}

QString CarpetaAplicacion::Auxiliar(const QString& nombre) const
{
    return ruta_ + "/auxiliar" + (nombre.isEmpty() ? QString() : "/" + nombre);
}

QString CarpetaAplicacion::Trabajo(const QString& nombre) const
{
    return trabajo_ + (nombre.isEmpty() ? QString() : "/" + nombre);
}

Entorno CarpetaAplicacion::EntornoPosix(ServiciosProceso* procesos, ServicioMensajes* mensajes) const
{
    return Entorno{ruta_, Dialecto::Posix, procesos, mensajes, trabajo_};
}

QString CarpetaAplicacion::Usuario(const QString& nombre) const
{
    return usuario_ + "/" + nombre;
}

void CarpetaAplicacion::HerramientaSh(const QString& herramienta, const QString& cuerpo) const
{
    // The entry may be a link to the real tool. Opening it for writing would follow the link and
    // overwrite the built program, so the entry itself is removed first.
    QFile::remove(Auxiliar(herramienta));
    QFile f(Auxiliar(herramienta));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + cuerpo + "\n").toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

void CarpetaAplicacion::Espiar(const QString& herramienta) const
{
    // The wrapper needs the tool under its new name. QFile::rename does not overwrite, so spying
    // on the same tool twice fails here.
    ASSERT_TRUE(QFile::rename(Auxiliar(herramienta), Auxiliar(herramienta + ".real")));
    // One line is appended before each run, which Llamadas counts; exec then hands over the
    // arguments unchanged and the tool's own exit status.
    HerramientaSh(herramienta, QStringLiteral("echo x >> \"$(dirname \"$0\")/%1.llamadas\"\n"
                                              "exec \"$(dirname \"$0\")/%1.real\" \"$@\"")
                                   .arg(herramienta));
}

int CarpetaAplicacion::Llamadas(const QString& herramienta) const
{
    QFile f(Auxiliar(herramienta + ".llamadas"));
    // No log yet means the tool has not run: 0.
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
}

QStringList CarpetaAplicacion::ArgumentosRecibidos(const QString& herramienta) const
{
    QFile f(Auxiliar(herramienta) + ".args");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texto = QString::fromLocal8Bit(f.readAll());
    // Drops the final line end, which would otherwise add an empty argument: "a\nb\n" gives a and
    // b.
    texto.chop(1);
    return texto.split('\n');
}

QString NombreLeido(QWidget* control)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(control);
    return i ? i->text(QAccessible::Name) : QString();
}

QString NombreLeido(QWidget* menu, QAction* item)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(menu);
    // A menu without an accessible interface skips the loop and ends in the failure below.
    for (int k = 0; i && k < i->childCount(); ++k)
        if (i->child(k)->object() == item)
            return i->child(k)->text(QAccessible::Name);
    ADD_FAILURE() << "no such item in the menu";
    return {};
}

QByteArray BloqueMasAncho()
{
    QByteArray linea;
    for (int i = 0; i < 8; ++i)
        linea += "-1023.999999 ";
    // Each number takes 13 characters with its blank, so a line is 8 x 13 + 2 = 106 bytes and the
    // block 848.
    return (linea + "\r\n").repeated(8);
}

void ComprobarQueCabe(CajaTexto* caja)
{
    // Pending layout events are handled first, as the scroll bar's range may still be that of the
    // old size.
    QCoreApplication::processEvents();
    EXPECT_TRUE(caja->isVisible());
    // A maximum of 0 means that nothing lies beyond the visible width.
    EXPECT_EQ(caja->horizontalScrollBar()->maximum(), 0)
        << caja->accessibleName().toStdString() << ": a line is wider than the box";
    EXPECT_GE(caja->font().pointSizeF(), 7.0) << caja->accessibleName().toStdString();
}

QString EscribirBmp(const QString& ruta, int ancho, int alto)
{
    QImage im(ancho, alto, QImage::Format_RGB888);
    // Red grows to the right and green downwards, each from 0 to 255; a width of 5 gives red 0,
    // 63, 127, 191, 255. qMax avoids dividing by zero when a side is one pixel.
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x)
            im.setPixel(x, y, qRgb((x * 255) / qMax(1, ancho - 1), (y * 255) / qMax(1, alto - 1), 128));
    EXPECT_TRUE(im.save(ruta, "BMP")) << ruta.toStdString();
    return ruta;
}

QImage Leer(const QString& ruta)
{
    return QImage(ruta);
}

void Crear(const QString& ruta, const QByteArray& contenido)
{
    QFile f(ruta);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(contenido);
}

QStringList Ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList Inventario(const QString& raiz)
{
    QStringList r;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        r << f.filePath() + " " + QString::number(f.size()) + " " +
                 QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, so two inventories can be compared only once sorted.
    r.sort();
    return r;
}

CarpetaAjena::CarpetaAjena() : ruta_(QStringLiteral("/"))
{
    // Only root can give a folder away; other users get /, which normally is not theirs.
    if (::geteuid() != 0)
        return;
    ruta_ = dir_.path();
    const uid_t nadie = 65534;
    EXPECT_EQ(::chown(QFile::encodeName(ruta_).constData(), nadie, nadie), 0) << ruta_.toStdString();
}

bool HerramientasReales(const QStringList& herramientas)
{
    for (const QString& h : herramientas)
        if (!CarpetaAplicacion::Real(h))
            return false;
    return true;
}

void Herramienta(const CarpetaAplicacion& c, const QString& herramienta, const QStringList& argumentos,
                 const QString& carpeta)
{
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.start(c.Auxiliar(herramienta), argumentos);
    // False after a minute, and also when the tool could not be started.
    ASSERT_TRUE(p.waitForFinished(60000)) << herramienta.toStdString();
    // The exit code means something only after a normal exit, so this is checked first.
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << herramienta.toStdString() << ": " << p.readAllStandardError().toStdString();
}

void Convertir(const CarpetaAplicacion& c, int formato, const QString& entrada, const QString& salida)
{
    // With jasper the output's extension picks the direction: .bmp decodes, anything else encodes
    // to JPEG 2000. Paths should be absolute, since the tool runs in the temporary folder.
    if (formato == 1)
        Herramienta(c, "convertir", {"-i", entrada, "-o", salida}, QDir::tempPath());
    else
        Herramienta(c, "jasper", {"-f", entrada, "-F", salida, "-T", salida.endsWith(".bmp") ? "bmp" : "jp2"},
                    QDir::tempPath());
}

QString Extension(int formato)
{
    return formato == 1 ? ".jpg" : ".jp2";
}

QString EscribirTextura(const QString& ruta, int ancho, int alto)
{
    QImage im(ancho, alto, QImage::Format_RGB888);
    // A fixed start makes the picture the same in every run. The first step gives noise 28, so the
    // first pixel is (68, 74, 118).
    quint32 x = 12345;
    for (int fila = 0; fila < alto; ++fila)
        for (int col = 0; col < ancho; ++col) {
            x = x * 1103515245u + 12345u;
            const int ruido = static_cast<int>((x >> 16) % 64);
            im.setPixel(col, fila, qRgb(40 + col % 160 + ruido, 60 + fila % 120 + ruido / 2, 90 + ruido));
        }
    EXPECT_TRUE(im.save(ruta, "BMP"));
    return ruta;
}

Marcado MarcarConHerramientas(const CarpetaAplicacion& c, int formato, const QString& nombre, const QString& fuente)
{
    const QString trabajo = c.Usuario("marcado " + nombre);
    QDir().mkpath(trabajo);
    Marcado m;
    m.original = c.Usuario(nombre + Extension(formato));
    m.marcada = c.Usuario(nombre + "_Marcada" + Extension(formato));
    m.marca = c.Usuario(nombre + "_Marca_Generada.txt");
    Convertir(c, formato, fuente.isEmpty() ? EscribirTextura(trabajo + "/fuente.bmp", 72, 56) : fuente, m.original);
    // The mark is made on the decoded original, not on the source bitmap, so it starts from the
    // pixels that the format's compression left.
    Convertir(c, formato, m.original, trabajo + "/base.bmp");
    // Run inside its own folder because base.bmp is given by bare name, and out.bmp and mtotal.txt
    // are picked up there afterwards.
    Herramienta(c, "marca", {"--semilla", "7", "base.bmp"}, trabajo);
    Convertir(c, formato, trabajo + "/out.bmp", m.marcada);
    QFile mtotal(trabajo + "/mtotal.txt");
    EXPECT_TRUE(mtotal.open(QIODevice::ReadOnly));
    Crear(m.marca, (LineasConCrLf(mtotal.readAll()) + "\r\n").toUtf8());
    return m;
}

// propia_ is declared before carpeta and so is built first; the reference would otherwise bind
// through an unset pointer. With a shared folder propia_ stays null.
Banco::Banco() : propia_(std::make_unique<CarpetaAplicacion>()), carpeta(*propia_)
{
    Arrancar();
}

Banco::Banco(CarpetaAplicacion& compartida) : carpeta(compartida)
{
    Arrancar();
}

void Banco::Arrancar()
{
    // The test main points the settings to a folder of its own.
    QSettings().clear();
    // The window gets pointers to this object's members, so a Banco must stay where it was built.
    // Ending the application only adds to a counter.
    servicios = Servicios{&procesos, &mensajes, &dialogo, &preguntas, [this] { ++terminado; }};
    mdi = std::make_unique<MDIForm1>(carpeta.Ruta(), servicios);
    EXPECT_TRUE(mdi->Iniciar()) << mensajes.textos.join("\n").toStdString();
}

void Banco::Reiniciar()
{
    // Unlike Arrancar, this keeps the settings. The old window is closed and destroyed before the
    // new one is built, so the two never overlap.
    mdi->close();
    mdi.reset();
    Asentar();
    mdi = std::make_unique<MDIForm1>(carpeta.Ruta(), servicios);
    EXPECT_TRUE(mdi->Iniciar()) << mensajes.textos.join("\n").toStdString();
}

QString Banco::Trabajo(const QString& nombre) const
{
    // Read from the current window, so mdi must not be null.
    const QString carpetaTrabajo = mdi->estado.entorno.carpetaTrabajo;
    return nombre.isEmpty() ? carpetaTrabajo : carpetaTrabajo + "/" + nombre;
}

Banco::~Banco()
{
    // The window goes before the checks, so an answer used up while it is destroyed is not
    // reported as left over.
    mdi.reset();
    Asentar();
    EXPECT_TRUE(dialogo.respuestas.isEmpty()) << "scripted dialog answers left unused";
    EXPECT_TRUE(preguntas.respuestas.isEmpty()) << "scripted answers to questions left unused";
}

void Banco::Menu(QAction* accion)
{
    // trigger() does nothing on a disabled action, and the test would go on as if the command had
    // run.
    ASSERT_TRUE(accion->isEnabled()) << accion->text().toStdString() << " is disabled";
    accion->trigger();
}

void Banco::Asentar()
{
    // processEvents() does not carry out deleteLater() deletions, so they are sent explicitly, for
    // all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
