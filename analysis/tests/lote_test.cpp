// analiza --lote and --unir as programs: the rows of a set, its summary
// recomputed from the CSV, a run killed and continued, parts merged (and
// refused), and pictures left out.
#include "Apoyo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <chrono>
#include <cmath>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Each test works in a temporary folder with small generated pictures, runs analiza there as a
// child process and checks exit code, messages and CSV files. The single uninterrupted run is the
// reference: continued, merged and cluster runs must give the same bytes, so nothing in a table
// may depend on how the work was split. The helpers at the top build pictures and command lines
// and read CSVs back without the program's own code. The Cluster tests share one helper that
// differs only in the script launching the parts.
extern char** environ;

namespace {

// The four textures stay well inside 0 to 255: 30 to 219 here, then 25 to 224, 30 to 226, and 60
// to 88 or 190 to 218. They are fixed formulas, so two runs see identical pictures.
int Textura1(int p, int x, int y) { return (29 * x + 83 * y + 61 * p + (x * y) % 31 * 3) % 190 + 30; }
int Textura2(int p, int x, int y) { return (17 * x * x + 7 * y + 41 * p + (x ^ y) % 23 * 5) % 200 + 25; }
int Textura3(int p, int x, int y) { return (int)(120 + 90 * std::sin(0.3 * x + 0.11 * y * (p + 1)) + (x * 13 + y * 7) % 17); }
int Textura4(int p, int x, int y) { return ((x / 3 + y / 5) % 2 == 0 ? 60 : 190) + (x * 31 + y * 17 + p * 11) % 29; }

// Few copies, so the tests run in seconds: JPEG 50, a shift of 3 and a brightness edit.
std::vector<std::string> Opciones()
{
    // Only four copies per strength remain: the untouched one (ninguno), JPEG, shift and
    // brightness. The row counts in the tests rest on that four, so a new edit here changes them.
    std::vector<std::string> o = {"--jpeg", "50", "--jp2", ""};
    for (const char* f : {"ruido", "desenfoque", "mediana", "enfoque", "contraste", "gamma", "recorte", "escala",
                          "rotacion", "volteo", "filas"}) {
        o.push_back(std::string("--") + f + "=");
    }
    o.insert(o.end(), {"--desplazamiento", "3", "--brillo", "20"});
    return o;
}

// The first list is taken by value, so the caller's list stays as it was. What is added goes last,
// and some tests use this to repeat --nulas with another number, relying on the later one to
// count.
std::vector<std::string> Mas(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A set of four pictures of 64 to 96 pixels in the folder `set`.
void EscribirSet(const Carpeta& c)
{
    fs::create_directory(c / "set");
    EscribirImagen(c / "set/a.bmp", 64, 64, 3, Textura1);
    EscribirImagen(c / "set/b.jpg", 96, 72, 3, Textura2);
    EscribirImagen(c / "set/c.bmp", 80, 64, 3, Textura3);
    EscribirImagen(c / "set/d, con coma.bmp", 64, 80, 3, Textura4);
    Escribir(c / "set/notas.txt", "no es una imagen\n");
}

// The fields of a CSV line, quotes undone.
std::vector<std::string> Campos(const std::string& linea)
{
    // Starting with one empty field means that n commas outside quotes give n + 1 fields, a
    // trailing empty one included.
    std::vector<std::string> campos(1);
    bool comillas = false;
    for (size_t i = 0; i < linea.size(); ++i) {
        // A doubled quote inside quotes stands for one quote. This must be tried before the plain
        // quote below, which would otherwise close and reopen the field and lose the character:
        // "a""b" reads as a"b.
        if (comillas && linea[i] == '"' && i + 1 < linea.size() && linea[i + 1] == '"') {
            campos.back() += '"';
            ++i;
        } else if (linea[i] == '"') {
            comillas = !comillas;
        } else if (linea[i] == ',' && !comillas) {
            campos.emplace_back();
        } else {
            campos.back() += linea[i];
        }
    }
    return campos;
}

// The rows of a set's CSV (comment lines and the header left out) by column name.
std::vector<std::map<std::string, std::string>> Filas(const std::string& ruta)
{
    std::vector<std::string> cabecera;
    std::vector<std::map<std::string, std::string>> filas;
    for (const std::string& l : Lineas(Leer(ruta))) {
        if (l.empty() || l[0] == '#') {
            continue;
        }
        const std::vector<std::string> c = Campos(l);
        if (cabecera.empty()) {
            cabecera = c;
            continue;
        }
        // A row of the wrong length fails the test but is still read up to the shorter of the two
        // lengths. A column lost this way makes a later at() throw.
        EXPECT_EQ(c.size(), cabecera.size()) << l;
        std::map<std::string, std::string> f;
        for (size_t i = 0; i < c.size() && i < cabecera.size(); ++i) {
            f[cabecera[i]] = c[i];
        }
        filas.push_back(f);
    }
    return filas;
}

// std::stod throws on an empty text, so rows with an empty z have to be skipped before calling
// this.
double Z(const std::string& t) { return t == "inf" ? HUGE_VAL : t == "-inf" ? -HUGE_VAL : std::stod(t); }

std::string Seis(double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.6f", v);
    return t;
}

TEST(Lote, FilasDeCadaMarcaYResumenRecalculadoDesdeLaTabla)
{
    Carpeta c;
    EscribirSet(c);
    const Ejecucion e = Ejecutar(c, kAnaliza, Mas(Opciones(), {"--lote", "set", "--salida", "t.csv", "--nulas", "4",
                                                               "--alfa", "0.1,0.3", "--resumen", "r.csv"}));
    ASSERT_EQ(e.estado, 0) << e.error;
    const auto filas = Filas(c / "t.csv");
    // 4 pictures x 5 marks x 2 strengths x 4 copies x 2 registrations x 2 transforms.
    ASSERT_EQ(filas.size(), 4u * 5 * 2 * 4 * 2 * 2);
    std::map<std::string, int> porImagen, porMarca;
    for (const auto& f : filas) {
        ++porImagen[f.at("imagen")];
        ++porMarca[f.at("marca")];
    }
    EXPECT_EQ(porImagen, (std::map<std::string, int>{{"a.bmp", 160}, {"b.jpg", 160}, {"c.bmp", 160},
                                                     {"d, con coma.bmp", 160}}));
    EXPECT_EQ(porMarca, (std::map<std::string, int>{
                            {"propia", 128}, {"nula_1", 128}, {"nula_2", 128}, {"nula_3", 128}, {"nula_4", 128}}));

    // Every group of the summary, recomputed from the rows by counting pairs.
    struct Grupo {
        std::vector<double> propias, nulas;
    };
    std::map<std::string, Grupo> grupos;
    for (const auto& f : filas) {
        if (f.at("z").empty()) {
            continue;
        }
        // The key leaves out imagen and marca, so a group pools all pictures: 4 own marks and 4 x
        // 4 = 16 nulas. The summary loop must build it from the same columns in the same order, or
        // at() throws.
        const std::string clave = f.at("alfa") + "," + f.at("ataque") + "," + f.at("parametro") + "," +
                                  f.at("transformada") + "," + f.at("registro");
        (f.at("marca") == "propia" ? grupos[clave].propias : grupos[clave].nulas).push_back(Z(f.at("z")));
    }
    const auto resumen = Filas(c / "r.csv");
    // One summary row per strength, copy, transform and registration: 2 x 4 x 2 x 2 = 32.
    ASSERT_EQ(resumen.size(), 2u * 4 * 2 * 2);
    for (const auto& r : resumen) {
        const std::string clave = r.at("alfa") + "," + r.at("ataque") + "," + r.at("parametro") + "," +
                                  r.at("transformada") + "," + r.at("registro");
        SCOPED_TRACE(clave);
        const Grupo& g = grupos.at(clave);
        ASSERT_EQ(g.propias.size(), 4u);
        ASSERT_EQ(g.nulas.size(), 16u);
        const auto encima = [](const std::vector<double>& v, double u) {
            return std::count_if(v.begin(), v.end(), [&](double z) { return z >= 4; });
        };
        const long d = encima(g.propias, 4), fa = encima(g.nulas, 4);
        EXPECT_EQ(r.at("detectadas"), std::to_string(d));
        EXPECT_EQ(r.at("deteccion"), Seis(d / 4.0));
        EXPECT_EQ(r.at("falsas_alarmas"), std::to_string(fa));
        // The AUC is the share of the 4 x 16 = 64 pairs in which the own mark scores higher, a tie
        // counting half. With 60 wins, 2 ties and 2 losses it is 61 / 64, written 0.953125.
        double pares = 0;
        for (const double p : g.propias) {
            for (const double n : g.nulas) {
                pares += p > n ? 1 : p == n ? 0.5 : 0;
            }
        }
        EXPECT_EQ(r.at("auc"), Seis(pares / 64));
        // Fewer than 100 never-inserted marks: the threshold is the highest of them.
        const double umbral = *std::max_element(g.nulas.begin(), g.nulas.end());
        EXPECT_EQ(r.at("umbral_1"), Seis(umbral));
        EXPECT_EQ(r.at("deteccion_1"),
                  Seis(std::count_if(g.propias.begin(), g.propias.end(), [&](double z) { return z > umbral; }) / 4.0));
        // Wilson's interval, from its textbook form.
        const double n = 4, p = d / n, z = 1.959963984540054;
        const double centro = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double medio = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
        // The clamps absorb rounding just outside 0 to 1. The tolerance of 1e-6 covers the CSV's
        // six decimals, which are off by up to 5e-7.
        EXPECT_NEAR(std::stod(r.at("deteccion_inf")), std::max(0.0, centro - medio), 1e-6);
        EXPECT_NEAR(std::stod(r.at("deteccion_sup")), std::min(1.0, centro + medio), 1e-6);
    }
    // The pictures' own marks are found in their marked copies; never-inserted ones are not.
    const auto& par = resumen.front();
    EXPECT_EQ(par.at("ataque"), "ninguno");
    EXPECT_EQ(par.at("alfa"), "0.1");
    EXPECT_EQ(par.at("falsas_alarmas"), "0");
    EXPECT_NE(e.salida.find("Lote: 4 imágenes, 4 analizadas, 0 omitidas"), std::string::npos) << e.salida;
}

// Runs analiza in the folder without waiting; its process id.
pid_t Lanzar(const Carpeta& c, const std::vector<std::string>& argumentos)
{
    std::vector<std::string> todo = {kAnaliza};
    todo.insert(todo.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (std::string& a : todo) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    // The child changes folder before the program starts, so relative names such as set or
    // matada.csv are found there while the test's own folder stays the same.
    posix_spawn_file_actions_addchdir_np(&acciones, c.Ruta().c_str());
    // Both outputs are discarded: nobody reads them here, and a pipe left unread could fill up and
    // stall the child.
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, kAnaliza.c_str(), &acciones, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&acciones);
    return pid;
}

TEST(Lote, UnaEjecucionMatadaYContinuadaDaLaMismaTabla)
{
    Carpeta c;
    EscribirSet(c);
    // Every run here carries --continuar, the first one too, so the option must also work when the
    // output does not exist yet.
    const auto orden = [](const std::string& salida) {
        return Mas(Opciones(), {"--lote", "set", "--salida", salida, "--nulas", "3", "--continuar"});
    };
    const Ejecucion entera = Ejecutar(c, kAnaliza, orden("entera.csv"));
    ASSERT_EQ(entera.estado, 0) << entera.error;
    const std::string referencia = Leer(c / "entera.csv");

    // Killed for real, while the rows are being written, then continued.
    const pid_t pid = Lanzar(c, orden("matada.csv"));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the file passes a third of the reference, so the kill falls among the rows. The
    // limit of 60 seconds keeps a stuck child from hanging the test.
    while (std::chrono::steady_clock::now() < limite) {
        std::error_code ec;
        // The overload with an error code does not throw while the child has yet to create the
        // file.
        const auto tamano = fs::file_size(c / "matada.csv", ec);
        if (!ec && tamano > referencia.size() / 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int estado = 0;
    // Besides collecting the child, this makes sure it has ended before the file is read and a
    // second run writes to it.
    waitpid(pid, &estado, 0);
    const std::string cortada = Leer(c / "matada.csv");
    EXPECT_LT(cortada.size(), referencia.size()) << "the run ended before it was killed";
    const Ejecucion continuada = Ejecutar(c, kAnaliza, orden("matada.csv"));
    EXPECT_EQ(continuada.estado, 0) << continuada.error;
    EXPECT_TRUE(Leer(c / "matada.csv") == referencia);
    EXPECT_EQ(continuada.salida, entera.salida);

    // Cut at any byte: in the header, in a picture's line, within a row, between pictures.
    for (const size_t corte : {size_t{0}, size_t{10}, referencia.find("\n# imagen") + 3,
                               referencia.find("\n# imagen 2/") + 1, referencia.find("\n# imagen 3/") + 40,
                               referencia.size() - 1}) {
        SCOPED_TRACE(corte);
        Escribir(c / "cortada.csv", referencia.substr(0, corte));
        const Ejecucion e = Ejecutar(c, kAnaliza, orden("cortada.csv"));
        EXPECT_EQ(e.estado, 0) << e.error;
        EXPECT_TRUE(Leer(c / "cortada.csv") == referencia);
    }

    // A CSV of other options is not continued, nor replaced.
    const Ejecucion otra = Ejecutar(c, kAnaliza, Mas(orden("entera.csv"), {"--nulas", "4"}));
    EXPECT_EQ(otra.estado, 1);
    EXPECT_NE(otra.error.find("es de otra ejecución"), std::string::npos) << otra.error;
    EXPECT_TRUE(Leer(c / "entera.csv") == referencia);
}

TEST(Lote, PartesUnidasIgualesAUnaEjecucionYLasQueNoCasanRechazadas)
{
    Carpeta c;
    EscribirSet(c);
    const std::vector<std::string> orden = Mas(Opciones(), {"--lote", "set", "--nulas", "3"});
    const Ejecucion una = Ejecutar(c, kAnaliza, Mas(orden, {"--salida", "una.csv", "--resumen", "una_r.csv"}));
    ASSERT_EQ(una.estado, 0) << una.error;
    for (const char* p : {"1/3", "2/3", "3/3"}) {
        // Takes the first character of the part as its number, 2/3 giving p2.csv, which is enough
        // for parts below 10.
        const std::string n = std::string("p") + p[0] + ".csv";
        const Ejecucion e = Ejecutar(c, kAnaliza, Mas(orden, {"--parte", p, "--salida", n}));
        ASSERT_EQ(e.estado, 0) << e.error;
    }
    // In any order on the command line.
    const Ejecucion unidas = Ejecutar(
        c, kAnaliza, {"--unir", "p3.csv", "p1.csv", "p2.csv", "--salida", "todo.csv", "--resumen", "todo_r.csv"});
    ASSERT_EQ(unidas.estado, 0) << unidas.error;
    // Compared with EXPECT_TRUE so that a failure does not print two whole tables.
    EXPECT_TRUE(Leer(c / "todo.csv") == Leer(c / "una.csv"));
    EXPECT_TRUE(Leer(c / "todo_r.csv") == Leer(c / "una_r.csv"));
    EXPECT_EQ(unidas.salida, una.salida);

    // Another run's part: the same picture set with other options.
    ASSERT_EQ(Ejecutar(c, kAnaliza, Mas(orden, {"--parte", "2/3", "--salida", "otra.csv", "--nulas", "2"})).estado, 0);
    std::string incompleta = Leer(c / "p1.csv");
    // Losing 100 bytes at the end leaves the start of the file intact, so it is still recognised
    // as part 1/3 but found incomplete.
    Escribir(c / "corta.csv", incompleta.substr(0, incompleta.size() - 100));
    struct Caso {
        std::vector<std::string> partes;
        int estado;
        std::string mensaje;
    };
    // Exit code 2 is for parts that do not make up one run, 1 for a file whose content cannot be
    // used: cut short, or a summary where a table is expected.
    const Caso casos[] = {
        {{"p1.csv", "p3.csv"}, 2, "falta la parte 2/3"},
        {{"p1.csv"}, 2, "faltan las partes 2/3, 3/3"},
        {{"p1.csv", "p2.csv", "p2.csv", "p3.csv"}, 2, "la parte 2/3 está dos veces: p2.csv y p2.csv"},
        {{"p1.csv", "otra.csv", "p3.csv"}, 2, "no son partes de una misma ejecución"},
        {{"una.csv"}, 2, "una.csv no es una parte"},
        {{"corta.csv", "p2.csv", "p3.csv"}, 1, "corta.csv: la parte 1/3 está incompleta"},
        {{"p1.csv", "p2.csv", "p3.csv", "todo_r.csv"}, 1, "todo_r.csv: no es la tabla de un lote"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.mensaje);
        const Ejecucion e = Ejecutar(c, kAnaliza, Mas(Mas({"--unir"}, k.partes), {"--salida", "mal.csv"}));
        EXPECT_EQ(e.estado, k.estado);
        EXPECT_NE(e.error.find(k.mensaje), std::string::npos) << e.error;
        // A refused merge must leave no output behind. The cases share this name, so one that
        // wrote it would make the later ones fail too.
        EXPECT_FALSE(fs::exists(c / "mal.csv"));
    }
}

TEST(Lote, ImagenesDanadasOPequenasSeDejanFueraYElRestoSeAnaliza)
{
    Carpeta c;
    EscribirSet(c);
    // It has the two letters a BMP starts with but no valid header after them, so neither name nor
    // signature gives it away. The names b0 and c0 sort among the good pictures, so the run must
    // carry on after each of them.
    Escribir(c / "set/b0 dañada.bmp", "BM esto no es un mapa de bits");
    EscribirImagen(c / "set/c0.bmp", 6, 40, 3, Textura1);
    const Ejecucion e = Ejecutar(c, kAnaliza, Mas(Opciones(), {"--lote", "set", "--salida", "t.csv", "--nulas", "2"}));
    // Exit code 1 reports pictures left out even though the table of the others is written.
    EXPECT_EQ(e.estado, 1);
    EXPECT_NE(e.error.find("set/b0 dañada.bmp: no es un mapa de bits"), std::string::npos) << e.error;
    EXPECT_NE(e.error.find("set/c0.bmp: demasiado pequeña (6 x 40"), std::string::npos) << e.error;
    EXPECT_NE(e.salida.find("Lote: 6 imágenes, 4 analizadas, 2 omitidas"), std::string::npos) << e.salida;
    EXPECT_NE(e.salida.find("omitida: set/c0.bmp"), std::string::npos) << e.salida;
    std::set<std::string> imagenes;
    for (const auto& f : Filas(c / "t.csv")) {
        imagenes.insert(f.at("imagen"));
    }
    EXPECT_EQ(imagenes, (std::set<std::string>{"a.bmp", "b.jpg", "c.bmp", "d, con coma.bmp"}));
    // A list file names the pictures in its order; a missing one is left out too.
    Escribir(c / "lista.txt", "set/c.bmp\nset/no-existe.bmp\r\n\nset/a.bmp\n");
    const Ejecucion l = Ejecutar(c, kAnaliza, Mas(Opciones(), {"--lote", "lista.txt", "--salida", "l.csv"}));
    EXPECT_EQ(l.estado, 1);
    EXPECT_NE(l.error.find("set/no-existe.bmp: no se puede abrir"), std::string::npos) << l.error;
    const auto filas = Filas(c / "l.csv");
    ASSERT_FALSE(filas.empty());
    EXPECT_EQ(filas.front().at("imagen"), "set/c.bmp");
    EXPECT_EQ(filas.back().at("imagen"), "set/a.bmp");
}

TEST(Lote, OrdenesMalEscritasSalenConDos)
{
    Carpeta c;
    EscribirSet(c);
    // Parts count from 1, so 0/2 and 3/2 are both refused, and ./t.csv is the output under another
    // spelling. The inputs a.csv and a.bmp are not in the folder, so the command line must be
    // judged before they are opened to end with 2.
    const std::vector<std::vector<std::string>> ordenes = {
        {"--lote", "set"},
        {"--lote", "set", "--salida", "t.csv", "a.bmp"},
        {"--lote", "set", "--salida", "t.csv", "--csv", "x.csv"},
        {"--lote", "set", "--salida", "t.csv", "--bloques", "b.txt"},
        {"--unir", "a.csv", "--salida", "t.csv", "--bloques", "b.txt"},
        {"--lote", "set", "--salida", "t.csv", "--parte", "0/2"},
        {"--lote", "set", "--salida", "t.csv", "--parte", "3/2"},
        {"--lote", "set", "--salida", "t.csv", "--parte", "2"},
        {"--lote", "set", "--salida", "t.csv", "--nulas", "0"},
        {"--lote", "set", "--salida", "t.csv", "--resumen", "./t.csv"},
        {"--unir", "--salida", "t.csv"},
        {"--unir", "a.csv", "--lote", "set", "--salida", "t.csv"},
        {"--salida", "t.csv", "a.bmp", "b.bmp", "m.txt"},
        {"--nulas", "3", "a.bmp", "b.bmp", "m.txt"},
    };
    for (const auto& o : ordenes) {
        const Ejecucion e = Ejecutar(c, kAnaliza, o);
        EXPECT_EQ(e.estado, 2) << o.front() << " " << o.back() << "\n" << e.error;
        EXPECT_FALSE(fs::exists(c / "t.csv"));
    }
}

}  // namespace

namespace {

const std::string kCluster = CLUSTER_DIR;

// The set analysed in one run, then in three parts by `partes` (a command
// line run in the folder with ANALIZA set) and merged: the same CSV, summary
// and summary CSV. Skips with the reason when `partes` ends 77.
void PartesComoUnaEjecucion(const std::vector<std::string>& partes, const std::string& registro)
{
    Carpeta c;
    EscribirSet(c);
    // The damaged picture makes the single run end with 1, which tests that the exit code also
    // survives the split and the merge.
    Escribir(c / "set/dañada.bmp", "BM dañada");
    const std::vector<std::string> opciones = Mas(Opciones(), {"--nulas", "3", "--alfa", "0.2"});
    const Ejecucion una =
        Ejecutar(c, kAnaliza, Mas({"--lote", "set", "--salida", "una.csv", "--resumen", "una_r.csv"}, opciones));
    ASSERT_EQ(una.estado, 1) << una.error;  // the damaged picture left out
    std::vector<std::string> orden(partes.begin() + 1, partes.end());
    orden = Mas(Mas(orden, {"set", "todo.csv", "3"}), Mas(opciones, {"--resumen", "todo_r.csv"}));
    const Ejecucion e = Ejecutar(c, partes.front(), orden, {"ANALIZA=" + kAnaliza});
    if (e.estado == 77) {
        GTEST_SKIP() << e.error;
    }
    // The merge ends as the single run did: 1, a picture left out.
    EXPECT_EQ(e.estado, 1) << e.salida << e.error;
    ASSERT_TRUE(fs::exists(c / "todo.csv")) << e.salida << e.error;
    EXPECT_TRUE(Leer(c / "todo.csv") == Leer(c / "una.csv"));
    EXPECT_TRUE(Leer(c / "todo_r.csv") == Leer(c / "una_r.csv"));
    // The parts, named after the merged table, must still be there after the merge.
    for (const char* p : {"todo.parte1.csv", "todo.parte2.csv", "todo.parte3.csv"}) {
        EXPECT_TRUE(fs::exists(c / p)) << p;
    }
    std::string salida = e.salida;
    for (const std::string& n : c.Nombres()) {
        // rfind from position 0 tests whether the name starts with `registro`.
        if (!registro.empty() && n.rfind(registro, 0) == 0) {
            salida = Leer(c / n);
        }
    }
    // Searched for and not compared whole, so the script may print lines of its own around the
    // summary.
    EXPECT_NE(salida.find(una.salida), std::string::npos) << salida;
}

TEST(Cluster, TareasDeSlurmUnidasIgualesAUnaEjecucion)
{
    // This folder serves only the Slurm wrapper; the pictures and tables live in the one the
    // helper creates. It has to outlive the call.
    Carpeta c;
    PartesComoUnaEjecucion({kCluster + "/tests/con_slurm.sh", (c / "cluster"), kCluster + "/enviar.sh", "--esperar"},
                           "analiza-unir-");
}

TEST(Cluster, PartesConGnuParallelUnidasIgualesAUnaEjecucion)
{
    // Checked before the helper, so that no time goes into the single run when the tool is
    // missing.
    if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU parallel no está instalado (paquete parallel)";
    }
    PartesComoUnaEjecucion({"/bin/sh", kCluster + "/paralelo.sh"}, "");
}

}  // namespace
