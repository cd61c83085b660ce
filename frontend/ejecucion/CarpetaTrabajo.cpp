/*
 * Gives a running workbench a private folder under a base folder, and clears away those that dead
 * processes left there. The constructor checks the base first, then sweeps it, then makes the new
 * folder; a failure in the base or in the new folder ends in error_ with dir_ still null. The
 * sweep recognises folders by the same host and pid prefix that names new ones, so Prefijo and the
 * pattern in EliminarAbandonadas must change together.
 */
#include "CarpetaTrabajo.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSubcarpeta = QStringLiteral("trabajo-qve");

QString Causa(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The host name as it may stand in a file name.
QString Equipo()
{
    QString nombre = QSysInfo::machineHostName();
    // Every character other than an ASCII letter, a digit, ".", "_" or "-" becomes "_", so "mi pc"
    // gives "mi_pc".
    for (QChar& c : nombre)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'_' && c != u'-')
            c = u'_';
    return nombre.isEmpty() ? QStringLiteral("equipo") : nombre;
}

bool ProcesoVivo(qint64 pid)
{
    // kill takes 0 and negative numbers as process groups, and a ten-digit number such as
    // 9999999999 does not fit pid_t and would be cut to some other pid.
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    // EPERM: it exists but belongs to someone else; only ESRCH means gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Makes base with mode 0700 when missing and checks that it is a folder of
// ours, not a link, closed to others. Returns an empty text, or the cause.
QString PrepararBase(const QString& base)
{
    const QByteArray ruta = QFile::encodeName(base);
    const QFileInfo info(base);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("no se puede crear la carpeta \"%1\"").arg(info.absolutePath());
    // An existing entry is accepted here whatever it is; the checks below decide whether it will
    // do.
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        return Causa(errno);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder.
    if (::lstat(ruta.constData(), &st) != 0)
        return Causa(errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("no es una carpeta");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("la carpeta pertenece a otro usuario");
    // 077 covers the permissions of group and others: a folder with mode 0755 leaves 055 and is
    // closed to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(ruta.constData(), 0700) != 0)
        return Causa(errno);
    return {};
}

} // namespace

CarpetaTrabajo::CarpetaTrabajo(const QString& base)
{
    const QString causa = PrepararBase(base);
    if (!causa.isEmpty()) {
        error_ = QStringLiteral("No se puede crear la carpeta de trabajo en \"%1\": %2.").arg(base, causa);
        return;
    }
    EliminarAbandonadas(base);
    // QTemporaryDir replaces the six X with random letters, which the pattern of
    // EliminarAbandonadas expects at the end of the name.
    auto dir = std::make_unique<QTemporaryDir>(base + "/" + Prefijo(::getpid()) + "XXXXXX");
    if (!dir->isValid()) {
        error_ = QStringLiteral("No se puede crear la carpeta de trabajo en \"%1\": %2.").arg(base, dir->errorString());
        return;
    }
    ruta_ = QDir(dir->path()).absolutePath();
    // Handed over last, so Creada is true only once ruta_ is filled.
    dir_ = std::move(dir);
}

CarpetaTrabajo::~CarpetaTrabajo()
{
    Eliminar();
}

// Ruta keeps its text after the removal, while Creada turns false.
void CarpetaTrabajo::Eliminar()
{
    if (dir_) {
        dir_->remove();
        dir_.reset();
    }
}

QString CarpetaTrabajo::BasePorDefecto(QString* aviso)
{
    if (aviso)
        aviso->clear();
    const QString cache =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" + kSubcarpeta);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    // An unset, relative or unusable runtime folder leads to the cache folder without a notice;
    // only another owner sets aviso.
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) ||
        ::stat(QFile::encodeName(runtime).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return cache;
    if (st.st_uid != ::geteuid()) {
        // Another user's session folder (su without "-"): ours to read, maybe,
        // but not to fill.
        if (aviso)
            *aviso = QStringLiteral("La carpeta XDG_RUNTIME_DIR (\"%1\") es de otro usuario; "
                                    "la carpeta de trabajo se crea en \"%2\".")
                         .arg(runtime, cache);
        return cache;
    }
    return QDir::cleanPath(runtime + "/" + kSubcarpeta);
}

QString CarpetaTrabajo::Prefijo(qint64 pid)
{
    return Equipo() + "-" + QString::number(pid) + "-";
}

void CarpetaTrabajo::EliminarAbandonadas(const QString& base) const
{
    // The greedy first group lets the host name hold hyphens: "pc-1-4321-aB3xYz" gives host "pc-1"
    // and pid 4321.
    static const QRegularExpression nombre(QStringLiteral("^(.+)-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    const QString equipo = Equipo();
    const QDir carpeta(base);
    // NoSymLinks: a link is never followed, nor removed.
    const QStringList entradas =
        carpeta.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entrada : entradas) {
        const QRegularExpressionMatch m = nombre.match(entrada);
        if (!m.hasMatch() || m.captured(1) != equipo || ProcesoVivo(m.captured(2).toLongLong()))
            continue;
        const QString ruta = carpeta.filePath(entrada);
        struct stat st {};
        if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        QDir(ruta).removeRecursively();
    }
}
