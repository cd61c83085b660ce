// The analysis table as analiza writes it, read into rows; the pictures of a
// run shrunk to their box; and the robustness chart drawn from a small table
// whose verdicts change at known places.
#include "GraficoRobustez.h"
#include "ResultadosAnalisis.h"
#include "TablaAnalisis.h"
#include <QFile>
#include <QTemporaryDir>
#include <QAreaSeries>
#include <QLineSeries>
#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QByteArray kCabecera = "ataque,parametro,transformada,bytes,psnr,psnr_y,ssim_y,max_dif,detectados,bloques,"
                             "porcentaje,nulo_media,nulo_desv,z,veredicto\n";

// Pair, three JPEG qualities out of order, two JPEG 2000 ratios; the inverse
// transform loses the mark at quality 50, the direct one never has it but
// crosses the threshold once at ratio 10. Quality 10 has no difference at all.
const QByteArray kTabla = kCabecera +
    "ninguno,,inversa,1000,48.5,49.25,0.9975,11,60,100,60.000000,45.000000,1.000000,15.000000,marca presente\n"
    "ninguno,,directa,1000,48.5,49.25,0.9975,11,47,100,47.000000,45.000000,1.000000,2.000000,no detectada\n"
    "jpeg,50,inversa,400,33.25,34.5,0.9,40,46,100,46.000000,45.500000,1.250000,0.400000,no detectada\n"
    "jpeg,50,directa,400,33.25,34.5,0.9,40,44,100,44.000000,44.000000,1.000000,0.000000,no detectada\n"
    "jpeg,90,inversa,700,44,45,0.99,13,58,100,58.000000,45.000000,1.000000,13.000000,marca presente\n"
    "jpeg,90,directa,700,44,45,0.99,13,46,100,46.000000,45.000000,1.000000,1.000000,no detectada\n"
    "jpeg,10,inversa,100,inf,inf,nan,0,0,100,0.000000,0.000000,0.000000,0.000000,indetectable\n"
    "jpeg,10,directa,100,inf,inf,nan,0,0,100,0.000000,0.000000,0.000000,0.000000,indetectable\n"
    "jp2,10,inversa,300,40,41,0.98,20,57,100,57.000000,45.000000,1.000000,12.000000,marca presente\n"
    "jp2,10,directa,300,40,41,0.98,20,50,100,50.000000,45.000000,1.000000,5.000000,marca presente\n"
    "jp2,100,inversa,30,30,31,0.8,60,47,100,47.000000,45.000000,1.000000,2.000000,no detectada\n"
    "jp2,100,directa,30,30,31,0.8,60,45,100,45.000000,45.000000,1.000000,0.000000,no detectada\n";

