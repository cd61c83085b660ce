// The analysis window on a 4096 x 4096 analysis (a benchmark, not a test):
//   - carga: the results of a finished run (table, three pictures, charts)
//     read, put on screen and painted, as the window does once analiza ends;
//   - pestanas: each chart's tab brought to the front and painted, and the
//     strength chart's attack changed;
//   - mapa: the block map's copy changed and the map painted (SOLO_CARGA=1
//     ends here; MOSTRAR=N shows the window with the chart tab N in front
//     for ten seconds, and COPIA=TEXTO the first copy of the map whose name
//     holds TEXTO);
//   - respuesta: the longest the event loop waits between two ticks of a
//     10 ms timer during a whole run of analiza;
//   - cancelar: from the click on "Cancelar" to the end of the tool's process.
//
//   bench_ventana CARPETA_APLICACION ORIGINAL MARCADA MARCA RESULTADOS [VECES]
//
// CARPETA_APLICACION holds auxiliar/ with analiza and convertir; RESULTADOS
// is a folder where analiza already wrote analisis.csv, diferencia.bmp,
// mapa.bmp and bloques.txt for the three files, and resumen.txt its standard
// output. Targets: carga <= 1 s; pestanas and mapa <= 150 ms; cancelar <= 200 ms. bench/analysis_window/run.sh
// prepares everything.
#include "Arranque.h"
#include "FormAnalisis.h"
#include "MDIForm1.h"
#include "ProcesosPosix.h"
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QQueue>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

class Mensajes : public ServicioMensajes {
public:
    void MostrarError(const QString& texto) override { std::fprintf(stderr, "mensaje: %s\n", qPrintable(texto)); }
};

class Preguntas : public ServicioPreguntas {
public:
    bool PreguntarSiNo(const QString&) override { return false; }
};

class Dialogo : public ServicioDialogo {
public:
    std::optional<QString> ElegirFichero(const QString&) override
    {
        return respuestas.isEmpty() ? std::nullopt : std::optional<QString>(respuestas.dequeue());
    }
    std::optional<QString> ElegirFicheroGuardar(const QString&, const QString&) override { return std::nullopt; }
    QQueue<QString> respuestas;
};

