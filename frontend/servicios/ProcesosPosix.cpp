#include "ProcesosPosix.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Written by the signal handler, which may do nothing else safely: the
// signal's number, and one byte into a pipe that wakes the event loop.
volatile std::sig_atomic_t senalRecibida = 0;
int tuboSenales[2] = {-1, -1};

void AlRecibirSenal(int senal)
{
    const int guardado = errno;
    senalRecibida = senal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(tuboSenales[1], &byte, 1);
    errno = guardado;
}

constexpr int kSenalesDeFin[] = {SIGINT, SIGTERM, SIGHUP};

// A descriptor that becomes readable when the child ends, or -1 where the
// kernel has none (before Linux 5.3).
int DescriptorDeProceso(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether a child has ended; it is left to be reaped by LeerCodigoSalida.
bool HaTerminado(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits until `listo` says so or the time is up, looking at `listo` each
// time `descriptor` is readable or, with none (-1), every `sondeo` ms (0: at
// the end only). On the thread of the windows the events that are not the
// user's are handled meanwhile (painting, the ending signals' pipe); clicks
// and keys stay queued for later.
void Esperar(int descriptor, int milisegundos, int sondeo, const std::function<bool()>& listo)
{
    const QDeadlineTimer plazo(milisegundos, Qt::PreciseTimer);
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        while (!listo() && !plazo.hasExpired()) {
            const int resto = static_cast<int>(qMax<qint64>(0, plazo.remainingTime()));
            pollfd p{descriptor, POLLIN, 0};
            if (descriptor >= 0)
                ::poll(&p, 1, resto);
            else
                QThread::msleep(static_cast<unsigned long>(sondeo > 0 ? qMin(resto, sondeo) : resto));
        }
        return;
    }
    bool despierto = false;
    std::optional<QSocketNotifier> aviso;
    if (descriptor >= 0) {
        aviso.emplace(descriptor, QSocketNotifier::Read);
        QObject::connect(&*aviso, &QSocketNotifier::activated, [&despierto] { despierto = true; });
    }
    QTimer fin, vuelta;
    for (QTimer* t : {&fin, &vuelta}) {
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, [&despierto] { despierto = true; });
    }
    fin.setSingleShot(true);
    fin.start(milisegundos);
    if (descriptor < 0 && sondeo > 0)
        vuelta.start(sondeo);
    while (!listo() && !plazo.hasExpired()) {
        despierto = false;
        while (!despierto && !plazo.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

ProcesosPosix::~ProcesosPosix()
{
    // Whatever still runs is left to end by itself; reap what has ended.
    for (qint64 pid : hijos_)
        waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

void ProcesosPosix::AtenderSenales(std::function<void()> alFinal)
{
    alFinal_ = std::move(alFinal);
    if (tuboSenales[0] < 0 && ::pipe2(tuboSenales, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* aviso = new QSocketNotifier(tuboSenales[0], QSocketNotifier::Read, qApp);
    QObject::connect(aviso, &QSocketNotifier::activated, aviso, [this] {
        if (senalRecibida)
            TerminarPorSenal(senalRecibida);
    });
    struct sigaction accion {};
    accion.sa_handler = AlRecibirSenal;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    for (int senal : kSenalesDeFin)
        ::sigaction(senal, &accion, nullptr);
}

void ProcesosPosix::TerminarPorSenal(int senal)
{
    // The scripts run in sessions of their own: the group takes the tool too.
    for (qint64 pid : hijos_)
        ::kill(-static_cast<pid_t>(pid), SIGTERM);
    for (int espera = 0; espera < 20 && !hijos_.isEmpty(); ++espera) {
        for (qint64 pid : QList<qint64>(hijos_))
            if (::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != 0)
                hijos_.removeAll(pid);
        if (!hijos_.isEmpty())
            QThread::msleep(100);
    }
    for (qint64 pid : hijos_) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    }
    hijos_.clear();
    if (alFinal_)
        alFinal_();
    std::signal(senal, SIG_DFL);
    std::raise(senal);
    std::_Exit(128 + senal);
}

qint64 ProcesosPosix::IniciarOculto(const QStringList& argv, const QString& ficheroErrores, QString* error)
{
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
    if (auto it = terminados_.constFind(pid); it != terminados_.constEnd()) {
        codigo = *it;
        return true;
    }
    int estado = 0;
    pid_t r;
    do
        r = waitpid(static_cast<pid_t>(pid), &estado, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
        codigo = STILL_ACTIVE;
        return true;
    }
    if (r < 0)
        return false;
    hijos_.removeAll(pid);
    const int c = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    terminados_.insert(pid, c);
    codigo = c;
    return true;
}

void ProcesosPosix::CerrarProceso(qintptr proceso)
{
    terminados_.remove(static_cast<qint64>(proceso));
}

void ProcesosPosix::Dormir(int milisegundos)
{
    Esperar(-1, milisegundos, 0, [] { return senalRecibida != 0; });
    if (alFinal_ && senalRecibida)
        TerminarPorSenal(senalRecibida);
}

void ProcesosPosix::EsperarFin(qintptr proceso, int milisegundos)
{
    const pid_t pid = static_cast<pid_t>(proceso);
    if (!proceso || !hijos_.contains(pid)) {
        // No process to wait for, or one whose end has already been read.
        if (!proceso || !terminados_.contains(pid))
            Dormir(milisegundos);
        return;
    }
    const int descriptor = DescriptorDeProceso(pid);
    Esperar(descriptor, milisegundos, 5, [pid] { return senalRecibida != 0 || HaTerminado(pid); });
    if (descriptor >= 0)
        ::close(descriptor);
    if (alFinal_ && senalRecibida)
        TerminarPorSenal(senalRecibida);
}

qintptr ProcesosPosix::BuscarVentana(const QString& titulo)
{
    if (!qApp)
        return 0;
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
