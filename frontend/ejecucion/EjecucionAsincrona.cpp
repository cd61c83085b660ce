/*
 * Runs a list of tools one after another without blocking, driven by the signals of QProcess.
 * Iniciar starts the first step through SiguientePaso; when a step finishes, AlAcabarPaso reads
 * what is left of its messages and either starts the next, reports success or goes to Fallar. Both
 * outcomes reach the caller as one Resultado through alTerminar. Cancelar and Detener set
 * cancelada_ and drop the callbacks, after which the end of the tool only schedules the object's
 * deletion.
 */
#include "EjecucionAsincrona.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kEsperaFinal = 2000;  // ms a tool has to end after SIGTERM
constexpr int kMaxLineas = 20;      // of a tool's message kept

} // namespace

EjecucionAsincrona::EjecucionAsincrona(const QString& plantilla, QObject* padre)
    : QObject(padre), carpeta_(std::make_unique<QTemporaryDir>(plantilla))
{
}

EjecucionAsincrona::~EjecucionAsincrona()
{
    Detener();
}

QString EjecucionAsincrona::Carpeta() const
{
    // Also empty once TomarCarpeta has handed the folder over, so Iniciar then returns false.
    return carpeta_ && carpeta_->isValid() ? carpeta_->path() : QString();
}

QString EjecucionAsincrona::Error() const
{
    return carpeta_ ? carpeta_->errorString() : QString();
}

std::unique_ptr<QTemporaryDir> EjecucionAsincrona::TomarCarpeta()
{
    return std::move(carpeta_);
}

bool EjecucionAsincrona::Iniciar(const QList<Paso>& pasos)
{
    if (Carpeta().isEmpty())
        return false;
    pasos_ = pasos;
    // SiguientePaso adds one before it starts anything, so the first step gets index 0.
    paso_ = -1;
    SiguientePaso();
    return true;
}

bool EjecucionAsincrona::EnMarcha() const
{
    return proceso_ && proceso_->state() != QProcess::NotRunning;
}

void EjecucionAsincrona::SiguientePaso()
{
    // The finished signal of this same process may be what led here, so it is deleted later and
    // not on the spot.
    if (proceso_) {
        proceso_->deleteLater();
        proceso_ = nullptr;
    }
    grupo_ = 0;
    ++paso_;
    if (paso_ >= pasos_.size())
        return;
    errores_.clear();
    mensaje_.clear();
    const Paso& paso = pasos_[paso_];
    proceso_ = new QProcess(this);
    proceso_->setWorkingDirectory(Carpeta());
    proceso_->setProgram(paso.programa);
    proceso_->setArguments(paso.argumentos);
    // A tool that reads standard input meets its end at once instead of waiting for typing.
    proceso_->setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that Cancelar reaches whatever the tool starts;
    // and the tool ends with the workbench should the workbench die first.
    proceso_->setChildProcessModifier([cortesia = cortesia] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (cortesia > 0)
            (void)::nice(cortesia);
    });
    connect(proceso_, &QProcess::readyReadStandardError, this, [this] { LeerErrores(false); });
    connect(proceso_, &QProcess::finished, this, [this] { AlAcabarPaso(); });
    // QProcess emits no finished signal when a program fails to start, so that case is reported
    // from here.
    connect(proceso_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !cancelada_)
            Fallar(QStringLiteral("no se puede iniciar: %1").arg(proceso_->errorString()));
    });
    if (alEmpezarPaso && !cancelada_)
        alEmpezarPaso(paso_);
    proceso_->start();
    grupo_ = proceso_->processId();
}

