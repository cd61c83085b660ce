// The analysis window driven through its menu item and buttons (offscreen),
// with the real analiza, convertir, jasper and marca on small marked photos in
// an application folder whose name holds blanks and shell characters. What
// the window shows is checked against analiza run here on the same files.
#include "Apoyo.h"
#include "FormAnalisis.h"
#include "FormDesmarcar.h"
#include "FormImagen.h"
#include "FormMarcar.h"
#include "FormConvertir1.h"
#include "GraficoRobustez.h"
#include "Controles.h"
#include <QAreaSeries>
#include <QLineSeries>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QXYSeries>
#include <functional>
#include <gtest/gtest.h>

namespace {

#define REQUIERE_ANALIZA()                                                          \
    if (!HerramientasReales({"analiza", "convertir", "jasper", "marca"}))           \
    GTEST_SKIP() << "analiza, convertir, jasper and marca are not all part of this build"

// Lets the event loop run until `hecho` holds; false after a minute (a
// safety net for a hung tool, not a measure of speed).
bool Esperar(const std::function<bool()>& hecho)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!hecho()) {
        if (reloj.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

std::string Mensajes(const Banco& b)
{
    return b.mensajes.textos.join("\n").toStdString();
}

// A photograph as a 24-bit bitmap: a cut of a corpus photo when the corpus
// is there and the photo large enough, a texture otherwise.
QString Foto(const CarpetaAplicacion& c, const QString& nombre, QSize tamano)
{
    const QString ruta = c.Usuario(nombre + " fuente.bmp");
    const QRect corte(QPoint(120, 40), tamano);
    const QString corpus = QStringLiteral(QVE_CORPUS_DIR);
    const QImage foto = corpus.isEmpty() ? QImage() : QImage(corpus + "/photos/chelsea.bmp");
    if (!foto.rect().contains(corte))
        return EscribirTextura(ruta, tamano.width(), tamano.height());
    EXPECT_TRUE(foto.copy(corte).convertToFormat(QImage::Format_RGB888).save(ruta, "BMP"));
    return ruta;
}

// What analiza writes for three files: its table, parsed plainly, and its summary.
struct Oraculo {
    QByteArray csv;
    QList<QStringList> filas;  // the data lines the window shows, split at the commas
    QByteArray resumen;
    QStringList Fila(const QString& ataque, const QString& parametro, const QString& transformada) const
    {
        for (const QStringList& f : filas)
            if (f[0] == ataque && f[1] == parametro && f[2] == transformada)
                return f;
        ADD_FAILURE() << "no row " << ataque.toStdString() << " " << parametro.toStdString();
        return QStringList(15);
    }
};

Oraculo AnalizarDirecto(const CarpetaAplicacion& c, const Marcado& m)
{
    const QString carpeta = c.Usuario("oraculo");
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    QProcess p;
    p.start(c.Auxiliar("analiza"),
            {"--csv", carpeta + "/t.csv", "--diferencia", carpeta + "/d.bmp", "--", m.original, m.marcada, m.marca});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Oraculo o;
    o.resumen = p.readAllStandardOutput();
    QFile f(carpeta + "/t.csv");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    o.csv = f.readAll();
    // The rows the window shows: the compressions' copies as they are (the
    // registered rows and the edits are not shown yet).
    const QStringList lineas = QString::fromUtf8(o.csv).split('\n', Qt::SkipEmptyParts);
    const qsizetype registro = lineas.value(0).split(',').indexOf("registro");
    const QStringList compresiones = {"ninguno", "jpeg", "jpeg_sin_perdidas", "jp2"};
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QStringList f = lineas[i].split(',');
        if (compresiones.contains(f[0]) && (registro < 0 || f.value(registro) == "sin_registro"))
            o.filas << f;
    }
    return o;
}

// The numbers of a label's text, in order.
QList<double> Numeros(const QString& texto)
{
    static const QRegularExpression numero(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    QList<double> r;
    for (auto it = numero.globalMatch(texto); it.hasNext();)
        r << it.next().captured(0).toDouble();
    return r;
}

FormAnalisis* AbrirAnalisis(Banco& b)
{
    b.Menu(b.mdi->mnuItemAnalizar);
    return b.mdi->ventanas.SiCargada<FormAnalisis>();
}

void Elegir(Banco& b, FormAnalisis* f, const Marcado& m)
{
    for (const auto& [boton, ruta] : {std::pair{f->CargarOriginal, m.original}, std::pair{f->CargarMarcada, m.marcada},
                                      std::pair{f->CargarMarca, m.marca}}) {
        b.dialogo.respuestas.enqueue(ruta);
        boton->click();
    }
}

// "Analizar", then the results (or the message).
void Analizar(FormAnalisis* f)
{
    ASSERT_TRUE(f->Analizar->isEnabled());
    f->Analizar->click();
    EXPECT_TRUE(f->Cancelar->isEnabled());
    ASSERT_TRUE(Esperar([f] { return !f->Ocupada(); })) << "the analysis did not end";
}

// A first analysis of a marked photo through the window, to have results on screen.
FormAnalisis* AnalizarFoto(Banco& b, const Marcado& m)
{
    FormAnalisis* f = AbrirAnalisis(b);
    Elegir(b, f, m);
    Analizar(f);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    return f;
}

// A stand-in for analiza that starts a process of its own, writes its pid
// to auxiliar/nieto and waits.
const QString kHerramientaQueEspera = "echo 'progreso 1/16' >&2\n"
                                      "sleep 300 &\n"
                                      "echo $! > \"$(dirname \"$0\")/nieto\"\n"
                                      "wait";

// Starts the analysis on the stand-in; returns the pid of the process it started.
qint64 AnalizarQueEspera(Banco& b, FormAnalisis* f)
{
    const QString fichero = b.carpeta.Auxiliar("nieto");
    QFile::remove(fichero);
    f->Analizar->click();
    EXPECT_TRUE(Esperar([&] { return QFile(fichero).size() > 0; }));
    QFile nieto(fichero);
    EXPECT_TRUE(nieto.open(QIODevice::ReadOnly));
    return nieto.readAll().trimmed().toLongLong();
}

// The processes running a tool of this application folder (by the path in
// their command line), zombies left out.
QList<qint64> ProcesosDe(const QString& herramienta)
{
    QList<qint64> r;
    const QByteArray ruta = QFile::encodeName(herramienta);
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 n = pid.toLongLong(&numero);
        if (!numero)
            continue;
        QFile linea("/proc/" + pid + "/cmdline"), estado("/proc/" + pid + "/stat");
        if (!linea.open(QIODevice::ReadOnly) || !estado.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = estado.readAll();
        if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
            continue;
        if (linea.readAll().split('\0').contains(ruta))
            r << n;
    }
    return r;
}

bool Vivo(qint64 pid)
{
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = estado.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// The analysis folders in the work folder.
QStringList CarpetasAnalisis(Banco& b)
{
    return QDir(b.Trabajo()).entryList({"analisis-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// What the window shows, to see that it has not changed.
QStringList Pantalla(FormAnalisis* f)
{
    QStringList r = {f->VeredictoInversa->text(), f->NumerosInversa->text(), f->VeredictoDirecta->text(),
                     f->NumerosDirecta->text(),   f->PsnrColor->text(),      f->Ssim->text(),
                     f->TituloDiferencia->text(), QString::number(f->Mapa->pixmap().cacheKey())};
    for (const QPointF& p : f->GraficoJpeg->Deteccion("inversa")->points())
        r << QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
    return r;
}

// The three files of a marked photo, JPEG or JPEG 2000, with names that a
// shell would take apart.
Marcado MarcarFoto(const CarpetaAplicacion& c, int formato, QSize tamano = QSize(128, 96))
{
    const QString nombre = "foto \"it's\" $(touch pwned) `x` & y;";
    return MarcarConHerramientas(c, formato, nombre, Foto(c, nombre, tamano));
}

// A whole run on a marked photo of each format: the verdicts, the numbers
// and the chart are the tool's, the three pictures share one scale, and the
// hostile names reached the tool as they are.
TEST(Analisis, ARunShowsTheToolsVerdictsNumbersAndOnePointPerRow)
{
    REQUIERE_ANALIZA();
    for (const int formato : {1, 2}) {
        SCOPED_TRACE(formato == 1 ? "JPG" : "JP2");
        Banco b;
        const Marcado m = MarcarFoto(b.carpeta, formato);
        const Oraculo o = AnalizarDirecto(b.carpeta, m);
        ASSERT_EQ(o.filas.size(), 2 * (1 + 9 + 6));

        FormAnalisis* f = AbrirAnalisis(b);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(f->Caption(), "Análisis de la marca");
        EXPECT_FALSE(f->Analizar->isEnabled()) << "nothing chosen yet";
        Elegir(b, f, m);
        const QString imagenes = "Imágenes (*.bmp;*.jpg;*.jp2;*.j2k)|*.bmp;*.jpg;*.jp2;*.j2k";
        EXPECT_EQ(b.dialogo.filtros, (QStringList{imagenes, imagenes, "TEXTO (*.txt)|*.txt"}));
        EXPECT_EQ(f->RutaMarcadaTexto->text(), m.marcada);
        b.carpeta.Espiar("analiza");
        Analizar(f);
        ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
        EXPECT_EQ(b.carpeta.Llamadas("analiza"), 1);
        EXPECT_FALSE(QFile::exists(b.carpeta.Usuario("pwned")));
        EXPECT_FALSE(QFile::exists(b.Trabajo("pwned")));

        // The verdicts, large, and the numbers of the pair's rows.
        const struct {
            const char* transformada;
            QLabel* veredicto;
            QLabel* numeros;
        } paneles[] = {{"inversa", f->VeredictoInversa, f->NumerosInversa},
                       {"directa", f->VeredictoDirecta, f->NumerosDirecta}};
        for (const auto& p : paneles) {
            SCOPED_TRACE(p.transformada);
            const QStringList fila = o.Fila("ninguno", "", p.transformada);
            const QString veredicto = fila[14].left(1).toUpper() + fila[14].mid(1);
            EXPECT_EQ(p.veredicto->text(), veredicto);
            EXPECT_EQ(NombreLeido(p.veredicto), "Veredicto: " + veredicto);
            const QList<double> numeros = Numeros(p.numeros->text());
            ASSERT_EQ(numeros.size(), 6) << p.numeros->text().toStdString();
            EXPECT_NEAR(numeros[0], fila[10].toDouble(), 0.005) << "percentage";
            EXPECT_EQ(numeros[1], fila[8].toDouble()) << "blocks detected";
            EXPECT_EQ(numeros[2], fila[9].toDouble()) << "blocks";
            EXPECT_NEAR(numeros[3], fila[11].toDouble(), 0.005) << "null mean";
            EXPECT_NEAR(numeros[4], fila[12].toDouble(), 0.005) << "null deviation";
            EXPECT_NEAR(numeros[5], fila[13].toDouble(), 0.005) << "z";
        }
        const QStringList par = o.Fila("ninguno", "", "inversa");
        EXPECT_NEAR(Numeros(f->PsnrColor->text()).value(0), par[4].toDouble(), 0.005);
        EXPECT_NEAR(Numeros(f->PsnrLuminancia->text()).value(0), par[5].toDouble(), 0.005);
        EXPECT_NEAR(Numeros(f->Ssim->text()).value(0), par[6].toDouble(), 0.00005);
        EXPECT_EQ(Numeros(f->DiferenciaMaxima->text()), QList<double>{par[7].toDouble()});
        const QString factor = QRegularExpression("multiplicada por ([0-9.]+)").match(o.resumen).captured(1);
        ASSERT_FALSE(factor.isEmpty()) << o.resumen.toStdString();
        EXPECT_EQ(f->TituloDiferencia->text(), "Diferencia (amplificada " + factor + " veces)");

        // One point per row: each curve starts at the pair and takes every
        // attack of its chart, in the order of the axis.
        for (const char* transformada : {"inversa", "directa"}) {
            SCOPED_TRACE(transformada);
            const QStringList parT = o.Fila("ninguno", "", transformada);
            QList<QPointF> jpeg = {{100, parT[10].toDouble()}}, jp2 = {{1, parT[10].toDouble()}};
            for (const char* q : {"90", "80", "70", "60", "50", "40", "30", "20", "10"})
                jpeg << QPointF(QString(q).toDouble(), o.Fila("jpeg", q, transformada)[10].toDouble());
            for (const char* r : {"2", "5", "10", "20", "50", "100"})
                jp2 << QPointF(QString(r).toDouble(), o.Fila("jp2", r, transformada)[10].toDouble());
            EXPECT_EQ(f->GraficoJpeg->Deteccion(transformada)->points(), jpeg);
            EXPECT_EQ(f->GraficoJp2->Deteccion(transformada)->points(), jp2);
            const QStringList ultima = o.Fila("jp2", "100", transformada);
            EXPECT_EQ(f->GraficoJp2->BandaNula(transformada)->upperSeries()->points().last(),
                      QPointF(100, ultima[11].toDouble() + 4 * ultima[12].toDouble()));
        }
        EXPECT_EQ(f->GraficoJpeg->Psnr()->points().size(), 10);
        EXPECT_EQ(f->GraficoJpeg->Psnr()->points()[5], QPointF(50, o.Fila("jpeg", "50", "inversa")[4].toDouble()));

        // The three pictures at one scale, fitted into their boxes.
        const QSize escalada = QSize(128, 96).scaled(f->TamanoImagenes(), Qt::KeepAspectRatio);
        for (ImagenAnalisis* i : {f->Original, f->Diferencia, f->Mapa})
            EXPECT_EQ(i->pixmap().size(), escalada) << NombreLeido(i).toStdString();
        EXPECT_EQ(NombreLeido(f->Original), "Original");
        EXPECT_EQ(NombreLeido(f->Diferencia), "Diferencia");
        EXPECT_EQ(NombreLeido(f->Mapa), "Mapa de bloques");
        EXPECT_EQ(NombreLeido(f->Progreso), "Progreso");
        EXPECT_EQ(NombreLeido(f->GraficoJpeg), "Gráfico JPEG");
        EXPECT_EQ(NombreLeido(f->GraficoJp2), "Gráfico JPEG 2000");
        EXPECT_EQ(f->Progreso->value(), f->Progreso->maximum());

        // Everything fits in the window at its design size, results and all.
        EXPECT_EQ(f->size(), f->sizeHint());
        EXPECT_LE(f->layout()->minimumSize().width(), f->width());
        EXPECT_LE(f->layout()->minimumSize().height(), f->height());
        for (QWidget* w : f->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(f))
                continue;
            EXPECT_TRUE(f->rect().contains(QRect(w->mapTo(f, QPoint(0, 0)), w->size())))
                << w->metaObject()->className() << " " << NombreLeido(w).toStdString();
        }
    }
}

// The arguments arrive as they were chosen, each one whole, after "--".
TEST(Analisis, HostileFileNamesReachTheToolUnchanged)
{
    Banco b;
    const QString original = b.carpeta.Usuario("a 'b' \"c\" $(touch pwned) `touch pwned2` ; & | *.bmp");
    const QString marcada = b.carpeta.Usuario("-x --sin-ataques.jpg");
    const QString marca = b.carpeta.Usuario("m\\n $HOME.txt");
    for (const QString& r : {original, marcada, marca})
        Crear(r);
    b.carpeta.HerramientaSh("analiza", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args\"; done\n"
                                       "echo 'analiza: basta' >&2; exit 1");
    FormAnalisis* f = AbrirAnalisis(b);
    Elegir(b, f, Marcado{original, marcada, marca});
    Analizar(f);
    QFile args(b.carpeta.Auxiliar("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList recibidos = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(recibidos.size(), 4);
    EXPECT_EQ(recibidos.mid(recibidos.size() - 4), (QStringList{"--", original, marcada, marca}));
    EXPECT_TRUE(recibidos.contains("--progreso"));
    EXPECT_FALSE(QFile::exists(b.carpeta.Usuario("pwned")));
    EXPECT_FALSE(QFile::exists(b.Trabajo("pwned")));
    EXPECT_EQ(b.mensajes.textos.size(), 1);
}

// "Cancelar" mid-run ends the tool and all it started at once, and leaves the
// window as it was before: the earlier results, the buttons, the progress bar.
TEST(Analisis, CancelarEndsTheToolsGroupAndLeavesTheEarlierResults)
{
    REQUIERE_ANALIZA();
    Banco b;
    FormAnalisis* f = AnalizarFoto(b, MarcarFoto(b.carpeta, 1));
    const QStringList antes = Pantalla(f);
    const QString progreso = f->Progreso->text();
    const QStringList carpetas = CarpetasAnalisis(b);
    ASSERT_EQ(carpetas.size(), 1) << "the results shown";

    // The real tool on a photo large enough to be caught at work, and a
    // stand-in that starts a process of its own and waits.
    const Marcado grande = MarcarFoto(b.carpeta, 1, QSize(1600, 1200));
    const QString herramienta = b.carpeta.Auxiliar("analiza");
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "analiza" : "a tool that starts another");
        Elegir(b, f, grande);
        qint64 nieto = 0;
        if (real) {
            f->Analizar->click();
        } else {
            b.carpeta.HerramientaSh("analiza", kHerramientaQueEspera);
            nieto = AnalizarQueEspera(b, f);
            ASSERT_TRUE(Vivo(nieto));
        }
        ASSERT_TRUE(Esperar([f] { return f->Progreso->value() >= 1; }));
        ASSERT_FALSE(ProcesosDe(herramienta).isEmpty()) << "caught at work";
        f->Cancelar->click();
        // At once: the window as it was, free for another run.
        EXPECT_EQ(Pantalla(f), antes);
        EXPECT_EQ(f->Progreso->text(), progreso);
        EXPECT_FALSE(f->Ocupada());
        EXPECT_TRUE(f->Analizar->isEnabled());
        EXPECT_FALSE(f->Cancelar->isEnabled());
        EXPECT_TRUE(f->Guardar->isEnabled());
        EXPECT_TRUE(f->CargarOriginal->isEnabled());
        // Soon: nothing of the run is left, neither process nor folder.
        EXPECT_TRUE(Esperar([&] { return ProcesosDe(herramienta).isEmpty() && (!nieto || !Vivo(nieto)); }));
        EXPECT_TRUE(Esperar([&] { return CarpetasAnalisis(b) == carpetas; })) << CarpetasAnalisis(b).join(" ").toStdString();
        EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    }
}

// A tool that fails, however it fails, is one message with its own line, and
// the window keeps the results it had.
TEST(Analisis, AFailingToolIsOneMessageAndTheEarlierResultsStay)
{
    REQUIERE_ANALIZA();
    Banco b;
    FormAnalisis* f = AnalizarFoto(b, MarcarFoto(b.carpeta, 1));
    const QStringList antes = Pantalla(f);
    const QStringList carpetas = CarpetasAnalisis(b);

    const struct {
        const char* caso;
        const char* cuerpo;  // of the tool as a sh script; nullptr: no tool at all
        const char* mensaje;
    } casos[] = {
        {"status 1 and the tool's line",
         "echo 'progreso 1/16' >&2; echo 'analiza: /x/marca.txt: tiene 3 números y hacen falta 22' >&2; exit 1",
         "El análisis de la marca ha fallado: analiza terminó con el estado 1.\n\nMensaje de la herramienta:\n"
         "analiza: /x/marca.txt: tiene 3 números y hacen falta 22"},
        {"a bad command line: its first line, not the usage",
         "printf 'analiza: opción desconocida: --x\\n\\nUso: analiza ...\\n' >&2; exit 2",
         "El análisis de la marca ha fallado: analiza terminó con el estado 2.\n\nMensaje de la herramienta:\n"
         "analiza: opción desconocida: --x"},
        {"killed by a signal", "kill -KILL $$", "El análisis de la marca ha fallado: analiza terminó de forma anormal."},
        {"status 0 and no files", "exit 0", "El análisis de la marca ha fallado: no se puede leer la tabla"},
        {"a table that is not the tool's",
         "while [ \"$1\" != --csv ]; do shift; done; echo hola > \"$2\"",
         "no es la del análisis: línea 1: no es la cabecera de la tabla del análisis"},
        {"no tool", nullptr, "El análisis de la marca ha fallado: analiza no se puede iniciar:"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        b.mensajes.textos.clear();
        if (c.cuerpo)
            b.carpeta.HerramientaSh("analiza", c.cuerpo);
        else
            QFile::remove(b.carpeta.Auxiliar("analiza"));
        Analizar(f);
        ASSERT_EQ(b.mensajes.textos.size(), 1) << Mensajes(b);
        EXPECT_TRUE(b.mensajes.textos[0].contains(QString::fromUtf8(c.mensaje))) << Mensajes(b);
        EXPECT_EQ(Pantalla(f), antes);
        EXPECT_TRUE(f->Analizar->isEnabled());
        EXPECT_TRUE(f->Guardar->isEnabled());
        EXPECT_EQ(CarpetasAnalisis(b), carpetas) << "the failed run's folder is gone";
    }
}

// The choices start with the last marking's files, or with the recognition
// window's when it is open; "Analizar..." there opens the analysis on them.
TEST(Analisis, StartsWithTheLastMarkingOrTheRecognitionsChoices)
{
    if (!HerramientasReales({"convertir", "marca"}))
        GTEST_SKIP() << "convertir and marca are not part of this build";
    Banco b;
    FormAnalisis* f = AbrirAnalisis(b);
    EXPECT_EQ(f->RutaOriginal(), "");
    EXPECT_FALSE(f->Analizar->isEnabled());

    // A marking at once, then the menu item.
    const QString original = b.carpeta.Usuario("mi foto's $(x).jpg");
    ASSERT_TRUE(Leer(EscribirBmp(b.carpeta.Usuario("f.bmp"), 48, 32)).save(original, "JPG"));
    b.Menu(b.mdi->MnuItemJPGUnaVez);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormAnalisis>(), nullptr) << "the marking closed the analysis";
    b.dialogo.respuestas.enqueue(original);
    b.Menu(b.mdi->mnuItemAbrir);
    b.mdi->ventanas.SiCargada<FormMarcar>()->Command1->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    const QString base = b.carpeta.Usuario("mi foto's $(x)");
    f = AbrirAnalisis(b);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormMarcar>(), nullptr) << "the analysis closed the marking";
    EXPECT_EQ(f->RutaOriginal(), original);
    EXPECT_EQ(f->RutaMarcada(), base + "_Marcada.jpg");
    EXPECT_EQ(f->RutaMarca(), base + "_Marca_Generada.txt");
    EXPECT_EQ(f->RutaMarcaTexto->text(), base + "_Marca_Generada.txt");
    EXPECT_TRUE(f->Analizar->isEnabled());

    // The recognition window's choices take the place of the marking's.
    const Marcado otro = MarcarConHerramientas(b.carpeta, 1, "otra");
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    FormDesmarcar* d = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    for (const auto& [boton, ruta] : {std::pair{d->Command1, otro.original}, std::pair{d->Command2, otro.marcada}}) {
        b.dialogo.respuestas.enqueue(ruta);
        boton->click();
    }
    EXPECT_FALSE(d->CommandAnalizar->isVisibleTo(d)) << "two of the three files";
    b.dialogo.respuestas.enqueue(otro.marca);
    d->Command4->click();
    ASSERT_TRUE(d->CommandAnalizar->isVisibleTo(d));
    d->CommandAnalizar->click();
    b.Asentar();
    f = b.mdi->ventanas.SiCargada<FormAnalisis>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormDesmarcar>(), nullptr);
    EXPECT_EQ(f->RutaOriginal(), otro.original);
    EXPECT_EQ(f->RutaMarcada(), otro.marcada);
    EXPECT_EQ(f->RutaMarca(), otro.marca);

    // The menu item with the recognition window open and one file chosen.
    b.Menu(b.mdi->MnuItemDesmarcarJPG);
    d = b.mdi->ventanas.SiCargada<FormDesmarcar>();
    b.dialogo.respuestas.enqueue(otro.marca);
    d->Command4->click();
    f = AbrirAnalisis(b);
    EXPECT_EQ(f->RutaOriginal(), "");
    EXPECT_EQ(f->RutaMarca(), otro.marca);
    EXPECT_FALSE(f->Analizar->isEnabled());
    // A cancelled dialog changes no choice.
    b.dialogo.respuestas.enqueue(std::nullopt);
    f->CargarMarca->click();
    EXPECT_EQ(f->RutaMarca(), otro.marca);
}

// The window closes as the others do, and its closing step leaves nothing
// behind: no tool running, no folder of its runs. Another work window's
// command closes it; the image window opens beside it.
TEST(Analisis, ClosingStopsTheRunAndCleansWhatItWrote)
{
    REQUIERE_ANALIZA();
    Banco b;
    const QStringList trabajoAntes = Ficheros(b.Trabajo());
    const Marcado m = MarcarFoto(b.carpeta, 1);
    FormAnalisis* f = AnalizarFoto(b, m);

    // A click on a picture shows it whole in the image window, beside this one.
    QTest::mouseClick(f->Mapa, Qt::LeftButton);
    FormImagen* imagen = b.mdi->ventanas.SiCargada<FormImagen>();
    ASSERT_NE(imagen, nullptr);
    EXPECT_EQ(imagen->Picture1->pixmap().size(), QSize(128, 96));
    EXPECT_EQ(imagen->Caption(), "Mapa de bloques");
    EXPECT_NE(b.mdi->ventanas.SiCargada<FormAnalisis>(), nullptr);
    f->Original->setFocus();
    QTest::keyClick(f->Original, Qt::Key_Return);
    EXPECT_EQ(imagen->Picture1->pixmap().size(), QSize(128, 96));
    EXPECT_TRUE(imagen->Caption().startsWith("Original: foto")) << imagen->Caption().toStdString();

    // Closed mid-run, by the command of another window.
    b.carpeta.HerramientaSh("analiza", kHerramientaQueEspera);
    qint64 nieto = AnalizarQueEspera(b, f);
    b.Menu(b.mdi->mnuItemBMPtoJPG);
    EXPECT_EQ(b.mdi->ventanas.SiCargada<FormAnalisis>(), nullptr);
    EXPECT_NE(b.mdi->ventanas.SiCargada<FormConvertir1>(), nullptr);
    EXPECT_TRUE(ProcesosDe(b.carpeta.Auxiliar("analiza")).isEmpty());
    EXPECT_TRUE(Esperar([&] { return !Vivo(nieto); }));
    EXPECT_EQ(CarpetasAnalisis(b), QStringList{});
    EXPECT_EQ(Ficheros(b.Trabajo()), trabajoAntes);
    EXPECT_EQ(b.mdi->Caption(), "Ridaver QVE");

    // Archivo > Salir mid-run runs no closing step, yet stops the tool before
    // the work folder goes.
    f = AbrirAnalisis(b);
    Elegir(b, f, m);
    nieto = AnalizarQueEspera(b, f);
    b.Menu(b.mdi->mnuItemSalir);
    EXPECT_EQ(b.terminado, 1);
    EXPECT_TRUE(ProcesosDe(b.carpeta.Auxiliar("analiza")).isEmpty());
    EXPECT_TRUE(Esperar([&] { return !Vivo(nieto); }));
    EXPECT_FALSE(QFileInfo::exists(b.Trabajo()));
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
}

// "Guardar..." writes the table as the tool wrote it and both charts as PNG
// and SVG beside it; a file already there is replaced only after a "Sí".
TEST(Analisis, GuardarWritesTheTableAndBothChartsAsPngAndSvg)
{
    REQUIERE_ANALIZA();
    Banco b;
    EXPECT_FALSE(AbrirAnalisis(b)->Guardar->isEnabled()) << "nothing to save yet";
    const Marcado m = MarcarFoto(b.carpeta, 1);
    FormAnalisis* f = AnalizarFoto(b, m);
    const Oraculo o = AnalizarDirecto(b.carpeta, m);

    const QString base = b.carpeta.Usuario("análisis 'de' $(x)");
    b.dialogo.respuestas.enqueue(base);  // no extension: .csv is added
    f->Guardar->click();
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    EXPECT_EQ(b.dialogo.filtros.last(), "CSV (*.csv)|*.csv");
    EXPECT_EQ(b.dialogo.propuestos, QStringList{m.marcada.chopped(4) + "_Analisis.csv"});
    QFile csv(base + ".csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), o.csv);
    // Both at the size of the chart on screen, twice as fine in PNG, the
    // hidden tab's chart too.
    const QSize visible = f->Graficos->currentWidget()->size();
    for (const char* nombre : {"_jpeg", "_jp2"}) {
        SCOPED_TRACE(nombre);
        const QImage png(base + nombre + ".png");
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.size(), visible * 2);
        QFile svg(base + nombre + ".svg");
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QByteArray texto = svg.readAll();
        EXPECT_TRUE(texto.contains("<svg"));
        EXPECT_TRUE(texto.contains(QString(nombre) == "_jpeg" ? "Calidad JPEG" : "Razón de compresión JPEG 2000"));
    }

    // Again: "No" writes nothing; "Sí" to each replaces all five.
    const QStringList antes = Inventario(b.carpeta.Usuario(""));
    b.dialogo.respuestas.enqueue(base + ".csv");
    b.preguntas.respuestas.enqueue(false);
    f->Guardar->click();
    EXPECT_EQ(b.preguntas.textos, QStringList{"El fichero \"" + base + ".csv\" ya existe. ¿Reemplazarlo?"});
    EXPECT_EQ(Inventario(b.carpeta.Usuario("")), antes);
    QFile::remove(base + "_jp2.svg");
    b.dialogo.respuestas.enqueue(base + ".csv");
    for (int i = 0; i < 4; ++i)
        b.preguntas.respuestas.enqueue(true);
    f->Guardar->click();
    EXPECT_TRUE(QFile::exists(base + "_jp2.svg"));
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    // A command under the wait cursor; its dialogs and questions have the arrow.
    EXPECT_FALSE(b.dialogo.esperas.contains(true));
    EXPECT_FALSE(b.preguntas.esperas.contains(true));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