void Esperar(const std::function<bool()>& hecho)
{
    while (!hecho()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// Whether a process runs the program of that path (zombies left out).
bool Corre(const QByteArray& programa)
{
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile linea("/proc/" + pid + "/cmdline"), estado("/proc/" + pid + "/stat");
        if (!linea.open(QIODevice::ReadOnly) || !estado.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = estado.readAll();
        if (stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z" && linea.readAll().split('\0').value(0) == programa)
            return true;
    }
    return false;
}

double Mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("MOSTRAR"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepararAplicacion(app);
    if (argc < 6) {
        std::fprintf(stderr, "uso: bench_ventana CARPETA_APLICACION ORIGINAL MARCADA MARCA RESULTADOS [VECES]\n");
        return 2;
    }
    const QString aplicacion = argv[1];
    const QStringList elegidos = {argv[2], argv[3], argv[4]};
    const QString resultados = argv[5];
    const int veces = argc > 6 ? std::max(1, atoi(argv[6])) : 5;

    QTemporaryDir base;
    ProcesosPosix procesos;
    Mensajes mensajes;
    Dialogo dialogo;
    Preguntas preguntas;
    MDIForm1 principal(aplicacion, Servicios{&procesos, &mensajes, &dialogo, &preguntas, [] {}}, base.path());
    if (!principal.Iniciar())
        return 1;
    principal.resize(principal.TamanoNecesario());
    principal.mnuItemAnalizar->trigger();
    auto* f = principal.ventanas.SiCargada<FormAnalisis>();
    for (int i = 0; i < 3; ++i)
        dialogo.respuestas.enqueue(elegidos[i]);
    for (QPushButton* b : {f->CargarOriginal, f->CargarMarcada, f->CargarMarca})
        b->click();
    QCoreApplication::processEvents();

    // carga: what the window does once the tool has ended.
    QFile resumen(resultados + "/resumen.txt");
    resumen.open(QIODevice::ReadOnly);
    const QByteArray salida = resumen.readAll();
    const FicherosAnalisis ficheros{resultados + "/analisis.csv", resultados + "/diferencia.bmp",
                                    resultados + "/mapa.bmp", elegidos[0], resultados + "/bloques.txt"};
    QList<double> cargas, lecturas, pintados;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        QString error;
        const std::optional<ResultadosAnalisis> r = LeerResultadosAnalisis(ficheros, salida, f->TamanoImagenes(), &error);
        if (!r) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double leido = reloj.nsecsElapsed() / 1e6;
        f->MostrarResultados(*r);
        const double mostrado = reloj.nsecsElapsed() / 1e6;
        f->grab();  // painted once, pictures and charts
        cargas << reloj.nsecsElapsed() / 1e6;
        lecturas << leido;
        pintados << cargas.last() - mostrado;
    }
    std::printf("carga (tabla, 3 imagenes, graficos, pintado): mediana %.0f ms, maximo %.0f ms en %d veces"
                " (objetivo <= 1000 ms)\n"
                "  de ella, mediana de la lectura %.0f ms y del pintado %.0f ms\n",
                Mediana(cargas), *std::max_element(cargas.begin(), cargas.end()), veces, Mediana(lecturas),
                Mediana(pintados));

    // Of the reading, that of the block states (bloques.txt, one line per copy).
    QList<double> bloques;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        QFile fichero(ficheros.bloques);
        fichero.open(QIODevice::ReadOnly);
        QString error;
        if (!LeerBloquesAnalisis(fichero.readAll(), &error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
        bloques << reloj.nsecsElapsed() / 1e6;
    }
    std::printf("  de la lectura, la de los estados de los bloques %.0f ms (mediana)\n", Mediana(bloques));

    // pestanas: each chart's tab brought to the front and painted, and the
    // strength chart's attack changed.
    QList<double> pestanas, ataques;
    for (int i = 0; i < veces; ++i)
        for (int t = 0; t < f->Graficos->count(); ++t) {
            QElapsedTimer reloj;
            reloj.start();
            f->Graficos->setCurrentIndex(t);
            f->Graficos->grab();
            pestanas << reloj.nsecsElapsed() / 1e6;
        }
    for (int i = 0; i < std::min(f->AtaqueFuerza->count(), 10); ++i) {
        QElapsedTimer reloj;
        reloj.start();
        f->AtaqueFuerza->setCurrentIndex(i);
        f->Graficos->grab();
        ataques << reloj.nsecsElapsed() / 1e6;
    }
    std::printf("pestanas (cambio y pintado): mediana %.0f ms, maximo %.0f ms en %lld cambios (objetivo <= 150 ms)\n",
                Mediana(pestanas), *std::max_element(pestanas.begin(), pestanas.end()),
                static_cast<long long>(pestanas.size()));
    if (!ataques.isEmpty())
        std::printf("ataque del grafico de fuerza (cambio y pintado): mediana %.0f ms, maximo %.0f ms\n",
                    Mediana(ataques), *std::max_element(ataques.begin(), ataques.end()));
    // mapa: every copy of the map's selector in turn, then the pair again.
    QList<double> mapas;
    for (int i = 1; i <= f->CopiaMapa->count(); ++i) {
        QElapsedTimer reloj;
        reloj.start();
        f->CopiaMapa->setCurrentIndex(i % f->CopiaMapa->count());
        f->Mapa->grab();
        mapas << reloj.nsecsElapsed() / 1e6;
    }
    if (!mapas.isEmpty())
        std::printf("copia del mapa (cambio y pintado): mediana %.1f ms, maximo %.1f ms en %lld cambios"
                    " (objetivo <= 150 ms)\n",
                    Mediana(mapas), *std::max_element(mapas.begin(), mapas.end()),
                    static_cast<long long>(mapas.size()));
    // MOSTRAR=N: the window stays on screen for ten seconds with the tab N in
    // front, for a look or a screen shot (xvfb-run and import -window root).
    if (qEnvironmentVariableIsSet("MOSTRAR")) {
        principal.show();
        f->Graficos->setCurrentIndex(qEnvironmentVariableIntValue("MOSTRAR"));
        f->AtaqueFuerza->setCurrentIndex(std::max(0, f->AtaqueFuerza->findData(QStringLiteral("jpeg|50|sin_registro"))));
        if (qEnvironmentVariableIsSet("COPIA"))
            for (int i = 0; i < f->CopiaMapa->count(); ++i)
                if (f->CopiaMapa->itemText(i).contains(qEnvironmentVariable("COPIA"))) {
                    f->CopiaMapa->setCurrentIndex(i);
                    break;
                }
        QTimer::singleShot(10000, &app, &QCoreApplication::quit);
        app.exec();
        return 0;
    }
    if (qEnvironmentVariableIsSet("SOLO_CARGA"))
        return 0;

    // respuesta: the event loop during a whole run.
    QElapsedTimer tic;
    qint64 ultimo = 0, hueco = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 ahora = tic.elapsed();
        hueco = std::max(hueco, ahora - ultimo);
        ultimo = ahora;
    });
    QElapsedTimer corrida;
    corrida.start();
    tic.start();
    latido.start(10);
    f->Analizar->click();
    Esperar([f] { return !f->Ocupada(); });
    latido.stop();
    std::printf("respuesta: analisis entero en %.1f s; el mayor hueco entre dos latidos de 10 ms fue de %lld ms\n",
                corrida.elapsed() / 1000.0, static_cast<long long>(hueco));

    // cancelar: caught after its first copy.
    const QByteArray analiza = QFile::encodeName(aplicacion + "/auxiliar/analiza");
    QList<double> cancelaciones;
    for (int i = 0; i < veces; ++i) {
        f->Analizar->click();
        Esperar([f] { return f->Progreso->value() >= 1 && f->Progreso->maximum() > 1; });
        QElapsedTimer reloj;
        reloj.start();
        f->Cancelar->click();
        Esperar([&] { return !Corre(analiza); });
        cancelaciones << reloj.nsecsElapsed() / 1e6;
    }
    std::printf("cancelar (clic hasta el fin del proceso): mediana %.1f ms, maximo %.1f ms en %d veces"
                " (objetivo <= 200 ms)\n",
                Mediana(cancelaciones), *std::max_element(cancelaciones.begin(), cancelaciones.end()), veces);
    principal.ventanas.DescargarTodas();
    principal.EliminarCarpetaTrabajo();
    return 0;
}
