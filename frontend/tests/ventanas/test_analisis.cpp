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
#include "GraficosAnalisis.h"
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include "Controles.h"
#include <QChart>
#include <QAreaSeries>
#include <QLineSeries>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QCheckBox>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QXYSeries>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <tuple>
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
    QStringList cabecera;
    QList<QStringList> filas;  // the compressions' copies as they are, split at the commas
    QList<QStringList> todas;  // every data line
    qsizetype Columna(const char* nombre) const { return cabecera.indexOf(QString::fromLatin1(nombre)); }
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

Oraculo AnalizarDirecto(const CarpetaAplicacion& c, const Marcado& m, const QStringList& opciones = {})
{
    const QString carpeta = c.Usuario("oraculo");
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    QProcess p;
    p.start(c.Auxiliar("analiza"), QStringList{"--csv", carpeta + "/t.csv", "--diferencia", carpeta + "/d.bmp"}
                                       << opciones << "--" << m.original << m.marcada << m.marca);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Oraculo o;
    o.resumen = p.readAllStandardOutput();
    QFile f(carpeta + "/t.csv");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    o.csv = f.readAll();
    // The rows of the compression charts: the compressions' copies as they are.
    const QStringList lineas = QString::fromUtf8(o.csv).split('\n', Qt::SkipEmptyParts);
    o.cabecera = lineas.value(0).split(',');
    const qsizetype registro = o.Columna("registro");
    const QStringList compresiones = {"ninguno", "jpeg", "jpeg_sin_perdidas", "jp2"};
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QStringList f = lineas[i].split(',');
        o.todas << f;
        if (compresiones.contains(f[0]) && (registro < 0 || f.value(registro) == "sin_registro"))
            o.filas << f;
    }
    return o;
}