void EjecucionAsincrona::LeerErrores(bool final)
{
    static const QRegularExpression progreso(QStringLiteral("^progreso (\\d+)/(\\d+)$"));
    // A read may stop in the middle of a line: "progreso 3/1" stays in errores_ until "0" and the
    // line break arrive, and only then counts as 3 of 10. With final set, a last line without a
    // line break is taken too.
    errores_ += proceso_->readAllStandardError();
    qsizetype inicio = 0;
    for (qsizetype fin; (fin = errores_.indexOf('\n', inicio)) >= 0 || (final && inicio < errores_.size());
         inicio = fin + 1) {
        if (fin < 0)
            fin = errores_.size();
        const QString linea = QString::fromLocal8Bit(errores_.mid(inicio, fin - inicio)).trimmed();
        const QRegularExpressionMatch m = progreso.match(linea);
        if (m.hasMatch()) {
            if (alProgresar && !cancelada_)
                alProgresar(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (!linea.isEmpty() && mensaje_.size() < kMaxLineas) {
            mensaje_ << linea;
        }
    }
    // After an unterminated last line inicio is one past the end (4 for "abc"), hence the qMin.
    errores_.remove(0, qMin(inicio, errores_.size()));
}

void EjecucionAsincrona::AlAcabarPaso()
{
    LeerErrores(true);
    if (cancelada_) {
        deleteLater();
        return;
    }
    if (proceso_->exitStatus() == QProcess::CrashExit)
        return Fallar(QStringLiteral("terminó de forma anormal"));
    if (proceso_->exitCode() != 0) {
        // Kept for Fallar, which copies it into the result; a crash or a failed start leaves it at
        // -1.
        estado_ = proceso_->exitCode();
        return Fallar(QStringLiteral("terminó con el estado %1").arg(proceso_->exitCode()));
    }
    if (paso_ + 1 < pasos_.size())
        return SiguientePaso();
    Resultado r;
    r.correcto = true;
    r.salida = proceso_->readAllStandardOutput();
    // Cleared before the callback, so that EnMarcha is already false when the caller hears of the
    // success.
    proceso_->deleteLater();
    proceso_ = nullptr;
    grupo_ = 0;
    if (alTerminar)
        alTerminar(r);
}

void EjecucionAsincrona::Fallar(const QString& causa)
{
    Resultado r;
    r.programa = pasos_[paso_].programa;
    r.causa = causa;
    r.paso = paso_;
    r.estado = estado_;
    // Reset after the copy, so that a later failure without an exit status does not report this
    // one.
    estado_ = -1;
    r.linea = mensaje_.value(0);
    r.salida = proceso_->readAllStandardOutput();
    // The remaining steps are dropped, but only after the failed program's name has been read from
    // the list.
    pasos_.clear();
    if (alTerminar)
        alTerminar(r);
}

void EjecucionAsincrona::Senal(int senal) const
{
    // A grupo_ of 0 must not go on to kill, where it would mean the workbench's own process group.
    if (!EnMarcha() || grupo_ <= 0)
        return;
    ::kill(-static_cast<pid_t>(grupo_), senal);
    // Right after the start the tool may not have made its group yet.
    ::kill(static_cast<pid_t>(grupo_), senal);
}

void EjecucionAsincrona::Cancelar()
{
    cancelada_ = true;
    alProgresar = nullptr;
    alEmpezarPaso = nullptr;
    alTerminar = nullptr;
    // With no tool running no finished signal will come to delete the object, so it is done here.
    if (!EnMarcha()) {
        deleteLater();
        return;
    }
    Senal(SIGTERM);
    // The timer is tied to this object and goes with it; if the tool has ended by then, Senal does
    // nothing.
    QTimer::singleShot(kEsperaFinal, this, [this] { Senal(SIGKILL); });
}

void EjecucionAsincrona::Detener()
{
    cancelada_ = true;
    alProgresar = nullptr;
    alEmpezarPaso = nullptr;
    alTerminar = nullptr;
    if (!EnMarcha())
        return;
    Senal(SIGTERM);
    // Waiting also delivers the finished signal, so AlAcabarPaso runs within this call and
    // schedules the object's deletion. Both waits together block for about four seconds at most.
    if (!proceso_->waitForFinished(kEsperaFinal)) {
        Senal(SIGKILL);
        proceso_->waitForFinished(kEsperaFinal);
    }
}
