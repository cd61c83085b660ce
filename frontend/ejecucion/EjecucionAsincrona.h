// A tool run that does not hold the window: the tools of {A}/auxiliar started
// one after the other straight from an argument list (no shell, so no file
// name can change what runs), each in a process group of its own, while the
// event loop goes on. Standard error is read line by line: "progreso K/N"
// lines report progress, the others are the tool's own message. Cancelar ends
// the whole group at once. The tools run in a folder of the run's own, which
// goes with the run unless the caller takes it.
//
//   auto* run = new EjecucionAsincrona(RutaAuxiliar(e, "analisis-XXXXXX"), this);
//   run->alProgresar = [](int k, int n) { ... };
//   run->alTerminar = [](const EjecucionAsincrona::Resultado& r) { ... };
//   if (!run->Iniciar({{analiza, {"--csv", run->Carpeta() + "/t.csv", "--", original, marcada, marca}}}))
//       ... run->Error() says why the folder could not be made
//   ... in alTerminar: auto carpeta = run->TomarCarpeta();
//   ...
//   run->Cancelar();  // alTerminar is not called after this
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;

class EjecucionAsincrona : public QObject {
public:
    struct Paso {
        QString programa;  // full path
        QStringList argumentos;
    };
    struct Resultado {
        bool correcto = false;  // every step ended with status 0
        QString programa;       // the step that failed (its full path)
        QString causa;          // why it failed, in Spanish ("terminó con el estado 1", ...)
        QString linea;          // the first line the failing tool wrote, or empty
        int paso = -1;          // the index of the step that failed
        int estado = -1;        // its exit status; -1 when it could not start or ended abnormally
        QByteArray salida;      // the standard output of the last step that ran
    };

    // The run's folder is made from `plantilla` (a QTemporaryDir template).
    EjecucionAsincrona(const QString& plantilla, QObject* padre);
    // Ends a tool still running (its group) and waits for it, as Detener
    // does; then removes the run's folder unless it was taken.
    ~EjecucionAsincrona() override;

    // The run's folder, the tools' working folder; empty when it could not be made.
    QString Carpeta() const;
    // Why the folder could not be made.
    QString Error() const;
    // Hands the folder over (with what the tools left in it) to the caller.
    std::unique_ptr<QTemporaryDir> TomarCarpeta();

    // How much lower than the workbench's the tools' priority is (nice):
    // 0 for a run the user waits for, more for one that works beside the
    // commands the user waits for.
    int cortesia = 0;

    std::function<void(int k, int n)> alProgresar;
    // Called as each step starts (0 for the first), to name it.
    std::function<void(int paso)> alEmpezarPaso;
    std::function<void(const Resultado&)> alTerminar;

    // Starts the first step; false when the run has no folder.
    bool Iniciar(const QList<Paso>& pasos);
    // Asks the running tool's group to end (SIGTERM; SIGKILL two seconds
    // later if it is still there) and forgets the run: alTerminar is never
    // called. The object deletes itself once the tool has ended.
    void Cancelar();
    // Ends the running tool's group and waits for it (SIGKILL after two
    // seconds): for the closing of the window and the end of the application,
    // when nothing may be left running. alTerminar is not called.
    void Detener();
    bool EnMarcha() const;

private:
    void SiguientePaso();
    void LeerErrores(bool final);
    void AlAcabarPaso();
    void Fallar(const QString& causa);
    void Senal(int senal) const;

    std::unique_ptr<QTemporaryDir> carpeta_;
    QList<Paso> pasos_;
    int paso_ = -1;
    QProcess* proceso_ = nullptr;
    qint64 grupo_ = 0;     // the running tool's pid, which is its group's id
    QByteArray errores_;   // standard error not yet split into lines
    QStringList mensaje_;  // the tool's lines that are not progress
    bool cancelada_ = false;
    int estado_ = -1;  // the exit status of a step that ended with one other than 0
};
