// The edits, the registration onto the original's grid and the strengths:
// analiza and marca run on a corpus photo and on small pictures.
#include "Apoyo.h"

#include "Ediciones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

const char* const kFamilias[] = {"ruido",   "desenfoque",     "mediana", "enfoque", "brillo",   "contraste", "gamma",
                                 "desplazamiento", "recorte", "escala",  "rotacion", "volteo",  "filas"};

// analiza's command line with no compression and only the edits given
// (family -> list); the other families left out. Compressions given in
// `orden` replace the empty lists that come first.
std::vector<std::string> SoloEdiciones(const std::vector<std::string>& orden,
                                       const std::map<std::string, std::string>& ediciones)
{
    std::vector<std::string> todo{"--jpeg", "", "--jp2", ""};
    for (const char* f : kFamilias) {
        const auto e = ediciones.find(f);
        todo.push_back(std::string("--") + f + "=" + (e == ediciones.end() ? "" : e->second));
    }
    todo.insert(todo.end(), orden.begin(), orden.end());
    return todo;
}

// The numbers of "dx=3.0 dy=0.0 escala=1.000 angulo=0.00 espejo=0".
struct Transformacion {
    double dx = NAN, dy = NAN, escala = NAN, angulo = NAN;
    char espejo = '?';
};
Transformacion Leida(const std::string& texto)
{
    Transformacion t;
    EXPECT_EQ(std::sscanf(texto.c_str(), "dx=%lf dy=%lf escala=%lf angulo=%lf espejo=%c", &t.dx, &t.dy, &t.escala,
                          &t.angulo, &t.espejo),
              5)
        << texto;
    return t;
}

int Textura(int plano, int x, int y) { return (29 * x + 83 * y + 61 * plano + (x * y) % 31 * 3) % 190 + 30; }

// The photo marked by marca (seed 7) in the folder: orig.bmp, out.bmp, mtotal.txt.
bool Marcar(const Carpeta& c, const std::string& nombre)
{
    const std::string foto = Foto(nombre);
    if (foto.empty()) {
        return false;
    }
    fs::copy_file(foto, c / "orig.bmp");
    EXPECT_EQ(Ejecutar(c, kMarca, {"--semilla", "7", "orig.bmp"}).estado, 0);
    return true;
}

