// The private work folder of one running workbench: its scripts run there and
// its tools leave their files there, so that the installed folder {A} is only
// read and two workbenches at once never see each other's files.
//
//   CarpetaTrabajo carpeta(CarpetaTrabajo::BasePorDefecto());
//   if (!carpeta.Creada()) { show carpeta.Error(); stop; }
//   entorno.carpetaTrabajo = carpeta.Ruta();
//   ...
//   carpeta.Eliminar();  // also done by the destructor
//
// The folders live in a base folder of the user's own, mode 0700:
// $XDG_RUNTIME_DIR/trabajo-qve, or else $XDG_CACHE_HOME/trabajo-qve
// (~/.cache/trabajo-qve), also when the runtime folder belongs to another
// user, as it does after su without "-". Each is named
// "<host>-<pid>-<six random characters>" and made with mode 0700 by
// QTemporaryDir, so no other process can guess or take it. A run that was killed leaves its folder behind; the next workbench
// of the same user on the same machine removes the folders whose process is
// gone. It never touches a folder of a live process, of another machine
// sharing the home folder, of another user, nor anything not named as ours,
// and it follows no symbolic link.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class CarpetaTrabajo {
public:
    // Removes the folders left behind in base by processes that are gone, then
    // makes a new folder there (base itself is made with mode 0700 when missing).
    explicit CarpetaTrabajo(const QString& base);
    ~CarpetaTrabajo();
    CarpetaTrabajo(const CarpetaTrabajo&) = delete;
    CarpetaTrabajo& operator=(const CarpetaTrabajo&) = delete;

    bool Creada() const { return dir_ != nullptr; }
    // The folder's absolute path; empty when it could not be made.
    QString Ruta() const { return ruta_; }
    // Why it could not be made, naming the folder and the cause (Spanish).
    QString Error() const { return error_; }
    // Removes the folder and everything in it; later calls do nothing.
    void Eliminar();

    // $XDG_RUNTIME_DIR/trabajo-qve when that variable names an absolute
    // folder of this user, else the user's cache folder + /trabajo-qve. When
    // the runtime folder is another user's, aviso gets one line that says so
    // (Spanish); else it is emptied.
    static QString BasePorDefecto(QString* aviso = nullptr);
    // The name of a folder of this process on this machine, less the random
    // part: "<host>-<pid>-".
    static QString Prefijo(qint64 pid);

private:
    void EliminarAbandonadas(const QString& base) const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString ruta_;
    QString error_;
};
