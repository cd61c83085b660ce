// The set window driven through its menu item and buttons (offscreen), with
// the real analiza over small folders of photo tiles: the summary on screen
// is the tool's, the ROC curve agrees with its AUC and its detection at 1 %,
// a cancelled run goes on where it stopped and ends with the CSV of one
// uninterrupted run, other choices start afresh, a damaged picture is listed
// and the rest shown, and a folder without pictures says so.
#include "Apoyo.h"
#include "FormLote.h"
#include "GraficoRoc.h"
#include "PanelAtaques.h"
#include "ResultadosLote.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

#define REQUIERE_ANALIZA()                                                                                      \
    if (!CarpetaAplicacion::Real("analiza"))                                                                    \
    GTEST_SKIP() << "analiza is not part of this build"

// Lets the event loop run until `hecho` holds; false after two minutes (a
// safety net for a hung tool, not a measure of speed).
bool Esperar(const std::function<bool()>& hecho)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!hecho()) {
        if (reloj.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A folder of `n` tiles of a corpus photo (a texture without the corpus), as 24-bit bitmaps.
QString Carpeta(const CarpetaAplicacion& c, const QString& nombre, int n, int lado)
{
    const QString carpeta = c.Usuario(nombre);
    QDir().mkpath(carpeta);
    const QString corpus = QStringLiteral(QVE_CORPUS_DIR);
    const QImage foto = corpus.isEmpty() ? QImage() : QImage(corpus + "/photos/chelsea.bmp");
    for (int i = 0; i < n; ++i) {
        const QString ruta = QStringLiteral("%1/foto %2.bmp").arg(carpeta).arg(i, 2, 10, QChar(u'0'));
        const QRect corte(QPoint(17 * i, 11 * i), QSize(lado, lado));
        if (foto.rect().contains(corte))
            EXPECT_TRUE(foto.copy(corte).convertToFormat(QImage::Format_RGB888).save(ruta, "BMP"));
        else
            EscribirTextura(ruta, lado, lado);
    }
    return carpeta;
}

// Puts a wrapper in analiza's place that keeps every command line (its
// arguments, one a line, then "---") and the process id, then becomes analiza.
void EspiarAnaliza(const CarpetaAplicacion& c)
{
    ASSERT_TRUE(QFile::rename(c.Auxiliar("analiza"), c.Auxiliar("analiza.real")));
    c.HerramientaSh("analiza", "d=$(dirname \"$0\")\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$d/analiza.ordenes\"\n"
                               "echo --- >> \"$d/analiza.ordenes\"\n"
                               "echo $$ >> \"$d/analiza.pids\"\n"
                               "exec \"$d/analiza.real\" \"$@\"");
}

QList<QStringList> Ordenes(const CarpetaAplicacion& c)
{
    QFile f(c.Auxiliar("analiza.ordenes"));
    QList<QStringList> r;
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QStringList actual;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (l == "---") {
            r << actual;
            actual.clear();
        } else {
            actual << l;
        }
    }
    return r;
}

QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Chooses the families through the "Ataques..." panel: those named, with
// their values; the rest unchecked.
void ElegirAtaques(FormLote* f, const QHash<QString, QString>& familias)
{
    PanelAtaques* panel = f->Panel();
    for (qsizetype i = 0; i < panel->FamiliaActiva.size(); ++i) {
        const QString familia = QString::fromLatin1(kFamiliasAtaque[i].opcion);
        panel->FamiliaActiva[i]->setChecked(familias.contains(familia));
        if (familias.contains(familia))
            panel->FamiliaValores[i]->setText(familias[familia]);
    }
    panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

FormLote* AbrirLote(Banco& b, const QString& carpeta)
{
    b.Menu(b.mdi->mnuItemAnalizarCarpeta);
    FormLote* f = b.mdi->ventanas.SiCargada<FormLote>();
    EXPECT_NE(f, nullptr);
    b.dialogo.respuestas.enqueue(carpeta);
    f->CargarCarpeta->click();
    EXPECT_EQ(b.dialogo.filtros.value(b.dialogo.filtros.size() - 1), "carpeta");
    EXPECT_EQ(f->Carpeta->text(), carpeta);
    return f;
}

// Runs and waits until the window is free again.
void Analizar(FormLote* f)
{
    ASSERT_TRUE(f->Analizar->isEnabled());
    f->Analizar->click();
    ASSERT_TRUE(Esperar([f] { return !f->Ocupada(); }));
}

// The area under the chart's curve (in fractions) and its highest detection
// with at most 1 % false alarms, read from the chart's own points.
std::pair<double, double> LeerCurva(GraficoRoc* roc)
{
    const QList<QPointF> p = roc->Curva()->points();
    double area = 0, al1 = 0;
    for (qsizetype i = 1; i < p.size(); ++i)
        area += (p[i].x() - p[i - 1].x()) * (p[i].y() + p[i - 1].y()) / 2;
    for (const QPointF& q : p)
        if (q.x() <= 1 + 1e-9)
            al1 = std::max(al1, q.y());
    return {area / 1e4, al1 / 100};
}

TEST(VentanaLote, ARunFillsTheTableWithTheSummaryAndTheRocAgreesWithIt)
{
    REQUIERE_ANALIZA();
    Banco b;
    const QString carpeta = Carpeta(b.carpeta, "fotos", 4, 128);
    EspiarAnaliza(b.carpeta);
    FormLote* f = AbrirLote(b, carpeta);
    EXPECT_EQ(f->Fuerza->text(), "0.1");
    EXPECT_EQ(f->Nulas->value(), 10);
    ElegirAtaques(f, {{"jpeg", "50, 20"}, {"desplazamiento", "3"}});
    f->Fuerza->setText("0.05, 0.2");
    f->Nulas->setValue(12);
    Analizar(f);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();

    // The choices reach the command line: the folder, the strengths, the
    // nulls and every family (those left out with an empty list).
    const QList<QStringList> ordenes = Ordenes(b.carpeta);
    ASSERT_EQ(ordenes.size(), 1);
    const QStringList& orden = ordenes[0];
    for (const char* a : {"--progreso", "--alfa=0.05,0.2", "--nulas=12", "--jpeg=50,20", "--desplazamiento=3",
                          "--jp2=", "--ruido=", "--rotacion=", "--filas="})
        EXPECT_TRUE(orden.contains(QString::fromLatin1(a))) << a << " in " << orden.join(' ').toStdString();
    EXPECT_TRUE(orden.contains("--lote=" + carpeta));
    EXPECT_FALSE(orden.contains("--continuar")) << "a first run starts afresh";
    // Its files are kept in the application's data, never beside the pictures.
    const QString datos = f->CarpetaDatos();
    EXPECT_TRUE(orden.contains("--salida=" + datos + "/lote.csv"));
    EXPECT_FALSE(datos.startsWith(carpeta));
    EXPECT_EQ(Ficheros(carpeta).size(), 4) << "nothing written among the pictures";

    // "Tabla lote" holds the summary's rows, its figures in percent.
    QString error;
    const auto resumen = LeerResumenLote(Contenido(datos + "/resumen.csv"), &error);
    ASSERT_TRUE(resumen) << error.toStdString();
    ASSERT_EQ(f->Tabla->accessibleName(), "Tabla lote");
    ASSERT_EQ(f->Tabla->rowCount(), resumen->size());
    // Two strengths x (pair + 3 copies) x 2 transforms x 2 registrations.
    EXPECT_EQ(resumen->size(), 2 * 4 * 2 * 2);
    const auto cabecera = [f](int k) { return f->Tabla->horizontalHeaderItem(k)->text(); };
    EXPECT_EQ(cabecera(6), "Detección [IC 95 %]");
    EXPECT_EQ(cabecera(10), "AUC");
    for (int i = 0; i < resumen->size(); ++i) {
        const FilaResumenLote& r = (*resumen)[i];
        SCOPED_TRACE(r.clave.Texto().toStdString());
        const auto celda = [f, i](int k) { return f->Tabla->item(i, k)->text(); };
        EXPECT_EQ(celda(0), QString(r.clave.alfa).replace(u'.', u','));
        EXPECT_EQ(celda(4), QString::number(r.imagenes));
        EXPECT_EQ(celda(4), "4");
        EXPECT_EQ(celda(7), "48") << "4 pictures x 12 nulls";
        EXPECT_EQ(celda(10), QString::number(r.auc, 'f', 4).replace('.', ','));
        EXPECT_TRUE(celda(6).startsWith(QString::number(100 * r.deteccion, 'f', 1).replace('.', ',') + " % ["))
            << celda(6).toStdString();
        EXPECT_TRUE(celda(9).contains(QString::number(100 * r.falsaAlarmaSup, 'f', 1).replace('.', ',') + "]"))
            << celda(9).toStdString();
    }
    EXPECT_TRUE(f->Estado->text().startsWith("4 imágenes: 4 analizadas, 0 omitidas")) << f->Estado->text().toStdString();

    // "Gráfico ROC": for every group of the summary, the curve's area is its
    // AUC and the curve at 1 % false alarms its detection at 1 %.
    EXPECT_EQ(f->Roc->accessibleName(), "Gráfico ROC");
    ASSERT_EQ(f->AtaqueRoc->count(), resumen->size());
    EXPECT_TRUE(f->AtaqueRoc->currentText().startsWith("JPEG de calidad 50")) << "JPEG 50 first";
    int conCurva = 0;
    for (int i = 0; i < resumen->size(); ++i) {
        const FilaResumenLote& r = (*resumen)[i];
        SCOPED_TRACE(r.clave.Texto().toStdString());
        f->AtaqueRoc->setCurrentIndex(i);
        if (std::isnan(r.auc))
            continue;
        ++conCurva;
        const auto [area, al1] = LeerCurva(f->Roc);
        EXPECT_NEAR(area, r.auc, 1e-6);
        EXPECT_NEAR(al1, r.deteccion1, 1e-6);
        ASSERT_EQ(f->Roc->Al1()->count(), 1);
        EXPECT_NEAR(f->Roc->Al1()->at(0).y() / 100, r.deteccion1, 1e-6);
        EXPECT_LE(f->Roc->Al1()->at(0).x(), 1.0);
        EXPECT_TRUE(f->Roc->Curva()->name().contains(QString::number(r.auc, 'f', 4).replace('.', ',')))
            << "the AUC in the legend";
        const QList<QPointF> linea = f->Roc->Linea1()->points();
        ASSERT_EQ(linea.size(), 2);
        EXPECT_EQ(linea[0].x(), 1.0);
        EXPECT_EQ(linea[1].x(), 1.0);
    }
    EXPECT_GT(conCurva, 0);
    // A row chosen in the table is the chart's group.
    f->Tabla->setCurrentCell(3, 0);
    EXPECT_EQ(f->AtaqueRoc->currentIndex(), 3);
}

// The ROC curve from z values with ties and infinities, against the summary's rules.
TEST(VentanaLote, TheRocCurveCountsTiesHalfAndReadsThe1PercentThresholdFromTheNulls)
{
    const double inf = std::numeric_limits<double>::infinity();
    ZLote z;
    z.propias = {5, 3, 3, inf};
    z.nulas = {3, 1, 0, -1};
    const CurvaRoc c = CalcularRoc(z);
    ASSERT_TRUE(c.valida);
    // Pairs: own 5 and inf beat all four; each 3 beats three and ties one.
    EXPECT_DOUBLE_EQ(c.auc, (4 + 4 + 3.5 + 3.5) / 16);
    EXPECT_EQ(c.puntos.first(), QPointF(0, 0));
    EXPECT_EQ(c.puntos.last(), QPointF(1, 1));
    // Fewer than 100 nulls: the threshold is their highest z, and only own z above it count.
    EXPECT_EQ(c.umbral1, 3);
    EXPECT_EQ(c.al1, QPointF(0, 0.5));
    EXPECT_FALSE(CalcularRoc({{1, 2}, {}}).valida);
}

TEST(VentanaLote, CancelledThenContinuedGivesTheCsvOfOneRunAndOtherChoicesStartAfresh)
{
    REQUIERE_ANALIZA();
    // One worker, so that the run lasts long enough to be cancelled halfway.
    qputenv("QVE_THREADS", "1");
    const auto restaurar = qScopeGuard([] { qunsetenv("QVE_THREADS"); });
    Banco b;
    const QString carpeta = Carpeta(b.carpeta, "serie", 10, 256);
    EspiarAnaliza(b.carpeta);
    FormLote* f = AbrirLote(b, carpeta);
    ElegirAtaques(f, {{"jpeg", "50"}, {"desplazamiento", "3"}, {"rotacion", "5"}});
    f->Analizar->click();
    EXPECT_TRUE(f->Ocupada());
    EXPECT_EQ(f->Restante->text(), "Tiempo restante: calculando...");
    ASSERT_TRUE(Esperar([f] { return f->Progreso->value() >= 2 || !f->Ocupada(); }));
    ASSERT_TRUE(f->Ocupada()) << "the run ended before it could be cancelled";
    EXPECT_EQ(f->Progreso->maximum(), 10);
    EXPECT_TRUE(f->Restante->text().startsWith("Tiempo restante: unos ")) << f->Restante->text().toStdString();
    f->Cancelar->click();
    EXPECT_FALSE(f->Ocupada()) << "Cancelar acts at once";
    EXPECT_TRUE(f->Analizar->isEnabled());
    // Nothing is left running.
    const QStringList pids = QString::fromLatin1(Contenido(b.carpeta.Auxiliar("analiza.pids"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(Esperar([&] { return !QFileInfo::exists("/proc/" + pids[0]); })) << "analiza still runs";
    const QString datos = f->CarpetaDatos();
    const QByteArray parcial = Contenido(datos + "/lote.csv");
    EXPECT_LT(parcial.count("\n# imagen "), 10) << "cancelled before the end";
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();

    // The same choices go on where the run stopped.
    Analizar(f);
    ASSERT_TRUE(b.mensajes.textos.isEmpty()) << b.mensajes.textos.join("\n").toStdString();
    QList<QStringList> ordenes = Ordenes(b.carpeta);
    ASSERT_EQ(ordenes.size(), 2);
    EXPECT_TRUE(ordenes[1].contains("--continuar"));
    EXPECT_EQ(f->Tabla->rowCount(), 4 * 2 * 2);
    // ... and end with the CSV of one run that was never stopped.
    QStringList entera = ordenes[1];
    entera.removeAll("--continuar");
    const QString otra = b.carpeta.Usuario("entera");
    QDir().mkpath(otra);
    for (QString& a : entera) {
        if (a.startsWith("--salida="))
            a = "--salida=" + otra + "/lote.csv";
        if (a.startsWith("--resumen="))
            a = "--resumen=" + otra + "/resumen.csv";
    }
    QProcess p;
    p.start(b.carpeta.Auxiliar("analiza.real"), entera);
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray continuada = Contenido(datos + "/lote.csv");
    EXPECT_EQ(continuada.count("\n# imagen "), 10);
    EXPECT_EQ(continuada, Contenido(otra + "/lote.csv"));
    EXPECT_EQ(Contenido(datos + "/resumen.csv"), Contenido(otra + "/resumen.csv"));

    // Other choices (another strength, other nulls) start a CSV of their
    // own, and leave the first one as it was.
    for (const auto& cambiar : std::initializer_list<std::function<void()>>{
             [f] { f->Fuerza->setText("0.2"); }, [f] { f->Fuerza->setText("0.1"); f->Nulas->setValue(5); }}) {
        cambiar();
        ASSERT_NE(f->CarpetaDatos(), datos);
        // Its command line is enough: the run is cancelled once it has started.
        const qsizetype antes = Ordenes(b.carpeta).size();
        f->Analizar->click();
        ASSERT_TRUE(Esperar([&] { return Ordenes(b.carpeta).size() > antes; }));
        EXPECT_TRUE(f->Anteriores->isVisibleTo(f)) << "the results on screen are the earlier run's";
        f->Cancelar->click();
        EXPECT_FALSE(f->Anteriores->isVisibleTo(f));
        EXPECT_EQ(f->Tabla->rowCount(), 4 * 2 * 2) << "and stay";
        ordenes = Ordenes(b.carpeta);
        EXPECT_FALSE(ordenes.last().contains("--continuar")) << ordenes.last().join(' ').toStdString();
        EXPECT_TRUE(ordenes.last().contains("--salida=" + f->CarpetaDatos() + "/lote.csv"));
        EXPECT_EQ(Contenido(datos + "/lote.csv"), continuada);
    }
}

TEST(VentanaLote, ADamagedPictureIsListedAndTheRestShown)
{
    REQUIERE_ANALIZA();
    Banco b;
    const QString carpeta = Carpeta(b.carpeta, "con rota", 3, 128);
    Crear(carpeta + "/rota.bmp", "BM no es un mapa de bits");
    FormLote* f = AbrirLote(b, carpeta);
    ElegirAtaques(f, {{"jpeg", "50"}});
    Analizar(f);
    EXPECT_TRUE(b.mensajes.textos.isEmpty()) << "pictures left out are no failure: "
                                             << b.mensajes.textos.join("\n").toStdString();
    ASSERT_EQ(f->Omitidas->count(), 1);
    EXPECT_TRUE(f->Omitidas->item(0)->text().contains("rota.bmp")) << f->Omitidas->item(0)->text().toStdString();
    EXPECT_TRUE(f->Omitidas->item(0)->text().contains("no es un mapa de bits"));
    EXPECT_TRUE(f->Estado->text().startsWith("4 imágenes: 3 analizadas, 1 omitidas")) << f->Estado->text().toStdString();
    ASSERT_EQ(f->Tabla->rowCount(), 2 * 2 * 2);
    EXPECT_EQ(f->Tabla->item(0, 4)->text(), "3");
}

TEST(VentanaLote, FoldersWithoutPicturesAndRefusalsSaySoInWords)
{
    REQUIERE_ANALIZA();
    Banco b;
    EspiarAnaliza(b.carpeta);
    const QString vacia = b.carpeta.Usuario("vacía");
    const QString otras = b.carpeta.Usuario("sin fotos");
    QDir().mkpath(vacia);
    QDir().mkpath(otras + "/sub");
    EscribirBmp(otras + "/sub/dentro.bmp", 16, 16);
    Crear(otras + "/notas.txt");
    FormLote* f = AbrirLote(b, vacia);
    f->Analizar->click();
    ASSERT_EQ(b.mensajes.textos.size(), 1);
    EXPECT_TRUE(b.mensajes.textos[0].contains("está vacía")) << b.mensajes.textos[0].toStdString();
    b.dialogo.respuestas.enqueue(otras);
    f->CargarCarpeta->click();
    f->Analizar->click();
    ASSERT_EQ(b.mensajes.textos.size(), 2);
    EXPECT_TRUE(b.mensajes.textos[1].contains("no tiene imágenes")) << b.mensajes.textos[1].toStdString();
    EXPECT_TRUE(Ordenes(b.carpeta).isEmpty()) << "no run";

    // A value the tool refuses: its status 2 and its own line.
    const QString fotos = Carpeta(b.carpeta, "fotos", 1, 64);
    b.dialogo.respuestas.enqueue(fotos);
    f->CargarCarpeta->click();
    ElegirAtaques(f, {{"jpeg", "500"}});
    Analizar(f);
    ASSERT_EQ(b.mensajes.textos.size(), 3);
    EXPECT_TRUE(b.mensajes.textos[2].startsWith("El análisis de la carpeta ha fallado: la herramienta de análisis no "
                                                "ha aceptado la orden"))
        << b.mensajes.textos[2].toStdString();
    EXPECT_TRUE(b.mensajes.textos[2].contains("Mensaje de la herramienta:\nanaliza: "));
    // A strength that is no list is one message and no run.
    f->Fuerza->setText("0,1");
    f->Analizar->click();
    ASSERT_EQ(b.mensajes.textos.size(), 4);
    EXPECT_TRUE(b.mensajes.textos[3].contains("no es una lista")) << b.mensajes.textos[3].toStdString();
    EXPECT_EQ(Ordenes(b.carpeta).size(), 1);
}

TEST(VentanaLote, EveryControlHasANameAndTheKeyboardReachesIt)
{
    Banco b;
    b.Menu(b.mdi->mnuItemAnalizarCarpeta);
    FormLote* f = b.mdi->ventanas.SiCargada<FormLote>();
    ASSERT_NE(f, nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{f->Carpeta, f->Fuerza, f->Nulas, f->Progreso, f->Restante,
                                                      f->Omitidas, f->Tabla, f->AtaqueRoc, f->Roc})
        EXPECT_FALSE(NombreLeido(w).isEmpty()) << w->metaObject()->className();
    // The fields are reached by the mnemonics of their labels.
    for (QWidget* w : std::initializer_list<QWidget*>{f->Fuerza, f->Nulas, f->Omitidas, f->Tabla, f->AtaqueRoc}) {
        bool conEtiqueta = false;
        for (QLabel* l : f->findChildren<QLabel*>())
            conEtiqueta = conEtiqueta || (l->buddy() == w && l->text().contains('&'));
        EXPECT_TRUE(conEtiqueta) << NombreLeido(w).toStdString();
        EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0);
    }
    EXPECT_EQ(b.mdi->mnuItemAnalizarCarpeta->text(), "A&nalizar carpeta...");
}

} // namespace