// Registration finds the transform each edit made, and with it the own mark is
// present again (forward transform) where the copy as it is has lost it.
TEST(Registro, RecuperaLaTransformacionYLaMarca)
{
    Carpeta c;
    if (!Marcar(c, "astronaut.bmp")) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    const Ejecucion r = Ejecutar(c, kAnaliza,
                                 SoloEdiciones({"orig.bmp", "out.bmp", "mtotal.txt", "--csv", "r.csv"},
                                               {{"desplazamiento", "3"},
                                                {"recorte", "0.75"},
                                                {"escala", "0.9,1.1"},
                                                {"rotacion", "1,15"},
                                                {"volteo", "h,v"}}));
    ASSERT_EQ(r.estado, 0) << r.error;
    const Tabla sin = LeerCsv(c / "r.csv"), con = LeerCsv(c / "r.csv", "registrada");
    ASSERT_EQ(sin.filas.size(), con.filas.size());
    ASSERT_EQ(sin.filas.size(), 2u * 9);  // the pair and eight copies, two transforms each

    const int offset = OffsetRecorte(512, 384);
    ASSERT_EQ(offset, 63);
    const struct {
        const char* ataque;
        const char* parametro;
        double dx, dy, escala, angulo;
        char espejo;
    } casos[] = {
        {"ninguno", "", 0, 0, 1, 0, '0'},
        {"desplazamiento", "3", 3, 3, 1, 0, '0'},
        {"recorte", "0.75", -1.0 * offset, -1.0 * offset, 1, 0, '0'},
        // Resizing keeps the pixel centres' grid: the centre moves by (s - 1) x 256.
        {"escala", "0.9", (461.0 / 512 - 1) * 256, (461.0 / 512 - 1) * 256, 461.0 / 512, 0, '0'},
        {"escala", "1.1", (563.0 / 512 - 1) * 256, (563.0 / 512 - 1) * 256, 563.0 / 512, 0, '0'},
        {"rotacion", "1", 0, 0, 1, 1, '0'},
        {"rotacion", "15", 0, 0, 1, 15, '0'},
        {"volteo", "h", 0, 0, 1, 0, 'h'},
        {"volteo", "v", 0, 0, 1, 0, 'v'},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.ataque) + " " + caso.parametro);
        const auto directa = con.Fila(caso.ataque, caso.parametro, "directa");
        const Transformacion t = Leida(directa.at("transformacion"));
        EXPECT_NEAR(t.dx, caso.dx, 0.1);
        EXPECT_NEAR(t.dy, caso.dy, 0.1);
        EXPECT_NEAR(t.escala / caso.escala, 1, 0.005);
        EXPECT_NEAR(t.angulo, caso.angulo, 0.1);
        EXPECT_EQ(t.espejo, caso.espejo);
        EXPECT_EQ(directa.at("veredicto"), "marca presente") << directa.at("z");
        EXPECT_EQ(con.Fila(caso.ataque, caso.parametro, "inversa").at("transformacion"), directa.at("transformacion"));
        // Registered rows leave out the blocks the copy does not cover.
        const std::string ataque = caso.ataque;
        if (ataque == "recorte" || ataque == "desplazamiento" || ataque == "rotacion") {
            EXPECT_LT(std::stol(directa.at("bloques")), 4096);
        } else if (ataque == "ninguno" || ataque == "volteo") {
            EXPECT_EQ(directa.at("bloques"), "4096");
        }
        const auto tal = sin.Fila(caso.ataque, caso.parametro, "directa");
        EXPECT_EQ(tal.at("transformacion"), "");
        if (std::string(caso.ataque) == "ninguno") {
            // The pair needs no registration: the very same figures.
            for (const char* columna : {"detectados", "bloques", "z", "psnr", "veredicto"}) {
                EXPECT_EQ(tal.at(columna), directa.at(columna)) << columna;
            }
        } else if (std::string(caso.ataque) == "recorte" || std::string(caso.ataque) == "escala") {
            // Another size: the copy as it is cannot be compared.
            EXPECT_EQ(tal.at("veredicto"), "no comparable");
            for (const char* columna : {"bytes", "psnr", "detectados", "bloques", "porcentaje", "z", "razon_real"}) {
                EXPECT_EQ(tal.at(columna), "") << columna;
            }
        } else {
            EXPECT_EQ(tal.at("veredicto"), "no detectada") << tal.at("z");
        }
    }
}

// A mark that was never inserted (another seed's) stays where chance puts it
// after every edit, registered or not: registration uses only the original
// and the copy.
TEST(Registro, UnaMarcaNuncaInsertadaQuedaEnElAzar)
{
    Carpeta c;
    if (!Marcar(c, "astronaut.bmp")) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    fs::rename(c / "out.bmp", c / "marcada.bmp");
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "8", "orig.bmp"}).estado, 0);
    const Ejecucion r = Ejecutar(c, kAnaliza, {"orig.bmp", "marcada.bmp", "mtotal.txt", "--jpeg", "", "--jp2", "",
                                               "--csv", "r.csv"});
    ASSERT_EQ(r.estado, 0) << r.error;
    const Tabla t = LeerCsv(c / "r.csv", "");
    // The pair and 37 edits, each as it is and registered, two transforms each.
    ASSERT_EQ(t.filas.size(), 38u * 2 * 2);
    size_t comparadas = 0;
    for (const auto& f : t.filas) {
        SCOPED_TRACE(f.at("ataque") + " " + f.at("parametro") + " " + f.at("transformada") + " " + f.at("registro"));
        if (f.at("veredicto") == "no comparable") {
            EXPECT_EQ(f.at("registro"), "sin_registro");
            continue;
        }
        ++comparadas;
        EXPECT_LT(std::fabs(std::stod(f.at("z"))), 3);
    }
    EXPECT_EQ(comparadas, t.filas.size() - 2 * 11);  // recorte 3, escala 5 and filas 3 have another size
}

