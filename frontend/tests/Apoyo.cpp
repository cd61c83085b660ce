#include "Apoyo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

std::optional<QString> DialogoGuionado::ElegirFichero(const QString& filtro)
{
    filtros << filtro;
    if (respuestas.isEmpty()) {
        ADD_FAILURE() << "dialog shown with no scripted answer, filter " << filtro.toStdString();
        return std::nullopt;
    }
    return respuestas.dequeue();
}

namespace {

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
    QDir().mkpath(ruta_ + "/auxiliar");
    QDir().mkpath(trabajo_);
    QDir().mkpath(usuario_);
    for (const QString h : {"convertir", "jasper", "marca", "desmarca"}) {
        const QString real = RutaHerramienta(h);
        // The stand-in is copied, not linked, so that it logs beside its copy.
        if (!real.isEmpty())
            QFile::link(real, Auxiliar(h));
        else if (h == "convertir" || h == "jasper")
            QFile::copy(QVE_HERRAMIENTA_FALSA, Auxiliar(h));
    }
    QFile::copy(QVE_FORMULA, Auxiliar("formula.txt"));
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
    QFile::remove(Auxiliar(herramienta));
    QFile f(Auxiliar(herramienta));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + cuerpo + "\n").toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QStringList CarpetaAplicacion::ArgumentosRecibidos(const QString& herramienta) const
{
    QFile f(Auxiliar(herramienta) + ".args");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texto = QString::fromLocal8Bit(f.readAll());
    texto.chop(1);
    return texto.split('\n');
}

QString EscribirBmp(const QString& ruta, int ancho, int alto)
{
    QImage im(ancho, alto, QImage::Format_RGB888);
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
    r.sort();
    return r;
}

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
    Servicios s{&procesos, &mensajes, &dialogo, [this] { ++terminado; }};
    mdi = std::make_unique<MDIForm1>(carpeta.Ruta(), s);
    EXPECT_TRUE(mdi->Iniciar()) << mensajes.textos.join("\n").toStdString();
}

QString Banco::Trabajo(const QString& nombre) const
{
    const QString carpetaTrabajo = mdi->estado.entorno.carpetaTrabajo;
    return nombre.isEmpty() ? carpetaTrabajo : carpetaTrabajo + "/" + nombre;
}

Banco::~Banco()
{
    mdi.reset();
    Asentar();
    EXPECT_TRUE(dialogo.respuestas.isEmpty()) << "scripted dialog answers left unused";
}

void Banco::Menu(QAction* accion)
{
    ASSERT_TRUE(accion->isEnabled()) << accion->text().toStdString() << " is disabled";
    accion->trigger();
}

void Banco::Asentar()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
