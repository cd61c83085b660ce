/*
 * Runs tools as child processes without a terminal, and finds or closes the application's own
 * windows. A started pid stays in hijos_ until LeerCodigoSalida reaps it; its exit code then stays
 * in terminados_ until CerrarProceso drops it. The process handle is the pid itself, so
 * AbrirProceso opens nothing and only accepts a pid found in either container.
 */
#include "ProcesosPosix.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

ProcesosPosix::~ProcesosPosix()
{
    // Whatever still runs is left to end by itself; reap what has ended.
    for (qint64 pid : hijos_)
        waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

qint64 ProcesosPosix::IniciarOculto(const QStringList& argv, const QString& ficheroErrores, QString* error)
{
    // args only borrows the buffers of these arrays, so bytes must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    const QByteArray errores = QFile::encodeName(ficheroErrores);

    posix_spawn_file_actions_t acciones;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acciones);
    posix_spawnattr_init(&atributos);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, errores.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A session of its own: the script has no controlling terminal.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // PATH is not searched: a bare name is taken from the current folder. Failure comes back as
    // the error number itself, not through errno.
    const int r = posix_spawn(&pid, args[0], &acciones, &atributos, args.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    posix_spawnattr_destroy(&atributos);
    if (r != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(r));
        return 0;
    }
    hijos_.append(pid);
    return pid;
}

qintptr ProcesosPosix::AbrirProceso(qint64 pid)
{
    return hijos_.contains(pid) || terminados_.contains(pid) ? static_cast<qintptr>(pid) : 0;
}

bool ProcesosPosix::LeerCodigoSalida(qintptr proceso, int& codigo)
{
    const qint64 pid = proceso;
    // A child can be reaped only once, so later calls answer from the stored code.
    if (auto it = terminados_.constFind(pid); it != terminados_.constEnd()) {
        codigo = *it;
        return true;
    }
    int estado = 0;
    pid_t r;
    do
        r = waitpid(static_cast<pid_t>(pid), &estado, WNOHANG);
    while (r < 0 && errno == EINTR);
    // With WNOHANG, zero means the child still runs.
    if (r == 0) {
        codigo = STILL_ACTIVE;
        return true;
    }
    if (r < 0)
        return false;
    hijos_.removeAll(pid);
    // A child killed by a signal reports 128 plus the signal's number, as shells do: signal 9
    // gives 137.
    const int c = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    terminados_.insert(pid, c);
    codigo = c;
    return true;
}

// A child still running stays in hijos_, so the destructor can still try to reap it.
void ProcesosPosix::CerrarProceso(qintptr proceso)
{
    terminados_.remove(static_cast<qint64>(proceso));
}

void ProcesosPosix::Dormir(int milisegundos)
{
    QThread::msleep(static_cast<unsigned long>(milisegundos));
}

qintptr ProcesosPosix::BuscarVentana(const QString& titulo)
{
    if (!qApp)
        return 0;
    // The handle is the widget's address; PedirCierre looks for it among the live windows before
    // using it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == titulo)
            return reinterpret_cast<qintptr>(w);
    return 0;
}

bool ProcesosPosix::PedirCierre(qintptr ventana)
{
    // Only a window that is still one of ours gets the request.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (reinterpret_cast<qintptr>(w) == ventana) {
            // Queued: the window closes (and may refuse) once events are handled again.
            return QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
    return false;
}