// The strength: marca --alfa 0.1 writes today's bytes, another strength other
// ones; analiza --alfa 0.1 marks the original in memory into the very figures
// of marca's file, and each strength comes with its rows.
TEST(Fuerza, AlfaUnaDecimaEsLaDeSiempre)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 64, 48, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "5", "orig.bmp"}).estado, 0);
    fs::rename(c / "out.bmp", c / "hoy.bmp");
    fs::rename(c / "mtotal.txt", c / "hoy.txt");
    ASSERT_EQ(Ejecutar(c, kMarca, {"--alfa", "0.1", "--semilla", "5", "orig.bmp"}).estado, 0);
    EXPECT_EQ(Leer(c / "out.bmp"), Leer(c / "hoy.bmp"));
    EXPECT_EQ(Leer(c / "mtotal.txt"), Leer(c / "hoy.txt"));
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "5", "--alfa", "0.3", "orig.bmp"}).estado, 0);
    EXPECT_NE(Leer(c / "out.bmp"), Leer(c / "hoy.bmp"));
    EXPECT_EQ(Leer(c / "mtotal.txt"), Leer(c / "hoy.txt"));
    fs::rename(c / "out.bmp", c / "fuerte.bmp");

    const std::vector<std::string> orden =
        SoloEdiciones({"orig.bmp", "hoy.bmp", "hoy.txt", "--jpeg", "70"}, {{"desplazamiento", "3"}});
    std::vector<std::string> dado = orden, enMemoria = orden;
    dado.insert(dado.end(), {"--csv", "dado.csv"});
    enMemoria.insert(enMemoria.end(), {"--alfa", "0.1,0.3", "--csv", "memoria.csv"});
    ASSERT_EQ(Ejecutar(c, kAnaliza, dado).estado, 0);
    ASSERT_EQ(Ejecutar(c, kAnaliza, enMemoria).estado, 0);
    const Tabla d = LeerCsv(c / "dado.csv", ""), m = LeerCsv(c / "memoria.csv", "");
    ASSERT_EQ(d.filas.size(), 3u * 2 * 2);  // the pair, JPEG 70 and the shift
    ASSERT_EQ(m.filas.size(), 2 * d.filas.size());
    for (size_t i = 0; i < d.filas.size(); ++i) {
        auto a = d.filas[i], b = m.filas[i];
        SCOPED_TRACE(a.at("ataque") + " " + a.at("transformada") + " " + a.at("registro"));
        EXPECT_EQ(b.at("alfa"), "0.1");
        EXPECT_EQ(a.at("alfa"), "");
        EXPECT_EQ(m.filas[i + d.filas.size()].at("alfa"), "0.3");
        // The pair's bytes are those of its file: the same size as a bitmap.
        for (const char* columna : {"alfa"}) {
            a.erase(columna);
            b.erase(columna);
        }
        EXPECT_EQ(a, b);
    }
    // The stronger mark: the same numbers as marca's file made at 0.3.
    const Ejecucion f = Ejecutar(c, kAnaliza, {"orig.bmp", "fuerte.bmp", "hoy.txt", "--sin-ataques", "--csv", "f.csv"});
    ASSERT_EQ(f.estado, 0) << f.error;
    const auto fuerte = LeerCsv(c / "f.csv").Fila("ninguno", "", "inversa");
    const auto fuerteEnMemoria = m.filas[d.filas.size()];
    for (const char* columna : {"psnr", "detectados", "z", "veredicto"}) {
        EXPECT_EQ(fuerte.at(columna), fuerteEnMemoria.at(columna)) << columna;
    }
    EXPECT_NE(d.filas[0].at("psnr"), fuerteEnMemoria.at("psnr"));
}