// The numbers of a label's text, in order; the window writes the Spanish
// decimal comma, and never a point.
QList<double> Numeros(const QString& texto)
{
    static const QRegularExpression numero(QStringLiteral("-?[0-9]+([.,][0-9]+)?"));
    QList<double> r;
    for (auto it = numero.globalMatch(texto); it.hasNext();) {
        const QString n = it.next().captured(0);
        EXPECT_FALSE(n.contains(u'.')) << n.toStdString() << " in " << texto.toStdString();
        r << QString(n).replace(u',', u'.').toDouble();
    }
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
        EXPECT_EQ(f->TituloDiferencia->text(), "Diferencia (amplificada " + QString(factor).replace('.', ',') + " veces)");

        // One point per row: each curve starts at the pair and takes every
        // attack of its chart, in the order of the axis; z by default, the
        // percentage on demand; each point's marker is its row's verdict.
        ASSERT_FALSE(f->VerPorcentaje->isChecked()) << "z is the default";
        for (const bool porcentaje : {false, true}) {
            SCOPED_TRACE(porcentaje ? "percentage" : "z");
            const int y = porcentaje ? 10 : 13;
            for (const char* transformada : {"inversa", "directa"}) {
                SCOPED_TRACE(transformada);
                const QStringList parT = o.Fila("ninguno", "", transformada);
                QList<QPointF> jpeg = {{100, parT[y].toDouble()}}, jp2 = {{0, parT[y].toDouble()}};
                QList<std::pair<QPointF, QString>> veredictosJpeg = {{jpeg[0], parT[14]}},
                                                   veredictosJp2 = {{jp2[0], parT[14]}};
                for (const char* q : {"90", "80", "70", "60", "50", "40", "30", "20", "10"}) {
                    const QStringList fila = o.Fila("jpeg", q, transformada);
                    jpeg << QPointF(QString(q).toDouble(), fila[y].toDouble());
                    veredictosJpeg << std::pair{jpeg.last(), fila[14]};
                }
                // JPEG 2000 copies stand at the ratio they reached.
                for (const char* r : {"2", "5", "10", "20", "50", "100"}) {
                    const QStringList fila = o.Fila("jp2", r, transformada);
                    jp2 << QPointF(std::log10(fila[o.Columna("razon_real")].toDouble()), fila[y].toDouble());
                    veredictosJp2 << std::pair{jp2.last(), fila[14]};
                }
                EXPECT_EQ(f->GraficoJpeg->Deteccion(transformada)->points(), jpeg);
                EXPECT_EQ(f->GraficoJp2->Deteccion(transformada)->points(), jp2);
                for (const auto& [grafico, veredictos] : {std::pair{f->GraficoJpeg, veredictosJpeg},
                                                          std::pair{f->GraficoJp2, veredictosJp2}})
                    for (const auto& [punto, veredicto] : veredictos)
                        EXPECT_TRUE(grafico->Marcadores(transformada, veredicto)->points().contains(punto))
                            << veredicto.toStdString() << " at " << punto.x();
                const QStringList ultima = o.Fila("jp2", "100", transformada);
                EXPECT_EQ(f->GraficoJp2->BandaNula(transformada)->upperSeries()->points().last().y(),
                          porcentaje ? ultima[11].toDouble() + 4 * ultima[12].toDouble() : 4);
            }
            if (!porcentaje)
                f->VerPorcentaje->click();
        }
        EXPECT_EQ(f->GraficoJp2->VistaActual(), GraficoRobustez::Vista::Porcentaje);
        f->VerPorcentaje->click();
        EXPECT_EQ(f->GraficoJpeg->Psnr()->points().size(), 10);
        EXPECT_EQ(f->GraficoJpeg->Psnr()->points()[5], QPointF(50, o.Fila("jpeg", "50", "inversa")[4].toDouble()));
        // Each verdict with its one line of why.
        EXPECT_TRUE(f->ExplicacionInversa->text().contains("z = ")) << f->ExplicacionInversa->text().toStdString();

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
        EXPECT_EQ(NombreLeido(f->GraficoEdicion), "Gráfico ediciones");
        EXPECT_EQ(NombreLeido(f->GraficoFuerzas), "Gráfico fuerza");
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
        // At once: the window as it was, free for another run, and the status says so.
        EXPECT_EQ(Pantalla(f), antes);
        EXPECT_EQ(f->Progreso->text(), "Cancelado");
        EXPECT_NE(f->Progreso->text(), progreso);
        EXPECT_FALSE(f->Anteriores->isVisibleTo(f));
        EXPECT_EQ(f->Original->graphicsEffect(), nullptr);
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

// The status names the stage from the start of a run (analiza prints nothing
// until its first copy is analysed), the earlier results are dimmed under
// "Resultados anteriores" meanwhile, and the block map's legend is in the
// tool's colours, whole.
TEST(Analisis, TheStatusNamesEachStageAndTheEarlierResultsAreDimmed)
{
    REQUIERE_ANALIZA();
    Banco b;
    FormAnalisis* f = AnalizarFoto(b, MarcarFoto(b.carpeta, 1));
    EXPECT_EQ(f->Progreso->text(), QStringLiteral("Análisis terminado"));
    EXPECT_FALSE(f->Anteriores->isVisibleTo(f));
    for (const char* color : {"#0072b2", "#e69f00", "#808080"})
        EXPECT_TRUE(f->Leyenda->text().contains(color)) << color;
    for (const char* antiguo : {"#00ff00", "#ff0000", "#0000ff"})
        EXPECT_FALSE(f->Leyenda->text().contains(antiguo)) << antiguo;
    EXPECT_GE(f->Leyenda->height(), f->Leyenda->heightForWidth(f->Leyenda->width())) << "whole";

    // A stand-in that takes its time before the first copy, then waits.
    b.carpeta.HerramientaSh("analiza", "sleep 1\necho 'progreso 1/16' >&2\nsleep 300 &\nwait");
    f->Analizar->click();
    EXPECT_EQ(f->Progreso->text(), QStringLiteral("Leyendo las imágenes y analizando el par..."));
    EXPECT_TRUE(f->Anteriores->isVisibleTo(f));
    EXPECT_EQ(f->Anteriores->text().left(21), QStringLiteral("Resultados anteriores"));
    for (QWidget* w : {static_cast<QWidget*>(f->Original), f->VeredictoInversa->parentWidget()}) {
        auto* efecto = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        ASSERT_NE(efecto, nullptr);
        EXPECT_LT(efecto->opacity(), 0.5);
    }
    EXPECT_LT(f->GraficoJpeg->chart()->opacity(), 0.5);
    EXPECT_LT(f->GraficoJp2->chart()->opacity(), 0.5);
    ASSERT_TRUE(Esperar([f] { return f->Progreso->value() >= 1; }));
    EXPECT_EQ(f->Progreso->text(), QStringLiteral("Comprimiendo y analizando las copias: 1 de 16"));
    f->Cancelar->click();
    EXPECT_EQ(f->Progreso->text(), "Cancelado");
    EXPECT_FALSE(f->Anteriores->isVisibleTo(f));
    EXPECT_EQ(f->Original->graphicsEffect(), nullptr);
    EXPECT_EQ(f->GraficoJpeg->chart()->opacity(), 1.0);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
}

// Two pictures of different sizes are refused as soon as the second is
// chosen, as the recognition window does; the earlier choice stays.
TEST(Analisis, PicturesOfDifferentSizesAreRefusedWhenChosen)
{
    REQUIERE_ANALIZA();
    Banco b;
    FormAnalisis* f = AbrirAnalisis(b);
    const Marcado m = MarcarFoto(b.carpeta, 1);
    // JPEG 2000 pictures, whose size comes from their headers.
    const Marcado otra = MarcarConHerramientas(b.carpeta, 2, "otra", Foto(b.carpeta, "otra", QSize(96, 64)));
    Elegir(b, f, otra);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    const QString pequena = QStringLiteral("96 x 64 píxeles"), grande = QStringLiteral("128 x 96 píxeles");
    for (const auto& [boton, ruta, original] : {std::tuple{f->CargarMarcada, m.marcada, false},
                                                std::tuple{f->CargarOriginal, m.original, true}}) {
        SCOPED_TRACE(ruta.toStdString());
        b.mensajes.textos.clear();
        b.dialogo.respuestas.enqueue(ruta);
        boton->click();
        ASSERT_EQ(b.mensajes.textos.size(), 1) << Mensajes(b);
        EXPECT_EQ(b.mensajes.textos[0],
                  QStringLiteral("La imagen original \"%1\" mide %2 y la marcada \"%3\" mide %4: para analizar la "
                                 "marca las dos deben medir lo mismo.")
                      .arg(original ? ruta : otra.original, original ? grande : pequena,
                           original ? otra.marcada : ruta, original ? pequena : grande));
        EXPECT_EQ(f->RutaOriginal(), otra.original);
        EXPECT_EQ(f->RutaMarcada(), otra.marcada);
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
         "El análisis de la marca ha fallado: no se ha podido analizar la marca con estos ficheros: alguno no se "
         "puede leer, o las imágenes o la marca no corresponden entre sí.\n\nMensaje de la herramienta:\n"
         "analiza: /x/marca.txt: tiene 3 números y hacen falta 22"},
        {"a bad command line: its first line, not the usage",
         "printf 'analiza: opción desconocida: --x\\n\\nUso: analiza ...\\n' >&2; exit 2",
         "El análisis de la marca ha fallado: la herramienta de análisis no ha aceptado la orden que se le ha "
         "dado.\n\nMensaje de la herramienta:\nanaliza: opción desconocida: --x"},
        {"killed by a signal", "kill -KILL $$",
         "El análisis de la marca ha fallado: la herramienta de análisis se ha detenido de forma inesperada."},
        {"status 0 and no files", "exit 0", "El análisis de la marca ha fallado: no se puede leer la tabla"},
        {"a table that is not the tool's",
         "while [ \"$1\" != --csv ]; do shift; done; echo hola > \"$2\"",
         "no es la del análisis: línea 1: no es la cabecera de la tabla del análisis"},
        {"no tool", nullptr,
         "El análisis de la marca ha fallado: no se ha podido poner en marcha la herramienta analiza (no se puede "
         "iniciar:"},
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
        EXPECT_FALSE(b.mensajes.textos[0].contains("estado")) << "in words, not a status";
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
        EXPECT_TRUE(texto.contains(QString(nombre) == "_jpeg" ? "Calidad JPEG" : "Razón real JPEG 2000"));
    }

    // Again: one question lists the five files; "No" writes nothing, "Sí"
    // replaces them all.
    const QStringList antes = Inventario(b.carpeta.Usuario(""));
    b.dialogo.respuestas.enqueue(base + ".csv");
    b.preguntas.respuestas.enqueue(false);
    f->Guardar->click();
    const QString todos = QStringList{base + ".csv", base + "_jpeg.png", base + "_jpeg.svg", base + "_jp2.png",
                                      base + "_jp2.svg"}.join('\n');
    EXPECT_EQ(b.preguntas.textos, QStringList{"Ya existen estos ficheros:\n\n" + todos + "\n\n¿Reemplazarlos todos?"});
    EXPECT_EQ(Inventario(b.carpeta.Usuario("")), antes);
    QFile::remove(base + "_jp2.svg");
    b.preguntas.textos.clear();
    b.dialogo.respuestas.enqueue(base + ".csv");
    b.preguntas.respuestas.enqueue(true);
    f->Guardar->click();
    EXPECT_EQ(b.preguntas.textos.size(), 1) << "one question for the four there";
    EXPECT_FALSE(b.preguntas.textos.value(0).contains("_jp2.svg"));
    EXPECT_TRUE(b.preguntas.respuestas.isEmpty());
    EXPECT_TRUE(QFile::exists(base + "_jp2.svg"));
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    // A command under the wait cursor; its dialogs and questions have the arrow.
    EXPECT_FALSE(b.dialogo.esperas.contains(true));
    EXPECT_FALSE(b.preguntas.esperas.contains(true));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The edits chart: every edit row of the table is one point of its kind (the
// copy as it is or registered, per transform) at the row's z, or a "no
// comparable" mark; hovering a registered point tells the transform found.
TEST(Analisis, TheEditsChartHasOnePointPerRowOfEachKind)
{
    REQUIERE_ANALIZA();
    Banco b;
    const Marcado m = MarcarFoto(b.carpeta, 1);
    const Oraculo o = AnalizarDirecto(b.carpeta, m);
    FormAnalisis* f = AnalizarFoto(b, m);
    const qsizetype registro = o.Columna("registro"), transformacion = o.Columna("transformacion");
    ASSERT_GE(registro, 0);
    const QStringList compresiones = {"ninguno", "jpeg", "jpeg_sin_perdidas", "jp2"};
    GraficoEdiciones* g = f->GraficoEdicion;
    int noComparables = 0, familias = 0;
    QStringList vistas;
    for (const char* t : {"inversa", "directa"})
        for (const char* r : {"sin_registro", "registrada"}) {
            SCOPED_TRACE(std::string(t) + " " + r);
            QList<QStringList> filas;
            for (const QStringList& fila : o.todas)
                if (!compresiones.contains(fila[0]) && fila[2] == t && fila[registro] == r)
                    filas << fila;
            ASSERT_FALSE(filas.isEmpty());
            QXYSeries* puntos = g->Puntos(t, r);
            ASSERT_NE(puntos, nullptr);
            int comparables = 0;
            for (const QStringList& fila : std::as_const(filas)) {
                if (fila[14] == "no comparable") {
                    ++noComparables;
                    continue;
                }
                // Its point: at the row's z, in its copy's column.
                bool hallado = false;
                for (int i = 0; i < puntos->count() && !hallado; ++i) {
                    const FilaAnalisis* p = g->Fila(puntos, i);
                    if (p->ataque == fila[0] && p->parametro == fila[1]) {
                        hallado = true;
                        EXPECT_DOUBLE_EQ(puntos->at(i).y(), fila[13].toDouble()) << fila.join(',').toStdString();
                        EXPECT_NEAR(puntos->at(i).x(), g->X(*p), 0.2);
                    }
                }
                EXPECT_TRUE(hallado) << fila.join(',').toStdString();
                ++comparables;
                if (!vistas.contains(fila[0])) {
                    vistas << fila[0];
                    ++familias;
                }
            }
            EXPECT_EQ(puntos->count(), comparables);
        }
    EXPECT_EQ(g->NoComparables()->count(), noComparables);
    EXPECT_GT(noComparables, 0) << "the scaled copies and those with rows removed are of another size";
    for (int i = 0; i < g->NoComparables()->count(); ++i)
        EXPECT_FALSE(g->Fila(g->NoComparables(), i)->Comparable());
    EXPECT_EQ(familias, 13) << "every family has copies that could be compared";

    // The note of a registered copy: its numbers and the transform found.
    QXYSeries* registradas = g->Puntos("inversa", "registrada");
    const FilaAnalisis* fila = g->Fila(registradas, 0);
    g->MostrarNota(registradas, 0);
    const QStringList csv = o.todas.value([&] {
        for (qsizetype i = 0; i < o.todas.size(); ++i)
            if (o.todas[i][0] == fila->ataque && o.todas[i][1] == fila->parametro && o.todas[i][2] == "inversa" &&
                o.todas[i][registro] == "registrada")
                return i;
        return qsizetype(-1);
    }());
    EXPECT_TRUE(g->Nota().contains(csv.value(transformacion))) << g->Nota().toStdString();
    EXPECT_TRUE(g->Nota().contains("z = " + QString::number(csv.value(13).toDouble(), 'f', 2).replace('.', ',')))
        << g->Nota().toStdString();
    // Reached by the keys as well.
    f->Graficos->setCurrentWidget(g);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_FALSE(g->Nota().isEmpty());
}

// "Ataques...": an unchecked family is not made (its option goes empty), a
// list of values goes as typed, and the choice is remembered; "Fuerza (Alfa)"
// goes as --alfa and the strength chart has one point per strength, its PSNR
// and z those of the table.
TEST(Analisis, TheAttacksPanelAndTheStrengthsReachTheToolAndTheCharts)
{
    REQUIERE_ANALIZA();
    Banco b;
    const Marcado m = MarcarFoto(b.carpeta, 1);
    FormAnalisis* f = AbrirAnalisis(b);
    Elegir(b, f, m);
    QDialog* panel = f->PanelAtaques();
    ASSERT_EQ(f->FamiliaActiva.size(), FormAnalisis::kFamilias.size());
    for (qsizetype i = 0; i < f->FamiliaActiva.size(); ++i) {
        const QString familia = QString::fromLatin1(FormAnalisis::kFamilias[i].opcion);
        EXPECT_TRUE(f->FamiliaActiva[i]->isChecked());
        EXPECT_EQ(f->FamiliaValores[i]->text(), QString::fromLatin1(FormAnalisis::kFamilias[i].porOmision));
        EXPECT_TRUE(f->FamiliaActiva[i]->text().contains('&')) << familia.toStdString();
        if (familia == "jpeg")
            f->FamiliaValores[i]->setText("50, 20");
        else if (familia != "desplazamiento")
            f->FamiliaActiva[i]->setChecked(false);
    }
    panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(panel->isVisible());
    f->Fuerza->setText("0.05, 0.2,0.4");
    // The real tool, behind a script that keeps its arguments one a line.
    ASSERT_TRUE(QFile::rename(b.carpeta.Auxiliar("analiza"), b.carpeta.Auxiliar("analiza.real")));
    b.carpeta.HerramientaSh("analiza", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/analiza.args\"\n"
                                       "exec \"$(dirname \"$0\")/analiza.real\" \"$@\"");
    Analizar(f);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << Mensajes(b);
    const QStringList argumentos = b.carpeta.ArgumentosRecibidos("analiza");
    for (const char* a : {"--jpeg=50,20", "--jp2=", "--ruido=", "--rotacion=", "--desplazamiento=1,3,8",
                          "--alfa=0.05,0.2,0.4"})
        EXPECT_TRUE(argumentos.contains(a)) << a << " in " << argumentos.join(' ').toStdString();

    QStringList opciones;
    for (const QString& a : argumentos)
        if (a.startsWith("--") && a.contains('='))
            opciones << a;
    const Oraculo o = AnalizarDirecto(b.carpeta, m, opciones);
    // Nothing of an unchecked family was made.
    EXPECT_EQ(f->GraficoJp2->Deteccion("inversa")->count(), 1) << "the pair alone";
    EXPECT_EQ(f->GraficoJpeg->Deteccion("inversa")->count(), 3);
    for (int i = 0; i < f->GraficoEdicion->Puntos("inversa", "sin_registro")->count(); ++i)
        EXPECT_EQ(f->GraficoEdicion->Fila(f->GraficoEdicion->Puntos("inversa", "sin_registro"), i)->ataque,
                  "desplazamiento");
    EXPECT_EQ(f->GraficoEdicion->Puntos("inversa", "sin_registro")->count(), 3);

    // The strength chart: JPEG 50 by default, one point per strength.
    EXPECT_EQ(f->AtaqueFuerza->currentText(), "JPEG de calidad 50");
    const qsizetype alfa = o.Columna("alfa"), registro = o.Columna("registro");
    const auto fila = [&](const QString& ataque, const QString& parametro, const QString& t, const QString& r,
                          const QString& a) {
        for (const QStringList& l : o.todas)
            if (l[0] == ataque && l[1] == parametro && l[2] == t && l[registro] == r && l[alfa] == a)
                return l;
        ADD_FAILURE() << "no row " << ataque.toStdString() << " " << a.toStdString();
        return QStringList(19);
    };
    const auto puntos = [&](const QString& ataque, const QString& parametro, const QString& t, const QString& r) {
        QList<QPointF> p;
        for (const char* a : {"0.05", "0.2", "0.4"})
            p << QPointF(fila("ninguno", "", t, "sin_registro", a)[5].toDouble(),
                         fila(ataque, parametro, t, r, a)[13].toDouble());
        std::sort(p.begin(), p.end(), [](QPointF x, QPointF y) { return x.x() < y.x(); });
        return p;
    };
    for (const char* t : {"inversa", "directa"}) {
        SCOPED_TRACE(t);
        ASSERT_NE(f->GraficoFuerzas->Curva(t), nullptr);
        EXPECT_EQ(f->GraficoFuerzas->Curva(t)->points(), puntos("jpeg", "50", t, "sin_registro"));
    }
    // Any copy of the table: the shift of 3 pixels, registered.
    const int indice = f->AtaqueFuerza->findText("Desplazamiento 3, registrada");
    ASSERT_GE(indice, 0);
    f->AtaqueFuerza->setCurrentIndex(indice);
    EXPECT_EQ(f->GraficoFuerzas->Curva("inversa")->points(), puntos("desplazamiento", "3", "inversa", "registrada"));

    // Remembered: a new workbench's panel shows the choice.
    b.Reiniciar();
    f = AbrirAnalisis(b);
    f->PanelAtaques();
    for (qsizetype i = 0; i < f->FamiliaActiva.size(); ++i) {
        const QString familia = QString::fromLatin1(FormAnalisis::kFamilias[i].opcion);
        EXPECT_EQ(f->FamiliaActiva[i]->isChecked(), familia == "jpeg" || familia == "desplazamiento")
            << familia.toStdString();
    }
    EXPECT_EQ(f->FamiliaValores[0]->text(), "50, 20");

    // Not a list of strengths: one message, no run.
    f->Fuerza->setText("0,1");
    Elegir(b, f, m);
    b.mensajes.textos.clear();
    f->Analizar->click();
    EXPECT_FALSE(f->Ocupada());
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains("\"0,1\"")) << Mensajes(b);
}

// "Copia del mapa": each copy chosen shows its own detection on the map, its
// blocks counted by colour as its row of the table counts them (detected,
// not detected, never detectable, and the blocks it does not cover in a
// fourth colour); the pair gives back the tool's own map.
TEST(Analisis, TheMapShowsTheDetectionOfTheCopyChosen)
{
    REQUIERE_ANALIZA();
    Banco b;
    const Marcado m = MarcarFoto(b.carpeta, 1);
    const Oraculo o = AnalizarDirecto(b.carpeta, m);
    FormAnalisis* f = AnalizarFoto(b, m);
    const QImage par = f->Mapa->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fondo = f->Original->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(par.isNull());
    ASSERT_EQ(par.size(), fondo.size());
    EXPECT_EQ(f->CopiaMapa->accessibleName(), "Copia del mapa");
    EXPECT_TRUE(f->Leyenda->text().contains("#cc79a7")) << "the fourth colour has its entry";
    EXPECT_TRUE(f->Leyenda->text().contains("no cubierto"));

    // The blocks of the 128 x 96 photo, and their colours as drawn (over the
    // original at half strength: colour = 2 x shown - original).
    const int porFila = 16, porColumna = 12, R = porFila * porColumna;
    const double escala = par.width() / 128.0;
    const QRgb colores[4] = {qRgb(0, 114, 178), qRgb(230, 159, 0), qRgb(128, 128, 128), qRgb(204, 121, 167)};
    const auto contar = [&](const QImage& mapa) {
        std::array<int, 4> n{};
        for (int by = 0; by < porColumna; ++by)
            for (int bx = 0; bx < porFila; ++bx) {
                const QPoint p(static_cast<int>((8 * bx + 4) * escala), static_cast<int>((8 * by + 4) * escala));
                const QRgb v = mapa.pixel(p), o = fondo.pixel(p);
                int mejor = 0, distancia = INT_MAX;
                for (int k = 0; k < 4; ++k) {
                    const int dr = 2 * qRed(v) - qRed(o) - qRed(colores[k]);
                    const int dg = 2 * qGreen(v) - qGreen(o) - qGreen(colores[k]);
                    const int db = 2 * qBlue(v) - qBlue(o) - qBlue(colores[k]);
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < distancia) {
                        distancia = d;
                        mejor = k;
                    }
                }
                EXPECT_LT(distancia, 3 * 16) << bx << "," << by;
                ++n[static_cast<size_t>(mejor)];
            }
        return n;
    };
    const qsizetype registro = o.Columna("registro"), alfa = o.Columna("alfa");
    QList<QStringList> filas;
    for (const QStringList& fila : o.todas)
        if (fila[2] == "inversa")
            filas << fila;
    // The pair, then every copy as it is and registered (the pair's too).
    ASSERT_EQ(f->CopiaMapa->count(), filas.size());
    int cubiertasEnParte = 0;
    for (qsizetype i = 1; i < filas.size(); ++i) {
        const QStringList& fila = filas[i];
        SCOPED_TRACE(fila.mid(0, 2).join(' ').toStdString() + " " + fila[registro].toStdString());
        const int item = f->CopiaMapa->findData(QStringList{fila[0], fila[1], fila[registro], fila[alfa]}.join('|'));
        ASSERT_GE(item, 1);
        EXPECT_TRUE(f->CopiaMapa->itemText(item).endsWith(fila[registro] == "registrada" ? ", registrada"
                                                                                         : ", sin registrar"));
        f->CopiaMapa->setCurrentIndex(item);
        const std::array<int, 4> n = contar(f->Mapa->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
        if (fila[14] == "no comparable") {
            EXPECT_EQ(n[3], R);
            continue;
        }
        EXPECT_EQ(n[0], fila[8].toInt());
        EXPECT_EQ(n[0] + n[1] + n[2], fila[9].toInt());
        EXPECT_EQ(n[3], R - fila[9].toInt());
        cubiertasEnParte += n[3] > 0 && n[3] < R ? 1 : 0;
    }
    EXPECT_GT(cubiertasEnParte, 0) << "registered crops and turns leave some blocks out";
    // The pair: the tool's map, exactly.
    f->CopiaMapa->setCurrentIndex(0);
    EXPECT_EQ(f->Mapa->pixmap().toImage().convertToFormat(QImage::Format_RGB32), par);
    const std::array<int, 4> n = contar(par);
    EXPECT_EQ(n[0], filas[0][8].toInt());
    EXPECT_EQ(n[3], 0);
}

} // namespace