TablaAnalisis Leer(const QByteArray& texto)
{
    QString error;
    const std::optional<TablaAnalisis> t = LeerTablaAnalisis(texto, &error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return t.value_or(TablaAnalisis{});
}

QList<QPointF> Puntos(const QXYSeries* s)
{
    return s ? s->points() : QList<QPointF>{};
}

TEST(TablaAnalisis, ReadsEveryColumnWithInfinitiesNanAndCrLf)
{
    QByteArray conCrLf = kTabla;
    conCrLf.replace("\n", "\r\n");
    for (const QByteArray& texto : {kTabla, conCrLf}) {
        const TablaAnalisis t = Leer(texto);
        ASSERT_EQ(t.filas.size(), 12);
        const FilaAnalisis* par = t.Par("inversa");
        ASSERT_NE(par, nullptr);
        EXPECT_EQ(par->ataque, "ninguno");
        EXPECT_EQ(par->parametro, "");
        EXPECT_EQ(par->bytes, 1000);
        EXPECT_EQ(par->psnr, 48.5);
        EXPECT_EQ(par->psnrY, 49.25);
        EXPECT_EQ(par->ssimY, 0.9975);
        EXPECT_EQ(par->maxDif, 11);
        EXPECT_EQ(par->detectados, 60);
        EXPECT_EQ(par->bloques, 100);
        EXPECT_EQ(par->porcentaje, 60);
        EXPECT_EQ(par->nuloMedia, 45);
        EXPECT_EQ(par->nuloDesv, 1);
        EXPECT_EQ(par->z, 15);
        EXPECT_EQ(par->veredicto, "marca presente");
        const QList<const FilaAnalisis*> jpeg = t.Ataques("jpeg", "directa");
        ASSERT_EQ(jpeg.size(), 3);
        EXPECT_EQ(jpeg[0]->valorParametro, 50) << "file order";
        EXPECT_TRUE(std::isinf(jpeg[2]->psnr));
        EXPECT_TRUE(std::isnan(jpeg[2]->ssimY));
        EXPECT_EQ(t.Ataques("jp2", "inversa").size(), 2);
    }
    // The words of earlier versions read as today's; columns after the first 15
    // (such as razon_real) are allowed.
    const TablaAnalisis antigua = Leer(kCabecera + "ninguno,,inversa,1,1,1,1,1,0,2,0,0,0,0,sin marca\n"
                                                   "ninguno,,directa,1,1,1,1,1,1,2,50,45,1,5,no concluyente\n");
    EXPECT_EQ(antigua.Par("inversa")->veredicto, "indetectable");
    EXPECT_EQ(antigua.Par("directa")->veredicto, "no detectada");
    QByteArray masColumnas = kCabecera;
    masColumnas.replace("veredicto\n", "veredicto,razon_real\n");
    const TablaAnalisis nueva = Leer(masColumnas + "ninguno,,inversa,1,1,1,1,1,1,2,50,45,1,-5,por debajo del azar,3.5\n");
    EXPECT_EQ(nueva.Par("inversa")->veredicto, "por debajo del azar");
    EXPECT_EQ(TextoVeredicto(nueva.Par("inversa")->veredicto), "Por debajo del azar");
    // Today's table: every row, as it is and registered, the edits with
    // theirs; a copy not compared has no numbers; the columns found by name.
    QByteArray hoy = kCabecera;
    hoy.replace("veredicto\n", "veredicto,registro,alfa,razon_real,transformacion\n");
    const TablaAnalisis registrada = Leer(
        hoy + "ninguno,,inversa,10,1,1,1,1,1,2,50,45,1,5,marca presente,sin_registro,,0.9,\n"
              "ninguno,,inversa,10,1,1,1,1,2,2,100,45,1,55,marca presente,registrada,,0.9,dx=0.0 dy=0.0 escala=1.000 "
              "angulo=0.00 espejo=0\n"
              "recorte,0.5,inversa,,,,,,,,,,,,no comparable,sin_registro,,,\n"
              "recorte,0.5,inversa,,1,1,1,1,1,2,50,45,1,5,marca presente,registrada,,,dx=-127.0 dy=-127.0 "
              "escala=1.000 angulo=0.00 espejo=0\n"
              "jpeg,50,inversa,5,1,1,1,1,0,2,0,45,1,-45,por debajo del azar,sin_registro,,3.0,\n"
              "jpeg,50,inversa,5,1,1,1,1,1,2,50,45,1,5,marca presente,registrada,,3.0,dx=0.0 dy=0.0 escala=1.000 "
              "angulo=0.00 espejo=0\n");
    ASSERT_EQ(registrada.filas.size(), 6);
    EXPECT_EQ(registrada.Par("inversa")->detectados, 1);
    EXPECT_EQ(registrada.Par("inversa")->bytes, 10);
    EXPECT_EQ(registrada.Ataques("jpeg", "inversa").at(0)->veredicto, "por debajo del azar");
    EXPECT_EQ(registrada.Ataques("jpeg", "inversa", "registrada").at(0)->veredicto, "marca presente");
    EXPECT_EQ(registrada.Ataques("jpeg", "inversa").at(0)->razonReal, 3.0);
    const QList<const FilaAnalisis*> recortes = registrada.Ataques("recorte", "inversa");
    ASSERT_EQ(recortes.size(), 1);
    EXPECT_FALSE(recortes[0]->Comparable());
    EXPECT_TRUE(std::isnan(recortes[0]->z));
    EXPECT_TRUE(TextoFila(*recortes[0]).contains("No comparable")) << TextoFila(*recortes[0]).toStdString();
    const FilaAnalisis* recorte = registrada.Ataques("recorte", "inversa", "registrada").value(0);
    ASSERT_NE(recorte, nullptr);
    EXPECT_EQ(recorte->valorParametro, 0.5);
    EXPECT_EQ(recorte->transformacion, "dx=-127.0 dy=-127.0 escala=1.000 angulo=0.00 espejo=0");
    EXPECT_TRUE(std::isnan(recorte->razonReal));
    EXPECT_TRUE(TextoFila(*recorte).contains("Recorte 0,5")) << TextoFila(*recorte).toStdString();
    EXPECT_TRUE(TextoFila(*recorte).contains(recorte->transformacion));
    EXPECT_FALSE(TextoFila(*recorte).contains("bytes")) << "an edit is no coded copy";
    // Strengths: the verdicts and charts read the first; each row keeps its own.
    const TablaAnalisis fuerzas = Leer(hoy + "ninguno,,inversa,10,40,41,1,1,1,2,50,45,1,5,marca presente,sin_registro,0.2,0.9,\n"
                                             "ninguno,,inversa,10,30,31,1,1,2,2,100,45,1,55,marca presente,sin_registro,0.4,0.9,\n"
                                             "volteo,h,inversa,,30,31,1,1,2,2,100,45,1,55,marca presente,registrada,0.4,,"
                                             "dx=0.0 dy=0.0 escala=1.000 angulo=0.00 espejo=1\n");
    EXPECT_EQ(fuerzas.Alfas(), (QStringList{"0.2", "0.4"}));
    EXPECT_EQ(fuerzas.Par("inversa")->psnrY, 41);
    EXPECT_EQ(fuerzas.Fila("ninguno", "", "inversa", "sin_registro", "0.4")->psnrY, 31);
    EXPECT_EQ(fuerzas.Fila("volteo", "h", "inversa", "registrada", "0.4")->z, 55);
    EXPECT_TRUE(fuerzas.Ataques("volteo", "inversa", "registrada").isEmpty()) << "not at the first strength";
    for (const auto& [linea, causa] : {std::pair<QByteArray, QString>{"volteo,x,inversa,,1,1,1,1,1,2,50,45,1,5,marca "
                                                                      "presente,registrada,,,\n",
                                                                      "línea 3: el volteo \"x\" no es h ni v"},
                                       {"ruido,5,inversa,,1,1,1,1,1,2,50,45,1,5,marca presente,otra,,,\n",
                                        "línea 3: el registro \"otra\" no se conoce"},
                                       {"jp2,5,inversa,9,1,1,1,1,1,2,50,45,1,5,marca presente,sin_registro,,-2,\n",
                                        "línea 3: razon_real no es un número mayor que 0: \"-2\""}}) {
        QString error;
        EXPECT_FALSE(LeerTablaAnalisis(hoy + "ninguno,,inversa,10,1,1,1,1,1,2,50,45,1,5,marca presente,sin_registro,,0.9,\n" +
                                           linea,
                                       &error));
        EXPECT_EQ(error, causa);
    }
    const TablaAnalisis enOtroOrden = Leer("registro,veredicto,z,nulo_desv,nulo_media,porcentaje,bloques,detectados,"
                                           "max_dif,ssim_y,psnr_y,psnr,bytes,transformada,parametro,ataque\n"
                                           "sin_registro,no detectada,1,1,45,46,100,46,3,0.5,30,31,77,directa,,ninguno\n");
    ASSERT_EQ(enOtroOrden.filas.size(), 1);
    EXPECT_EQ(enOtroOrden.Par("directa")->bytes, 77);
    EXPECT_EQ(enOtroOrden.Par("directa")->psnr, 31);
    QString error;
    EXPECT_FALSE(LeerTablaAnalisis(masColumnas + "ninguno,,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n", &error));
    EXPECT_EQ(error, "línea 2: tiene 15 campos y deben ser 16");
    EXPECT_EQ(TextoNumero(std::numeric_limits<double>::infinity(), 2), "∞");
    EXPECT_EQ(TextoNumero(-std::numeric_limits<double>::infinity(), 2), "-∞");
    EXPECT_EQ(TextoNumero(std::nan(""), 4), "no calculable");
    EXPECT_EQ(TextoNumero(-1.499946, 2), "-1,50") << "the Spanish decimal comma";
}

// A file that is not the tool's table is refused with its line and cause.
TEST(TablaAnalisis, RefusesWhatIsNotTheToolsTableNamingTheLine)
{
    const QByteArray par = "ninguno,,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n";
    const struct {
        QByteArray texto;
        const char* error;
    } casos[] = {
        {"", "línea 1: el fichero está vacío"},
        {"ataque,parametro\n" + par, "línea 1: no es la cabecera de la tabla del análisis"},
        {kCabecera, "línea 1: falta la fila de la imagen sin atacar (ninguno)"},
        {kCabecera + "jpeg,50,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 2: falta la fila de la imagen sin atacar (ninguno)"},
        {kCabecera + par + "jpeg,50,inversa,1,1,1,1,1,1,2,50,45,1,5\n", "línea 3: tiene 14 campos y deben ser 15"},
        {kCabecera + par + "gif,50,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 3: el ataque \"gif\" no se conoce"},
        {kCabecera + par + "jpeg,,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 3: el parámetro \"\" no es un número mayor que 0"},
        {kCabecera + par + "jp2,-2,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 3: el parámetro \"-2\" no es un número mayor que 0"},
        {kCabecera + "ninguno,7,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 2: el ataque ninguno no lleva parámetro"},
        {kCabecera + "ninguno,,ambas,1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 2: la transformada \"ambas\" no se conoce"},
        {kCabecera + "ninguno,,inversa,-1,1,1,1,1,1,2,50,45,1,5,marca presente\n",
         "línea 2: bytes no es un entero: \"-1\""},
        {kCabecera + "ninguno,,inversa,1,1,1,1,1.5,1,2,50,45,1,5,marca presente\n",
         "línea 2: max_dif no es un entero: \"1.5\""},
        {kCabecera + "ninguno,,inversa,1,1,1,1,1,1,2,50,45,1,5,marca presente\r\n"
                     "ninguno,,directa,1,1,1,1,1,1,2,50,45,uno,5,marca presente\n",
         "línea 3: nulo_desv no es un número: \"uno\""},
        {kCabecera + "ninguno,,inversa,1,1,1,1,1,1,2,cincuenta,45,1,5,marca presente\n",
         "línea 2: porcentaje no es un número: \"cincuenta\""},
        {kCabecera + "ninguno,,inversa,1,1,1,1,1,3,2,50,45,1,5,marca presente\n",
         "línea 2: detectados (3) pasa de bloques (2)"},
        {kCabecera + "ninguno,,inversa,1,1,1,1,1,1,2,50,45,1,5,quizá\n", "línea 2: el veredicto \"quizá\" no se conoce"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        QString error;
        EXPECT_FALSE(LeerTablaAnalisis(c.texto, &error).has_value());
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

// A 24-bit bitmap written by hand, bottom-up or top-down (negative height),
// rows padded to four bytes.
QByteArray Bmp24(const QImage& imagen, bool haciaAbajo)
{
    const int w = imagen.width(), h = imagen.height(), paso = (w * 3 + 3) / 4 * 4;
    QByteArray b(54 + paso * h, '\0');
    const auto poner = [&b](int o, qint32 v) {
        for (int i = 0; i < 4; ++i)
            b[o + i] = char((quint32(v) >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    poner(2, b.size());
    poner(10, 54);
    poner(14, 40);
    poner(18, w);
    poner(22, haciaAbajo ? -h : h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = imagen.pixel(x, y);
            const int o = 54 + paso * (haciaAbajo ? y : h - 1 - y) + 3 * x;
            b[o] = char(qBlue(p));
            b[o + 1] = char(qGreen(p));
            b[o + 2] = char(qRed(p));
        }
    return b;
}

// The pictures of a run are shrunk into the box at one scale, each pixel the
// mean of the pixels it covers, whichever way the bitmap's rows run; the
// table, the factor and a picture Qt reads (not a bitmap) come along.
TEST(ResultadosAnalisis, PicturesShrinkIntoTheBoxByTheMeanOfTheirPixels)
{
    QTemporaryDir carpeta;
    QImage fuente(7, 4, QImage::Format_RGB32);  // an odd width: padded rows, uneven columns
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            fuente.setPixel(x, y, qRgb(x * 30 + y, 200 - x * 20 - y * 7, (x * y * 17) % 256));
    const FicherosAnalisis f{carpeta.filePath("t.csv"), carpeta.filePath("d.bmp"), carpeta.filePath("m.bmp"),
                             carpeta.filePath("o.png"), QString()};
    const auto escribir = [](const QString& ruta, const QByteArray& bytes) {
        QFile fichero(ruta);
        ASSERT_TRUE(fichero.open(QIODevice::WriteOnly));
        fichero.write(bytes);
    };
    escribir(f.csv, kTabla);
    escribir(f.diferencia, Bmp24(fuente, false));
    escribir(f.mapa, Bmp24(fuente, true));
    ASSERT_TRUE(fuente.save(f.original, "PNG"));

    QString error;
    const std::optional<ResultadosAnalisis> r =
        LeerResultadosAnalisis(f, "... cada diferencia multiplicada por 10.58\n", QSize(4, 10), &error);
    ASSERT_TRUE(r.has_value()) << error.toStdString();
    EXPECT_EQ(r->csv, kTabla);
    EXPECT_EQ(r->tabla.filas.size(), 12);
    EXPECT_EQ(r->factor, 10.58);
    EXPECT_EQ(r->tamano, QSize(7, 4));
    // 7 x 4 into 4 x 10: 4 x 2 (4 * 4 / 7 rounds down), columns {0,1} {2,3} {4,5} {6}.
    const QList<QList<int>> columnas = {{0, 1}, {2, 3}, {4, 5}, {6}};
    for (const QImage& im : {r->diferencia, r->mapa}) {
        ASSERT_EQ(im.size(), QSize(4, 2));
        for (int fy = 0; fy < 2; ++fy)
            for (int fx = 0; fx < 4; ++fx) {
                int suma[3] = {0, 0, 0}, n = 0;
                for (int y : {2 * fy, 2 * fy + 1})
                    for (int x : columnas[fx]) {
                        const QRgb p = fuente.pixel(x, y);
                        suma[0] += qRed(p);
                        suma[1] += qGreen(p);
                        suma[2] += qBlue(p);
                        ++n;
                    }
                const QRgb p = im.pixel(fx, fy);
                EXPECT_EQ(qRed(p), (suma[0] + n / 2) / n) << fx << "," << fy;
                EXPECT_EQ(qGreen(p), (suma[1] + n / 2) / n) << fx << "," << fy;
                EXPECT_EQ(qBlue(p), (suma[2] + n / 2) / n) << fx << "," << fy;
            }
    }
    EXPECT_EQ(r->original.size(), QSize(4, 2));

    // A picture that grows keeps its pixels sharp; a picture that cannot be
    // read is an error, except the original, which the analysis can do without.
    const std::optional<ResultadosAnalisis> grande = LeerResultadosAnalisis(f, "", QSize(14, 100), &error);
    ASSERT_TRUE(grande.has_value()) << error.toStdString();
    EXPECT_EQ(grande->factor, 0);
    EXPECT_EQ(grande->mapa.pixel(13, 7), fuente.pixel(6, 3));
    QFile::remove(f.original);
    const std::optional<ResultadosAnalisis> sinOriginal = LeerResultadosAnalisis(f, "", QSize(4, 10), &error);
    ASSERT_TRUE(sinOriginal.has_value());
    EXPECT_TRUE(sinOriginal->original.isNull());
    EXPECT_TRUE(sinOriginal->causaOriginal.contains(f.original)) << sinOriginal->causaOriginal.toStdString();
    escribir(f.mapa, "BM no es un mapa");
    EXPECT_FALSE(LeerResultadosAnalisis(f, "", QSize(4, 10), &error).has_value());
    EXPECT_TRUE(error.contains(f.mapa)) << error.toStdString();
}

// The block states of analiza --bloques: each copy's keys and states as
// written; a file that is not one, refused with the line that is wrong.
TEST(ResultadosAnalisis, BlockStatesAreReadPerCopyAndABadFileNamesItsLine)
{
    const QByteArray bueno = "bloques_por_fila=3,bloques_por_columna=2,transformada=inversa\n"
                             "ataque,parametro,registro,alfa,estados\n"
                             "ninguno,,sin_registro,,ddnnid\n"
                             "recorte,0.75,registrada,0.2,xxdnxx\n";
    QString error;
    const std::optional<BloquesAnalisis> b = LeerBloquesAnalisis(bueno, &error);
    ASSERT_TRUE(b.has_value()) << error.toStdString();
    EXPECT_EQ(b->porFila, 3);
    EXPECT_EQ(b->porColumna, 2);
    ASSERT_EQ(b->copias.size(), 2);
    EXPECT_EQ(b->copias[1].ataque, "recorte");
    EXPECT_EQ(b->copias[1].parametro, "0.75");
    EXPECT_EQ(b->copias[1].registro, "registrada");
    EXPECT_EQ(b->copias[1].alfa, "0.2");
    EXPECT_EQ(b->Estados(0), "ddnnid");
    EXPECT_EQ(b->Estados(1), "xxdnxx");

    const struct {
        QByteArray texto;
        const char* linea;
    } malos[] = {
        {"ataque,parametro\n", "línea 1"},
        {"bloques_por_fila=0,bloques_por_columna=2,transformada=inversa\nataque,parametro,registro,alfa,estados\n",
         "línea 1"},
        {"bloques_por_fila=3,bloques_por_columna=2,transformada=inversa\nataque,estados\n", "línea 2"},
        {bueno + "jpeg,50,sin_registro,,ddnni\n", "línea 5"},
        {bueno + "jpeg,50,sin_registro,,ddnniq\n", "línea 5"},
        {bueno + "jpeg,50,ddnnid\n", "línea 5"},
    };
    for (const auto& m : malos) {
        SCOPED_TRACE(m.texto.toStdString());
        error.clear();
        EXPECT_FALSE(LeerBloquesAnalisis(m.texto, &error).has_value());
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(m.linea))) << error.toStdString();
    }
}

// Where a row is on screen, in the chart's coordinates.
QPointF EnPantalla(GraficoRobustez& g, QXYSeries* s, const QPointF& p)
{
    return g.chart()->mapToPosition(p, s);
}

// The names the legend shows, in order.
QStringList Leyenda(GraficoRobustez& g)
{
    QStringList r;
    for (QLegendMarker* m : g.chart()->legend()->markers())
        if (m->isVisible())
            r << m->label();
    return r;
}

// By default z against the attack: each curve starts with the unattacked
// pair and runs left to right, every point marked by its verdict, the
// threshold z = 4 a line across and the null the band between -4 and 4; a
// star where the verdict changes on the curve of a pair that carries the
// mark (the inverse transform here, not the direct one); the PSNR dotted on
// its own axis, without the copies that have no difference.
TEST(GraficoRobustez, ByDefaultZWithTheThresholdTheNullAndAMarkerPerVerdict)
{
    const TablaAnalisis t = Leer(kTabla);
    GraficoRobustez jpeg(GraficoRobustez::Tipo::Jpeg, nullptr);
    GraficoRobustez jp2(GraficoRobustez::Tipo::Jpeg2000, nullptr);
    jpeg.resize(600, 400);
    jp2.resize(600, 400);
    jpeg.Mostrar(t);
    jp2.Mostrar(t);
    EXPECT_EQ(jpeg.VistaActual(), GraficoRobustez::Vista::Z);

    EXPECT_EQ(Puntos(jpeg.Deteccion("inversa")), (QList<QPointF>{{100, 15}, {90, 13}, {50, 0.4}, {10, 0}}));
    EXPECT_EQ(Puntos(jpeg.Deteccion("directa")), (QList<QPointF>{{100, 2}, {90, 1}, {50, 0}, {10, 0}}));
    // The ratios on a log scale: 1, 10, 100 at 0, 1, 2.
    EXPECT_EQ(Puntos(jp2.Deteccion("inversa")), (QList<QPointF>{{0, 15}, {1, 12}, {2, 2}}));
    EXPECT_EQ(Puntos(jp2.Deteccion("directa")), (QList<QPointF>{{0, 2}, {1, 5}, {2, 0}}));

    // Each point's marker is its row's verdict: filled for "Marca presente" only.
    const struct {
        GraficoRobustez* g;
        const char* transformada;
        const char* veredicto;
        QList<QPointF> puntos;
    } marcadores[] = {{&jpeg, "inversa", "marca presente", {{100, 15}, {90, 13}}},
                      {&jpeg, "inversa", "no detectada", {{50, 0.4}}},
                      {&jpeg, "inversa", "indetectable", {{10, 0}}},
                      {&jpeg, "directa", "marca presente", {}},
                      {&jpeg, "directa", "no detectada", {{100, 2}, {90, 1}, {50, 0}}},
                      {&jp2, "directa", "marca presente", {{1, 5}}},
                      {&jp2, "directa", "no detectada", {{0, 2}, {2, 0}}}};
    for (const auto& m : marcadores) {
        SCOPED_TRACE(std::string(m.transformada) + " " + m.veredicto);
        QScatterSeries* s = m.g->Marcadores(m.transformada, m.veredicto);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Puntos(s), m.puntos);
        for (int i = 0; i < s->count(); ++i)
            EXPECT_EQ(m.g->Fila(s, i)->veredicto, m.veredicto);
        const bool relleno = s->brush().color() != Qt::white;
        EXPECT_EQ(relleno, QString(m.veredicto) == "marca presente");
    }
    EXPECT_EQ(jpeg.Marcadores("inversa", "indetectable")->markerShape(), QScatterSeries::MarkerShapeTriangle);

    // The threshold and the null, whatever the numbers, and the axis takes both.
    ASSERT_NE(jpeg.Umbral("inversa"), nullptr);
    EXPECT_EQ(jpeg.Umbral("inversa"), jpeg.Umbral("directa"));
    for (const QPointF& p : Puntos(jpeg.Umbral("inversa")))
        EXPECT_EQ(p.y(), 4);
    EXPECT_EQ(Puntos(jpeg.BandaNula("inversa")->upperSeries()), (QList<QPointF>{{5, 4}, {105, 4}}));
    EXPECT_EQ(Puntos(jpeg.BandaNula("inversa")->lowerSeries()), (QList<QPointF>{{5, -4}, {105, -4}}));
    EXPECT_EQ(jpeg.MediaNula("inversa"), nullptr);
    const auto* ejeY = qobject_cast<QValueAxis*>(jpeg.Deteccion("inversa")->attachedAxes()[1]);
    ASSERT_NE(ejeY, nullptr);
    EXPECT_LT(ejeY->min(), -4);
    EXPECT_GT(ejeY->max(), 15);

    // No star on the direct transform, whose pair carries no mark.
    EXPECT_EQ(Puntos(jpeg.Cambios()), (QList<QPointF>{{50, 0.4}, {10, 0}}));
    EXPECT_EQ(Puntos(jp2.Cambios()), (QList<QPointF>{{2, 2}}));
    EXPECT_EQ(jpeg.Fila(jpeg.Cambios(), 0)->veredicto, "no detectada");

    EXPECT_EQ(Puntos(jpeg.Psnr()), (QList<QPointF>{{100, 48.5}, {90, 44}, {50, 33.25}}));
    EXPECT_EQ(Puntos(jp2.Psnr()), (QList<QPointF>{{0, 48.5}, {1, 40}, {2, 30}}));
    ASSERT_EQ(jpeg.Psnr()->attachedAxes().size(), 2);
    EXPECT_EQ(jpeg.Psnr()->attachedAxes()[1]->alignment(), Qt::AlignRight) << "PSNR on its own axis";
    EXPECT_EQ(jpeg.Psnr()->pen().style(), Qt::DotLine);
    EXPECT_EQ(jpeg.Deteccion("inversa")->pen().style(), Qt::SolidLine);
    EXPECT_EQ(jpeg.Deteccion("inversa")->attachedAxes()[1]->alignment(), Qt::AlignLeft);

    // Quality falls from left to right; the JPEG 2000 axis is labelled at
    // every ratio drawn.
    const auto* ejeJpeg = qobject_cast<QValueAxis*>(jpeg.Deteccion("inversa")->attachedAxes()[0]);
    ASSERT_NE(ejeJpeg, nullptr);
    EXPECT_TRUE(ejeJpeg->isReverse());
    auto* ejeJp2 = qobject_cast<QCategoryAxis*>(jp2.Deteccion("inversa")->attachedAxes()[0]);
    ASSERT_NE(ejeJp2, nullptr);
    EXPECT_EQ(ejeJp2->categoriesLabels(), (QStringList{"1", "10", "100"}));
    EXPECT_EQ(ejeJp2->endValue("100"), 2);

    // The legend: the lines and one marker per verdict drawn, as drawn.
    jpeg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&jpeg));
    EXPECT_EQ(Leyenda(jpeg).join(" | ").toStdString(),
              "PSNR | Inversa | Directa | Cambio de veredicto | Marca presente | No detectada | Indetectable");
    EXPECT_EQ(jpeg.chart()->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
    for (QLegendMarker* m : jpeg.chart()->legend()->markers()) {
        const auto* muestra = qobject_cast<QScatterSeries*>(m->series());
        if (m->label() == "Marca presente" || m->label() == "No detectada") {
            ASSERT_NE(muestra, nullptr);
            EXPECT_EQ(muestra->brush().color() == Qt::white, m->label() == "No detectada") << "hollow, as drawn";
            EXPECT_EQ(muestra->markerShape(), QScatterSeries::MarkerShapeCircle);
        }
    }

    // Hovering a point shows its row's numbers; leaving it hides them.
    QXYSeries* directa = jp2.Deteccion("directa");
    emit directa->hovered(QPointF(1.01, 5.1), true);
    EXPECT_EQ(jp2.Nota(), TextoFila(*t.Ataques("jp2", "directa")[0]));
    EXPECT_TRUE(jp2.Nota().contains("JPEG 2000 de razón 10, transformada directa")) << jp2.Nota().toStdString();
    EXPECT_TRUE(jp2.Nota().contains("z = 5,00: marca presente")) << jp2.Nota().toStdString();
    emit directa->hovered(QPointF(1.01, 5.1), false);
    EXPECT_EQ(jp2.Nota(), "");

    // Drawing another table replaces everything.
    jpeg.Mostrar(Leer(kCabecera + "ninguno,,directa,1,1,1,1,1,1,2,50,45,1,5,marca presente\n"));
    EXPECT_EQ(jpeg.Deteccion("inversa"), nullptr);
    EXPECT_EQ(Puntos(jpeg.Deteccion("directa")), QList<QPointF>{QPointF(100, 5)});
    EXPECT_EQ(Puntos(jpeg.Cambios()), QList<QPointF>{});
}

// The percentage view: the null's mean, its band and the threshold (the
// percentage at which z is 4) of each transform; a band of a few hundredths
// of a point still drawn as a line, within the axis; an infinite z at the
// edge of the z axis.
TEST(GraficoRobustez, ThePercentageViewDrawsTheNullAndTheThresholdOfEachTransform)
{
    GraficoRobustez jpeg(GraficoRobustez::Tipo::Jpeg, nullptr);
    jpeg.resize(600, 400);
    jpeg.Mostrar(Leer(kTabla));
    jpeg.SetVista(GraficoRobustez::Vista::Porcentaje);
    EXPECT_EQ(Puntos(jpeg.Deteccion("inversa")), (QList<QPointF>{{100, 60}, {90, 58}, {50, 46}, {10, 0}}));
    EXPECT_EQ(Puntos(jpeg.Marcadores("inversa", "no detectada")), QList<QPointF>{QPointF(50, 46)});
    EXPECT_EQ(Puntos(jpeg.MediaNula("inversa")), (QList<QPointF>{{100, 45}, {90, 45}, {50, 45.5}, {10, 0}}));
    EXPECT_EQ(Puntos(jpeg.BandaNula("inversa")->upperSeries()),
              (QList<QPointF>{{100, 49}, {90, 49}, {50, 50.5}, {10, 0}}));
    EXPECT_EQ(Puntos(jpeg.BandaNula("inversa")->lowerSeries()),
              (QList<QPointF>{{100, 41}, {90, 41}, {50, 40.5}, {10, 0}}));
    EXPECT_EQ(Puntos(jpeg.Umbral("inversa")), (QList<QPointF>{{100, 49}, {90, 49}, {50, 50.5}, {10, 0}}));
    EXPECT_NE(jpeg.Umbral("inversa"), jpeg.Umbral("directa"));

    // A photo as JPEG: the own mark at 24 % and 45 %, the null 0.07 wide.
    const QByteArray estrecha = kCabecera +
        "ninguno,,inversa,1,40,40,0.9,9,96,400,24.000000,23.990000,0.017500,0.571429,no detectada\n"
        "jpeg,80,inversa,1,40,40,0.9,9,180,400,45.000000,44.990000,0.017500,0.571429,no detectada\n"
        "jpeg,50,inversa,1,40,40,0.9,9,180,400,45.000000,44.000000,0.000000,inf,marca presente\n";
    jpeg.Mostrar(Leer(estrecha));
    const auto* ejeY = qobject_cast<QValueAxis*>(jpeg.Deteccion("inversa")->attachedAxes()[1]);
    for (QXYSeries* s : {jpeg.Umbral("inversa"), static_cast<QXYSeries*>(jpeg.BandaNula("inversa")->upperSeries()),
                         static_cast<QXYSeries*>(jpeg.BandaNula("inversa")->lowerSeries())})
        for (const QPointF& p : Puntos(s)) {
            EXPECT_GE(p.y(), ejeY->min());
            EXPECT_LE(p.y(), ejeY->max());
        }
    EXPECT_NE(jpeg.BandaNula("inversa")->pen().style(), Qt::NoPen) << "a band thinner than a pixel is a line";
    EXPECT_GE(jpeg.BandaNula("inversa")->pen().widthF(), 1);
    EXPECT_NE(jpeg.Umbral("inversa")->pen().style(), Qt::NoPen);

    jpeg.SetVista(GraficoRobustez::Vista::Z);
    const auto* ejeZ = qobject_cast<QValueAxis*>(jpeg.Deteccion("inversa")->attachedAxes()[1]);
    EXPECT_EQ(Puntos(jpeg.Deteccion("inversa")).last(), QPointF(50, ejeZ->max())) << "z = inf at the top";
    EXPECT_EQ(jpeg.Fila(jpeg.Deteccion("inversa"), 2)->z, std::numeric_limits<double>::infinity());
}

// The arrow keys walk the points of the chart that has the keyboard: the
// note of each shows where it hides no line and no point, and is the chart's
// description for a screen reader.
TEST(GraficoRobustez, TheArrowKeysWalkThePointsAndTheNoteHidesNoCurve)
{
    const TablaAnalisis t = Leer(kTabla);
    GraficoRobustez jpeg(GraficoRobustez::Tipo::Jpeg, nullptr);
    jpeg.resize(700, 450);
    jpeg.Mostrar(t);
    jpeg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&jpeg));
    jpeg.setFocus();
    EXPECT_EQ(jpeg.Elegida(), nullptr);

    const QList<const FilaAnalisis*> inversa = {t.Par("inversa"), t.Ataques("jpeg", "inversa")[1],
                                                t.Ataques("jpeg", "inversa")[0], t.Ataques("jpeg", "inversa")[2]};
    ASSERT_EQ(inversa[1]->parametro, "90");
    QList<const FilaAnalisis*> vistas;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&jpeg, Qt::Key_Right);
        vistas << jpeg.Elegida();
        ASSERT_NE(jpeg.Elegida(), nullptr);
        EXPECT_EQ(jpeg.Nota(), TextoFila(*jpeg.Elegida()));
        EXPECT_EQ(jpeg.accessibleDescription(), jpeg.Nota());

        // No segment of a line and no point of the chart under the note.
        const QRectF nota = jpeg.RectanguloNota();
        ASSERT_FALSE(nota.isEmpty());
        EXPECT_TRUE(jpeg.chart()->plotArea().contains(nota));
        for (QAbstractSeries* a : jpeg.chart()->series()) {
            auto* s = qobject_cast<QXYSeries*>(a);
            if (!s || s->count() == 0)
                continue;
            for (int k = 0; k < s->count(); ++k) {
                const QPointF p = EnPantalla(jpeg, s, s->at(k));
                EXPECT_FALSE(nota.contains(p)) << s->name().toStdString() << " point " << k;
                if (k == 0 || qobject_cast<QScatterSeries*>(s))
                    continue;
                const QPointF q = EnPantalla(jpeg, s, s->at(k - 1));
                for (double f = 0; f <= 1; f += 0.01)
                    EXPECT_FALSE(nota.contains(q + (p - q) * f)) << s->name().toStdString() << " line " << k;
            }
        }
    }
    EXPECT_EQ(vistas, (QList<const FilaAnalisis*>{inversa[0], inversa[1], inversa[2], inversa[3], inversa[3]}));
    QTest::keyClick(&jpeg, Qt::Key_Down);
    EXPECT_EQ(jpeg.Elegida(), t.Ataques("jpeg", "directa")[2]) << "the other transform, same place";
    QTest::keyClick(&jpeg, Qt::Key_Home);
    EXPECT_EQ(jpeg.Elegida(), t.Par("directa"));
    QTest::keyClick(&jpeg, Qt::Key_Escape);
    EXPECT_EQ(jpeg.Nota(), "");
}

} // namespace