// Each edit option refuses what is not its parameter, as --alfa and marca's
// --alfa do: status 2 and the reason.
TEST(LineaDeOrdenes, EdicionesYFuerzasMalEscritas)
{
    Carpeta c;
    const struct {
        const char* opcion;
        const char* valor;
    } malos[] = {
        {"--ruido", "0"},          {"--ruido", "dos"},     {"--desenfoque", "-1"},      {"--mediana", "4"},
        {"--mediana", "1"},        {"--enfoque", "0"},     {"--brillo", "300"},         {"--contraste", "-1"},
        {"--gamma", "0"},          {"--desplazamiento", "1.5"}, {"--desplazamiento", "0"}, {"--recorte", "1"},
        {"--recorte", "0"},        {"--escala", "0"},      {"--escala", "5"},           {"--rotacion", "400"},
        {"--volteo", "x"},         {"--volteo", "H"},      {"--filas", "0"},            {"--filas", "-1"},
        {"--alfa", "0"},           {"--alfa", "1.5"},      {"--alfa", ""},              {"--alfa", "0.1,x"},
        {"--alfa", "nan"},
    };
    for (const auto& m : malos) {
        SCOPED_TRACE(std::string(m.opcion) + " " + m.valor);
        const Ejecucion r = Ejecutar(c, kAnaliza, {"o.bmp", "m.bmp", "t.txt", m.opcion, m.valor});
        EXPECT_EQ(r.estado, 2);
        EXPECT_NE(r.error.find(std::string(m.opcion).substr(2)), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("Uso: analiza"), std::string::npos);
    }
    for (const char* alfa : {"0", "-0.1", "1.01", "x", "", "0.1x"}) {
        const Ejecucion r = Ejecutar(c, kMarca, {"--alfa", alfa, "o.bmp"});
        EXPECT_EQ(r.estado, 2) << alfa;
        EXPECT_NE(r.error.find("alfa"), std::string::npos) << r.error;
        EXPECT_TRUE(c.Nombres().empty());
    }
}

// --progreso counts every copy of every strength; --sin-ediciones leaves the
// edits out, --sin-ataques the compressions too.
TEST(Progreso, CuentaCadaEdicionYCadaFuerza)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 64, 48, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "5", "orig.bmp"}).estado, 0);
    const Ejecucion r = Ejecutar(c, kAnaliza,
                                 SoloEdiciones({"--progreso", "orig.bmp", "out.bmp", "mtotal.txt", "--alfa", "0.1,0.2",
                                                "--jpeg", "80"},
                                               {{"ruido", "2,5"}, {"volteo", "h"}}));
    ASSERT_EQ(r.estado, 0) << r.error;
    std::vector<std::string> esperadas;
    for (int k = 1; k <= 10; ++k) {
        esperadas.push_back("progreso " + std::to_string(k) + "/10");
    }
    EXPECT_EQ(Lineas(r.error), esperadas);
    EXPECT_NE(r.salida.find("fuerza alfa 0.2"), std::string::npos) << r.salida;
    EXPECT_NE(r.salida.find("ruido 5"), std::string::npos) << r.salida;

    for (const char* opcion : {"--sin-ediciones", "--sin-ataques"}) {
        const Ejecucion s = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", opcion, "--csv", "s.csv"});
        ASSERT_EQ(s.estado, 0) << s.error;
        const Tabla t = LeerCsv(c / "s.csv");
        for (const auto& f : t.filas) {
            EXPECT_TRUE(f.at("ataque") == "ninguno" || (std::string(opcion) == "--sin-ediciones" &&
                                                        (f.at("ataque") == "jpeg" || f.at("ataque") == "jp2")))
                << opcion << " " << f.at("ataque");
        }
        EXPECT_EQ(t.filas.size() > 2, std::string(opcion) == "--sin-ediciones") << opcion;
    }
}

}  // namespace
