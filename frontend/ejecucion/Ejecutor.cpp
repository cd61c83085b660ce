/*
 * Runs a script and holds the caller until it ends, then judges whether it did its work.
 * EjecutarYEsperar starts the process, polls it and gathers the exit status and messages, without
 * showing anything itself. EjecutarYComprobar notes the state of the expected outputs beforehand,
 * calls it, and then checks in turn the start, the exit status and each output, stopping at the
 * first failure with a message. The functions at the end apply this to particular scripts.
 */
#include "Ejecutor.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

namespace {

const QString kVentanaFinalizado = QStringLiteral("Finalizado - prog1");
constexpr qint64 kMaxMensaje = 4000;

// The wait blocks the only thread, so the cursor is all the user sees of it.
class CursorEspera {
public:
    // Override cursors are stacked, so each one set here needs its restore in the destructor; with
    // no GUI application both do nothing.
    CursorEspera()
    {
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursorEspera()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
};

QStringList LineaDeOrdenes(const Entorno& entorno, const QString& fichero)
{
    const QString guion = RutaAuxiliar(entorno, fichero);
    // The quotes keep a path with spaces together for cmd.exe.
    if (entorno.dialecto == Dialecto::Windows)
        return {"cmd.exe", "/c", "\"" + guion + "\""};
    return {"/bin/sh", guion};
}

QString LeerMensajes(QTemporaryFile& fichero)
{
    // Reads from the start and takes at most kMaxMensaje bytes, so a longer message is cut.
    fichero.seek(0);
    QByteArray bytes = fichero.read(kMaxMensaje);
    return QString::fromLocal8Bit(bytes).trimmed();
}

QString ConMensaje(QString texto, const QString& mensajeHerramienta)
{
    if (!mensajeHerramienta.isEmpty())
        texto += QStringLiteral("\n\nMensaje de la herramienta:\n") + mensajeHerramienta;
    return texto;
}

// An output's state before the run, against which the file found afterwards is compared.
struct Previo {
    QString ruta;
    bool existia;
    QDateTime modificado;
    qint64 tamano;
};

bool EnCarpetaAuxiliar(const Entorno& entorno, const QString& ruta)
{
    // Only files directly in the work folder count; one in a subfolder is treated like a file of
    // the user's.
    return QFileInfo(ruta).absoluteDir() == QDir(CarpetaAuxiliar(entorno));
}

} // namespace

Ejecucion EjecutarYEsperar(const Entorno& entorno, const QString& fichero)
{
    Ejecucion r;
    ServiciosProceso& p = *entorno.procesos;
    // Receives the script's standard error; the file is removed when this object goes out of
    // scope, so it is read before the return.
    QTemporaryFile errores(QDir::temp().filePath("qve-mensajes-XXXXXX"));
    if (!errores.open()) {
        r.error = errores.errorString();
        return r;
    }
    CursorEspera cursor;
    const qint64 pid = p.IniciarOculto(LineaDeOrdenes(entorno, fichero), errores.fileName(), &r.error);
    if (pid == 0)
        return r;
    r.iniciada = true;
    const qintptr proceso = p.AbrirProceso(pid);
    int estado = 0;
    // The status is read before the wait, so a script that ends during one pass is noticed in the
    // next. Without a process handle estado stays 0 and the loop ends after a single pass.
    do {
        if (proceso)
            p.LeerCodigoSalida(proceso, estado);
        p.EsperarFin(proceso, 100);
        // Finding the window replaces the status just read by 1 or 0, which says nothing of the
        // script's result; that is why the exit status is read afresh after the loop.
        if (const qintptr ventana = p.BuscarVentana(kVentanaFinalizado))
            estado = p.PedirCierre(ventana) ? 1 : 0;
    } while (estado == ServiciosProceso::STILL_ACTIVE);

    int codigo = ServiciosProceso::STILL_ACTIVE;
    // A script still running leaves codigo empty, which EjecutarYComprobar does not take as a
    // failure: the outputs then decide.
    if (proceso && p.LeerCodigoSalida(proceso, codigo) && codigo != ServiciosProceso::STILL_ACTIVE)
        r.codigo = codigo;
    if (proceso)
        p.CerrarProceso(proceso);
    r.mensajes = LeerMensajes(errores);
    return r;
}

bool EjecutarYComprobar(const Entorno& entorno, const QString& nombreGuion, const QStringList& salidas,
                        QString* avisos)
{
    ServicioMensajes& m = *entorno.mensajes;
    QList<Previo> previos;
    for (const QString& salida : salidas) {
        QFileInfo info(salida);
        if (EnCarpetaAuxiliar(entorno, salida)) {
            // A file of an earlier run must never pass for this run's.
            if (info.exists() && !QFile::remove(salida)) {
                m.MostrarError(QStringLiteral("No se puede borrar el fichero \"%1\" antes de crearlo de nuevo.")
                                   .arg(salida));
                return false;
            }
            // Recorded as absent, since any old copy is gone by now: that the file exists after
            // the run is proof enough.
            previos.append({salida, false, {}, 0});
        } else {
            // This file stays in place, so the run must change its time or its size to count as
            // having written it.
            previos.append({salida, info.exists(), info.lastModified(), info.size()});
        }
    }

    const QString fichero = FicheroGuion(entorno.dialecto, nombreGuion);
    const QString guion = RutaAuxiliar(entorno, fichero);
    const Ejecucion r = EjecutarYEsperar(entorno, fichero);
    // Messages about the exit status name the first expected output, or the script when none is
    // expected.
    const QString afectado = salidas.isEmpty() ? guion : salidas.first();
    const QString plantilla = salidas.isEmpty() ? QStringLiteral("No se ha podido ejecutar \"%1\": %2.")
                                                : QStringLiteral("No se ha podido crear el fichero \"%1\": %2.");
    if (!r.iniciada) {
        m.MostrarError(QStringLiteral("No se ha podido ejecutar \"%1\": %2.").arg(guion, r.error));
        return false;
    }
    if (r.codigo && *r.codigo != 0) {
        m.MostrarError(ConMensaje(
            plantilla.arg(afectado, QStringLiteral("la herramienta ha terminado con el código %1").arg(*r.codigo)),
            r.mensajes));
        return false;
    }
    // Checked even after exit status 0, because a script can end well without having written its
    // file.
    for (const Previo& previo : previos) {
        const QFileInfo ahora(previo.ruta);
        const bool escrito = ahora.exists() && (!previo.existia || ahora.lastModified() != previo.modificado ||
                                                ahora.size() != previo.tamano);
        if (!escrito) {
            m.MostrarError(ConMensaje(
                QStringLiteral("No se ha podido crear el fichero \"%1\": la herramienta no lo ha escrito.")
                    .arg(previo.ruta),
                r.mensajes));
            return false;
        }
    }
    // Set only on success; after a failure the caller's text is left as it was.
    if (avisos)
        *avisos = r.mensajes;
    return true;
}

bool EjecutarYComprobar(const Entorno& entorno, const Guion& guion, const QStringList& salidas, QString* avisos)
{
    // A script that could not be written is not run, so an older one of the same name cannot take
    // its place.
    return EscribirGuion(entorno, guion) && EjecutarYComprobar(entorno, guion.nombre, salidas, avisos);
}

bool ConvertirParaMostrar(const Entorno& entorno, const QString& fichero, QString& rutaImgCorrecta)
{
    // Set before the run, so the caller gets the path even when the conversion fails.
    rutaImgCorrecta = RutaAuxiliar(entorno, "ImgCorrecta.bmp");
    return EjecutarYComprobar(entorno, GuionConvImgCorrecta(fichero), {RutaAuxiliar(entorno, "ImgCorrecta.bmp")});
}

bool BorrarImgCorrecta(const Entorno& entorno)
{
    // With no outputs listed, only the start and a known exit status other than 0 can make this
    // fail; the deletion itself is not checked.
    return EjecutarYComprobar(entorno, GuionBorrarImgCorrecta(), {});
}

bool BorrarFicherosAuxiliares(const Entorno& entorno)
{
    return EjecutarYComprobar(entorno, GuionAuxiliares(), {});
}
