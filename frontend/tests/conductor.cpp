// A driver for the real Trabajo_QVE program, loaded into it with LD_PRELOAD
// by the tests and by CI, so that the installed program itself is started,
// with nothing of the test inside it. It does what a user would: Aplicaciones
// > Convertir... > BMP en JPG, Archivo > Abrir (answering the open dialog with
// QVE_CONDUCTOR_ENTRADA, a bitmap), "Convertir", and Archivo > Salir.
//
// It prints one line per step on standard output: "abierto <input>",
// "convertido <output>" or "convirtiendo" before the button is pressed. A
// message box or a step that cannot be done ends the program with status 3
// after a line on standard error. With QVE_CONDUCTOR_SALIR=no it stays
// running after the conversion (the tests then end it with a signal).
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

bool fallado = false;

void Decir(const QString& linea)
{
    std::printf("%s\n", linea.toLocal8Bit().constData());
    std::fflush(stdout);
}

void Fallar(const QString& causa)
{
    if (fallado)
        return;
    fallado = true;
    std::fprintf(stderr, "conductor: %s\n", causa.toLocal8Bit().constData());
    QCoreApplication::exit(3);
}

// Menu items and buttons by their visible text, mnemonics aside.
QString Limpio(QString texto)
{
    return texto.remove(u'&');
}

QMainWindow* Principal()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

QAction* Accion(QMainWindow* principal, const QString& texto)
{
    for (QAction* a : principal->findChildren<QAction*>())
        if (Limpio(a->text()) == texto)
            return a;
    return nullptr;
}

QPushButton* Boton(QMainWindow* principal, const QString& texto)
{
    for (QPushButton* b : principal->findChildren<QPushButton*>())
        if (Limpio(b->text()) == texto && b->isVisible())
            return b;
    return nullptr;
}

bool Disparar(QMainWindow* principal, const QString& texto)
{
    QAction* a = Accion(principal, texto);
    if (!a || !a->isEnabled()) {
        Fallar("no hay un elemento de menu activo \"" + texto + "\"");
        return false;
    }
    a->trigger();
    return !fallado;
}

// Any message box is a failure of the run: its text goes to standard error.
void Vigilar()
{
    auto* reloj = new QTimer(qApp);
    QObject::connect(reloj, &QTimer::timeout, [] {
        if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            Fallar("mensaje: " + caja->text());
    });
    reloj->start(200);
}

void ResponderDialogo(const QString& fichero)
{
    QTimer::singleShot(200, [fichero] {
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialogo)
            return Fallar("no se ha abierto el dialogo de abrir");
        // What the user types into the name box (selectFile leaves a box
        // that has the focus alone).
        auto* nombre = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nombre)
            return Fallar("el dialogo de abrir no tiene caja de nombre");
        nombre->setText(fichero);
        QMetaObject::invokeMethod(dialogo, "accept", Qt::QueuedConnection);
    });
}

void Conducir()
{
    const QString entrada = qEnvironmentVariable("QVE_CONDUCTOR_ENTRADA");
    QMainWindow* principal = Principal();
    if (!principal)
        return Fallar("no hay ventana principal");
    if (!Disparar(principal, "BMP en JPG"))
        return;
    ResponderDialogo(entrada);
    if (!Disparar(principal, "Abrir"))
        return;
    Decir("abierto " + entrada);
    QPushButton* convertir = Boton(principal, "Convertir");
    if (!convertir)
        return Fallar("no hay boton Convertir");
    Decir("convirtiendo");
    convertir->click();
    const QString salida = entrada.left(entrada.size() - 4) + ".jpg";
    if (fallado)
        return;
    if (!QFileInfo(salida).isFile() || QFileInfo(salida).size() == 0)
        return Fallar("no se ha escrito " + salida);
    Decir("convertido " + salida);
    if (qEnvironmentVariable("QVE_CONDUCTOR_SALIR") != QLatin1String("no"))
        Disparar(principal, "Salir");
}

void Arrancar()
{
    // Once the main window is up and the event loop runs.
    QTimer::singleShot(0, qApp, [] {
        Vigilar();
        QTimer::singleShot(100, qApp, Conducir);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Arrancar)
