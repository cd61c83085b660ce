// analiza as a program: its command line, what it refuses, identical images,
// the CSV against figures computed independently, the progress lines and the
// two pictures.
#include "Apoyo.h"

#include "Informe.h"
#include "bmp.h"
#include "png_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const std::string kDatos = ANALISIS_DATOS;

int Textura(int plano, int x, int y) { return (29 * x + 83 * y + 61 * plano + (x * y) % 31 * 3) % 190 + 30; }

// v with six decimals, as the CSV writes its numbers.
std::string Numero6(double v)
{
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.6f", v);
    return texto;
}

// A mark file of `filas` rows of 22 values.
void EscribirMarca(const std::string& ruta, int filas)
{
    std::string texto;
    for (int k = 0; k < filas; ++k) {
        for (int j = 0; j < 22; ++j) {
            texto += (j % 2 == 0 ? "0.600000 " : "-0.800000 ");
        }
        texto += "\r\n";
    }
    Escribir(ruta, texto);
}

// The samples of a 24-bit bitmap written by the converter: (plane, x, y).
struct Bmp {
    PlanarImage* imagen = nullptr;
    explicit Bmp(const std::string& ruta)
    {
        std::FILE* f = std::fopen(ruta.c_str(), "rb");
        if (f != nullptr) {
            EXPECT_EQ(read_bmp(f, &imagen), 0) << ruta;
            std::fclose(f);
        }
    }
    ~Bmp() { free_image(imagen); }
    int operator()(int plano, int x, int y) const { return imagen->planes[plano].samples[y * imagen->x_end + x]; }
};

TEST(LineaDeOrdenes, OrdenesMalEscritasSalenConDosYElUso)
{
    Carpeta c;
    const std::vector<std::vector<std::string>> ordenes = {
        {},
        {"a.bmp", "b.bmp"},
        {"a.bmp", "b.bmp", "m.txt", "d.txt"},
        {"--nada", "a.bmp", "b.bmp", "m.txt"},
        {"a.bmp", "b.bmp", "m.txt", "--csv"},
        {"--csv=", "a.bmp", "b.bmp", "m.txt"},
        {"--transformada", "ambos", "a.bmp", "b.bmp", "m.txt"},
        {"--jpeg", "101", "a.bmp", "b.bmp", "m.txt"},
        {"--jpeg", "90,,10", "a.bmp", "b.bmp", "m.txt"},
        {"--jpeg=sinperdidas", "a.bmp", "b.bmp", "m.txt"},
        {"--jp2", "0", "a.bmp", "b.bmp", "m.txt"},
        {"--jp2", "5x", "a.bmp", "b.bmp", "m.txt"},
        {"--azar", "0", "a.bmp", "b.bmp", "m.txt"},
        {"--azar", "29", "a.bmp", "b.bmp", "m.txt"},  // too few marks for a deviation
        {"--mapa", "m.jpg", "a.bmp", "b.bmp", "m.txt"},
        {"--diferencia", "d", "a.bmp", "b.bmp", "m.txt"},
        {"--umbral-z", "-1", "a.bmp", "b.bmp", "m.txt"},
        {"--progreso=si", "a.bmp", "b.bmp", "m.txt"},
    };
    for (const auto& orden : ordenes) {
        std::string texto;
        for (const auto& p : orden) {
            texto += p + " ";
        }
        SCOPED_TRACE(texto);
        const Ejecucion r = Ejecutar(c, kAnaliza, orden);
        EXPECT_EQ(r.estado, 2);
        EXPECT_EQ(r.error.rfind("analiza: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find("Uso: analiza [opciones] ORIGINAL MARCADA MARCA"), std::string::npos);
        EXPECT_EQ(r.salida, "");
    }
    EXPECT_TRUE(c.Nombres().empty());
}

TEST(LineaDeOrdenes, AyudaEnLaSalidaConCero)
{
    Carpeta c;
    const Ejecucion r = Ejecutar(c, kAnaliza, {"--help"});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.error, "");
    for (const char* opcion : {"--transformada inversa|directa|ambas", "--umbral-z", "--azar", "--jpeg", "--jp2",
                               "--sin-ataques", "--csv", "--diferencia", "--mapa", "--bloques", "--progreso",
                               "--help"}) {
        EXPECT_NE(r.salida.find(opcion), std::string::npos) << opcion;
    }
}

// Refused inputs: exit 1, one line naming the file and the cause, and none of the
// outputs touched (their old contents stay, no new file appears).
TEST(Entradas, RechazosSalenConUnoYNingunaSalida)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 40, 24, 3, Textura);
    EscribirImagen(c / "orig.jpg", 40, 24, 3, Textura);
    EscribirImagen(c / "otra.bmp", 40, 32, 3, Textura);
    EscribirImagen(c / "gris.bmp", 40, 24, 1, Textura);
    EscribirImagen(c / "gris.jpg", 40, 24, 1, Textura);
    EscribirMarca(c / "marca.txt", 15);  // 40 x 24: 5 x 3 blocks
    EscribirMarca(c / "corta.txt", 14);
    Escribir(c / "letras.txt", "0.1 0.2 no-es-un-numero\n");
    Escribir(c / "roto.jpg", std::string("\xFF\xD8\xFF\xE0 esto no es un JPEG", 24));
    std::string cortado = Leer(c / "orig.jpg");
    Escribir(c / "cortado.jp2", "");
    Escribir(c / "foto.png", "\x89PNG");
    // A top-down bitmap: the height stored negative.
    std::string haciaAbajo = Leer(c / "orig.bmp");
    const int32_t alto = -24;
    std::memcpy(haciaAbajo.data() + 22, &alto, 4);
    Escribir(c / "abajo.bmp", haciaAbajo);
    for (const char* salida : {"r.csv", "d.bmp", "m.bmp"}) {
        Escribir(c / salida, "anterior");
    }
    const auto antes = c.Nombres();

    struct Caso {
        std::vector<std::string> nombres;  // ORIGINAL MARCADA MARCA
        std::string fichero, causa;        // what the line must name
    };
    const Caso casos[] = {
        {{"orig.bmp", "gris.bmp", "marca.txt"}, "gris.bmp", "Este programa solo procesa imagenes de 24 bpp"},
        {{"gris.jpg", "orig.bmp", "marca.txt"}, "gris.jpg", "Este programa solo procesa imagenes de 24 bpp"},
        {{"orig.bmp", "otra.bmp", "marca.txt"}, "otra.bmp", "40 x 24"},
        {{"orig.bmp", "orig.jpg", "corta.txt"}, "corta.txt", "308"},
        {{"orig.bmp", "orig.jpg", "letras.txt"}, "letras.txt", "no-es-un-numero"},
        {{"orig.bmp", "orig.jpg", "falta.txt"}, "falta.txt", "No such file"},
        {{"falta.bmp", "orig.jpg", "marca.txt"}, "falta.bmp", "No such file"},
        {{"orig.bmp", "roto.jpg", "marca.txt"}, "roto.jpg", "no es un JPEG válido"},
        {{"orig.bmp", "cortado.jp2", "marca.txt"}, "cortado.jp2", "JPEG 2000"},
        {{"foto.png", "orig.bmp", "marca.txt"}, "foto.png", "formato no reconocido"},
        {{"orig.bmp", "abajo.bmp", "marca.txt"}, "abajo.bmp", "dimensiones no válidas: 40x-24 (filas de arriba abajo"},
        // No separators at all: refused after 1 MiB of one number.
        {{"orig.bmp", "orig.jpg", "/dev/zero"}, "/dev/zero", "pasa de 1048576 caracteres sin separador"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.fichero);
        std::vector<std::string> orden = caso.nombres;
        orden.insert(orden.end(), {"--csv", "r.csv", "--diferencia", "d.bmp", "--mapa", "m.bmp", "--jpeg", "50",
                                   "--jp2", "10"});
        const Ejecucion r = Ejecutar(c, kAnaliza, orden);
        EXPECT_EQ(r.estado, 1);
        const auto lineas = Lineas(r.error);
        ASSERT_EQ(lineas.size(), 1u) << r.error;
        EXPECT_EQ(lineas[0].rfind("analiza: ", 0), 0u) << lineas[0];
        EXPECT_NE(lineas[0].find(caso.fichero), std::string::npos) << lineas[0];
        EXPECT_NE(lineas[0].find(caso.causa), std::string::npos) << lineas[0];
        EXPECT_EQ(r.salida, "");
        EXPECT_EQ(c.Nombres(), antes);
        for (const char* salida : {"r.csv", "d.bmp", "m.bmp"}) {
            EXPECT_EQ(Leer(c / salida), "anterior") << salida;
        }
    }
}

TEST(Entradas, UnaSalidaQueNoSePuedeEscribirSaleConUno)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 16, 16, 3, Textura);
    EscribirMarca(c / "marca.txt", 4);
    const Ejecucion r =
        Ejecutar(c, kAnaliza, {"orig.bmp", "orig.bmp", "marca.txt", "--sin-ataques", "--mapa", "no/hay/m.bmp"});
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(Lineas(r.error).size(), 1u);
    EXPECT_NE(r.error.find("no/hay/m.bmp"), std::string::npos) << r.error;
}

// An image against itself: infinite PSNR written "inf", SSIM 1, nothing
// detected, a null of 0 and 0, and the verdict "indetectable" (never a division
// by zero), with the null from the formula and from random marks; the
// difference picture is all mid grey.
TEST(Par, ImagenesIdenticas)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 40, 24, 3, Textura);
    EscribirMarca(c / "marca.txt", 15);
    for (const char* azar : {"0", "30"}) {
        SCOPED_TRACE(std::string("--azar ") + azar);
        std::vector<std::string> orden{"orig.bmp", "orig.bmp", "marca.txt", "--sin-ataques", "--csv", "r.csv",
                                       "--diferencia", "d.bmp"};
        if (std::string(azar) != "0") {
            orden.insert(orden.end(), {"--azar", azar});
        }
        const Ejecucion r = Ejecutar(c, kAnaliza, orden);
        ASSERT_EQ(r.estado, 0) << r.error;
        const Tabla t = LeerCsv(c / "r.csv");
        for (const char* transformada : {"inversa", "directa"}) {
            const auto& f = t.Fila("ninguno", "", transformada);
            EXPECT_EQ(f.at("psnr"), "inf");
            EXPECT_EQ(f.at("psnr_y"), "inf");
            EXPECT_EQ(f.at("ssim_y"), "1.000000");
            EXPECT_EQ(f.at("max_dif"), "0");
            EXPECT_EQ(f.at("detectados"), "0");
            EXPECT_EQ(f.at("porcentaje"), "0.000000");
            EXPECT_EQ(f.at("nulo_media"), "0.000000");
            EXPECT_EQ(f.at("nulo_desv"), "0.000000");
            EXPECT_EQ(f.at("z"), "0.000000");
            EXPECT_EQ(f.at("veredicto"), "indetectable");
        }
        EXPECT_NE(r.salida.find("PSNR en color infinito"), std::string::npos) << r.salida;
        const Bmp d(c / "d.bmp");
        ASSERT_NE(d.imagen, nullptr);
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < 40 * 24; ++i) {
                ASSERT_EQ(d.imagen->planes[p].samples[i], 128);
            }
        }
    }
}

// The CSV's header, and the pair's row field by field against figures worked out
// apart: PSNR, SSIM and the largest difference by scikit-image
// (tests/datos/referencia.py), the detection by desmarca on the same files.
TEST(Csv, CabeceraYFilaCampoACampo)
{
    Carpeta c;
    fs::copy_file(kDatos + "/original.bmp", c / "orig.bmp");
    fs::copy_file(kDatos + "/copia.bmp", c / "out.bmp");
    EscribirMarca(c / "mtotal.txt", 12);  // 27 x 19: 4 x 3 blocks
    ASSERT_EQ(Ejecutar(c, kDesmarca, {"orig.bmp"}).estado, 0);
    const Res res = LeerRes(c / "res.txt");

    // The locale must not change the decimal separator.
    const Ejecucion r = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "60", "--jp2", "",
                                               "--sin-ediciones", "--umbral-z", "0.5", "--csv", "r.csv"},
                                 {"LC_ALL=es_ES.UTF-8", "LANG=es_ES.UTF-8"});
    ASSERT_EQ(r.estado, 0) << r.error;
    const Tabla t = LeerCsv(c / "r.csv");
    EXPECT_EQ(t.cabecera, "ataque,parametro,transformada,bytes,psnr,psnr_y,ssim_y,max_dif,detectados,bloques,"
                          "porcentaje,nulo_media,nulo_desv,z,veredicto,registro,alfa,razon_real,transformacion");
    ASSERT_EQ(t.filas.size(), 4u);  // the pair and JPEG 60, two transforms each
    const auto& f = t.filas[0];
    EXPECT_EQ(f.at("ataque"), "ninguno");
    EXPECT_EQ(f.at("parametro"), "");
    EXPECT_EQ(f.at("transformada"), "inversa");
    EXPECT_EQ(f.at("bytes"), std::to_string(fs::file_size(c / "out.bmp")));
    EXPECT_NEAR(std::stod(f.at("psnr")), 19.958729264, 1e-6);
    EXPECT_NEAR(std::stod(f.at("psnr_y")), 24.833942515, 1e-6);
    EXPECT_NEAR(std::stod(f.at("ssim_y")), 0.618135660, 1e-6);
    EXPECT_EQ(f.at("max_dif"), "190");
    EXPECT_EQ(f.at("detectados"), std::to_string(res.D));
    EXPECT_EQ(f.at("bloques"), "12");
    EXPECT_EQ(f.at("porcentaje"), res.porcentaje);
    const double media = std::stod(f.at("nulo_media")), desv = std::stod(f.at("nulo_desv"));
    EXPECT_GT(media, 0);
    EXPECT_LT(media, 50);
    EXPECT_GT(desv, 0);
    const double z = std::stod(f.at("z"));
    EXPECT_NEAR(z, (std::stod(f.at("porcentaje")) - media) / desv, 1e-5);
    EXPECT_EQ(f.at("veredicto"), z >= 0.5 ? "marca presente" : z <= -0.5 ? "por debajo del azar" : "no detectada");
    // The raw 24-bit size over the bytes: for the pair, those of the marked file as stored.
    EXPECT_EQ(f.at("razon_real"), Numero6(27.0 * 19 * 3 / static_cast<double>(fs::file_size(c / "out.bmp"))));
    for (const char* numero : {"psnr", "psnr_y", "ssim_y", "porcentaje", "nulo_media", "nulo_desv", "z", "razon_real"}) {
        EXPECT_EQ(f.at(numero).find(','), std::string::npos);
        EXPECT_EQ(f.at(numero).size() - f.at(numero).find('.'), 7u) << numero << " " << f.at(numero);
    }
    EXPECT_EQ(t.filas[1].at("transformada"), "directa");
    EXPECT_EQ(t.filas[2].at("ataque"), "jpeg");
    EXPECT_EQ(t.filas[2].at("parametro"), "60");
    EXPECT_EQ(t.filas[2].at("razon_real"), Numero6(27.0 * 19 * 3 / std::stod(t.filas[2].at("bytes"))));
}

// One "progreso K/N" line as each copy is done, the pair included, counting up,
// and nothing else on standard error (quality 10 makes the JPEG library remark
// on its tables).
TEST(Progreso, UnaLineaPorCopia)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 64, 48, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "5", "orig.bmp"}).estado, 0);
    const Ejecucion r = Ejecutar(
        c, kAnaliza, {"--progreso", "orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "90,10,LOSSLESS", "--jp2", "10,20",
                      "--sin-ediciones"});
    ASSERT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(Lineas(r.error), (std::vector<std::string>{"progreso 1/6", "progreso 2/6", "progreso 3/6", "progreso 4/6",
                                                         "progreso 5/6", "progreso 6/6"}));
    // Lossless JPEG drops the lowest bit of every sample: "casi sin pérdidas".
    for (const char* copia : {"JPEG calidad 90", "JPEG calidad 10", "JPEG casi sin pérdidas", "JPEG 2000 razón 10",
                              "JPEG 2000 razón 20"}) {
        EXPECT_NE(r.salida.find(copia), std::string::npos) << copia;
    }
}

// A copy that cannot be coded within its budget (a small picture at a high
// ratio) is left out with one line saying so, and the run goes on: the other
// copies in the table and the summary, the progress counting to N, status 0.
// A budget the coder cannot take at all still fails the run.
TEST(Progreso, UnaCopiaQueNoCabeSeOmite)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 96, 64, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "5", "orig.bmp"}).estado, 0);
    const Ejecucion r = Ejecutar(c, kAnaliza, {"--progreso", "orig.bmp", "out.bmp", "mtotal.txt", "--csv", "r.csv",
                                               "--jpeg", "50", "--jp2", "2,100,5", "--sin-ediciones"});
    ASSERT_EQ(r.estado, 0) << r.error;
    std::vector<std::string> progreso, otras;
    for (const std::string& l : Lineas(r.error)) {
        (l.rfind("progreso ", 0) == 0 ? progreso : otras).push_back(l);
    }
    EXPECT_EQ(progreso, (std::vector<std::string>{"progreso 1/5", "progreso 2/5", "progreso 3/5", "progreso 4/5",
                                                  "progreso 5/5"}));
    EXPECT_EQ(otras, (std::vector<std::string>{
                         "analiza: out.bmp: ataque jp2 100 omitido: el codificador JPEG 2000 no cabe en 184 bytes"}));
    const Tabla t = LeerCsv(c / "r.csv");
    std::vector<std::string> copias;
    for (const auto& f : t.filas) {
        copias.push_back(f.at("ataque") + " " + f.at("parametro") + " " + f.at("transformada"));
    }
    EXPECT_EQ(copias, (std::vector<std::string>{"ninguno  inversa", "ninguno  directa", "jpeg 50 inversa",
                                                "jpeg 50 directa", "jp2 2 inversa", "jp2 2 directa", "jp2 5 inversa",
                                                "jp2 5 directa"}));
    EXPECT_EQ(r.salida.find("razón 100"), std::string::npos) << r.salida;
    EXPECT_NE(r.salida.find("JPEG 2000 razón 5"), std::string::npos) << r.salida;

    const Ejecucion f = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--csv", "f.csv", "--jp2", "1e-9"});
    EXPECT_EQ(f.estado, 1);
    EXPECT_EQ(Lineas(f.error), (std::vector<std::string>{"analiza: out.bmp: ataque jp2 1e-9: la razón da un "
                                                         "presupuesto de más de 2147483647 bytes"}));
    EXPECT_FALSE(fs::exists(c / "f.csv"));
}

// The difference picture scales the largest difference to full scale; the map
// colours each block by its detection, over the original at half strength.
TEST(Dibujos, DiferenciaYMapa)
{
    Carpeta c;
    // Left half textured, right half mid grey: blocks there have only zero
    // coefficients and can never be detected.
    const Muestras original = [](int p, int x, int y) { return x < 32 ? Textura(p, x, y) : 128; };
    EscribirImagen(c / "orig.bmp", 64, 32, 3, original);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "11", "orig.bmp"}).estado, 0);
    // Two known differences beyond the marking's.
    EscribirImagen(c / "dif.bmp", 64, 32, 3, [](int p, int x, int y) {
        const int v = x < 32 ? Textura(p, x, y) : 128;
        return p == 0 && x == 40 && y == 3 ? v + 60 : (p == 2 && x == 50 && y == 20 ? v - 30 : v);
    });
    const Ejecucion r = Ejecutar(c, kAnaliza, {"orig.bmp", "dif.bmp", "mtotal.txt", "--sin-ataques",
                                               "--transformada", "directa", "--diferencia", "d.bmp"});
    ASSERT_EQ(r.estado, 0) << r.error;
    EXPECT_NE(r.salida.find("multiplicada por 2.12"), std::string::npos) << r.salida;  // 127 / 60
    const Bmp d(c / "d.bmp");
    ASSERT_NE(d.imagen, nullptr);
    EXPECT_EQ(d(0, 40, 3), 255);
    EXPECT_EQ(d(2, 50, 20), 128 - 64);  // -30 x 127 / 60 = -63.5, rounded away from zero
    EXPECT_EQ(d(1, 40, 3), 128);

    // The map asked for with the forward transform only still shows the inverse one.
    const Ejecucion m = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--sin-ataques",
                                               "--transformada", "directa", "--mapa", "m.bmp", "--csv", "r.csv"});
    ASSERT_EQ(m.estado, 0) << m.error;
    EXPECT_EQ(LeerCsv(c / "r.csv").filas.size(), 1u);
    ASSERT_EQ(Ejecutar(c, kDesmarca, {"orig.bmp"}).estado, 0);
    const Res res = LeerRes(c / "res.txt");
    const Bmp mapa(c / "m.bmp"), o(c / "orig.bmp");
    ASSERT_NE(mapa.imagen, nullptr);
    // Detected blue, not detected orange, never detectable grey.
    const int paleta[3][3] = {{0, 114, 178}, {230, 159, 0}, {128, 128, 128}};
    int cuantos[3] = {0, 0, 0};
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 8; ++bx) {
            // Every pixel of a block is (original + colour) / 2 for one colour.
            int color = -1;
            for (int k = 0; k < 3; ++k) {
                bool es = true;
                for (int p = 0; p < 3; ++p) {
                    es = es && std::abs(2 * mapa(p, 8 * bx, 8 * by) - o(p, 8 * bx, 8 * by) - paleta[k][p]) <= 1;
                }
                color = es ? k : color;
            }
            ASSERT_GE(color, 0) << bx << "," << by;
            EXPECT_EQ(color == 2, bx >= 4) << bx << "," << by;
            ++cuantos[color];
            for (int y = 8 * by; y < 8 * by + 8; ++y) {
                for (int x = 8 * bx; x < 8 * bx + 8; ++x) {
                    for (int p = 0; p < 3; ++p) {
                        ASSERT_EQ(mapa(p, x, y), (o(p, x, y) + paleta[color][p]) / 2);
                    }
                }
            }
        }
    }
    EXPECT_EQ(cuantos[0], res.D);
    EXPECT_EQ(cuantos[2], 16);

    // Named .png (any letter case), the same pictures as PNG files.
    const Ejecucion p = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--sin-ataques", "--mapa",
                                               "m.PNG", "--diferencia", "d.png"});
    ASSERT_EQ(p.estado, 0) << p.error;
    const Ejecucion b = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--sin-ataques", "--mapa",
                                               "m.bmp", "--diferencia", "d.bmp"});
    ASSERT_EQ(b.estado, 0) << b.error;
    for (const char* nombre : {"m", "d"}) {
        SCOPED_TRACE(nombre);
        const Bmp comoBmp(c / (std::string(nombre) + ".bmp"));
        std::FILE* f = std::fopen((c / (std::string(nombre) + (nombre[0] == 'm' ? ".PNG" : ".png"))).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        PlanarImage* comoPng = nullptr;
        EXPECT_EQ(read_png(f, &comoPng, nullptr), 0);
        std::fclose(f);
        const ImageOwner png(comoPng);
        ASSERT_NE(comoPng, nullptr);
        ASSERT_EQ(comoPng->plane_count, 3);
        for (int q = 0; q < 3; ++q) {
            EXPECT_EQ(std::memcmp(comoPng->planes[q].samples, comoBmp.imagen->planes[q].samples, 64 * 32 * 4), 0);
        }
    }
}

// The verdict from z and the null: the threshold both ways, a deviation of 0
// from the formula (a certain outcome) and from random marks (which says
// nothing of the spread: never a verdict from it), and the highest z a copy
// could reach.
TEST(Veredicto, DeZYDeLaNula)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        int32_t D, R;
        Nulo nulo;
        double z;
        const char* veredicto;
    };
    const Caso casos[] = {
        {60, 100, {45, 1, false}, 15, "marca presente"},
        {49, 100, {45, 1, false}, 4, "marca presente"},
        {48, 100, {45, 1, false}, 3, "no detectada"},
        {41, 100, {45, 1, false}, -4, "por debajo del azar"},
        {30, 100, {45, 1, true}, -15, "por debajo del azar"},
        {50, 100, {45, 0, false}, inf, "marca presente"},
        {40, 100, {45, 0, false}, -inf, "por debajo del azar"},
        {45, 100, {45, 0, false}, 0, "no detectada"},
        {0, 100, {0, 0, false}, 0, "indetectable"},
        {0, 100, {0, 0, true}, 0, "indetectable"},
        {50, 100, {45, 0, true}, std::nan(""), "no detectada"},
        {40, 100, {45, 0, true}, std::nan(""), "no detectada"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.D) + " of " + std::to_string(caso.R) + ", null " +
                     std::to_string(caso.nulo.media) + " +- " + std::to_string(caso.nulo.desviacion) +
                     (caso.nulo.muestreado ? " sampled" : ""));
        Deteccion d;
        d.D = caso.D;
        d.R = caso.R;
        d.nulo = caso.nulo;
        const Juicio j = Juzgar(d, 4);
        if (std::isnan(caso.z)) {
            EXPECT_TRUE(std::isnan(j.z)) << j.z;
        } else {
            EXPECT_EQ(j.z, caso.z);
        }
        EXPECT_STREQ(TextoVeredicto(j.veredicto), caso.veredicto);
    }
    Deteccion d;
    d.R = 4;
    d.nulo = {45, 25, false};
    EXPECT_EQ(ZMaxima(d), 2.2);
    d.nulo.desviacion = 0;
    EXPECT_EQ(ZMaxima(d), inf);
}

// Outputs that would be written over an input or over each other, whatever
// the name says it (./, .., a symbolic or hard link, a link that does not
// lead anywhere yet): refused before anything is written, with status 2 and a
// line naming both.
TEST(Salidas, UnaSalidaQueEsUnaEntradaUOtraSalidaSeRechaza)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 16, 16, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "3", "orig.bmp"}).estado, 0);
    fs::rename(c / "out.bmp", c / "m2.bmp");
    fs::create_directory(c / "sub");
    fs::create_symlink("mtotal.txt", c / "enlace.txt");
    fs::create_hard_link(c / "orig.bmp", c / "duro.bmp");
    fs::create_symlink("nuevo.bmp", c / "colgado.bmp");
    const std::vector<std::string> entradas = {"orig.bmp", "m2.bmp", "mtotal.txt", "--sin-ataques"};

    struct Caso {
        std::vector<std::string> opciones;
        std::string uno, otro;  // what the line must name
    };
    const Caso casos[] = {
        {{"--csv", "m2.bmp"}, "--csv m2.bmp", "MARCADA m2.bmp"},
        {{"--csv", "./m2.bmp"}, "--csv ./m2.bmp", "MARCADA m2.bmp"},
        {{"--csv", "sub/../mtotal.txt"}, "--csv sub/../mtotal.txt", "MARCA mtotal.txt"},
        {{"--csv", "enlace.txt"}, "--csv enlace.txt", "MARCA mtotal.txt"},
        {{"--diferencia", "duro.bmp"}, "--diferencia duro.bmp", "ORIGINAL orig.bmp"},
        {{"--csv", (c.Ruta() / "orig.bmp").string()}, "--csv " + (c.Ruta() / "orig.bmp").string(), "ORIGINAL"},
        {{"--mapa", "x.bmp", "--diferencia", "x.bmp"}, "--diferencia x.bmp", "--mapa x.bmp"},
        {{"--mapa", "x.png", "--diferencia", "sub/../x.png"}, "--diferencia sub/../x.png", "--mapa x.png"},
        {{"--mapa", "colgado.bmp", "--diferencia", "nuevo.bmp"}, "--diferencia nuevo.bmp", "--mapa colgado.bmp"},
        {{"--csv", "d.bmp", "--diferencia", "./d.bmp"}, "--csv d.bmp", "--diferencia ./d.bmp"},
        {{"--bloques", "m2.bmp"}, "--bloques m2.bmp", "MARCADA m2.bmp"},
        {{"--csv", "b.txt", "--bloques", "./b.txt"}, "--csv b.txt", "--bloques ./b.txt"},
    };
    const auto antes = c.Nombres();
    const std::string marcada = Leer(c / "m2.bmp"), marca = Leer(c / "mtotal.txt"), original = Leer(c / "orig.bmp");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.uno + " / " + caso.otro);
        std::vector<std::string> orden = entradas;
        orden.insert(orden.end(), caso.opciones.begin(), caso.opciones.end());
        const Ejecucion r = Ejecutar(c, kAnaliza, orden);
        EXPECT_EQ(r.estado, 2);
        const std::string linea = Lineas(r.error).at(0);
        EXPECT_EQ(linea.rfind("analiza: ", 0), 0u) << linea;
        EXPECT_NE(linea.find(caso.uno), std::string::npos) << linea;
        EXPECT_NE(linea.find(caso.otro), std::string::npos) << linea;
        EXPECT_NE(r.error.find("Uso: analiza"), std::string::npos);
        EXPECT_EQ(r.salida, "");
        EXPECT_EQ(c.Nombres(), antes);
        EXPECT_EQ(Leer(c / "m2.bmp"), marcada);
        EXPECT_EQ(Leer(c / "mtotal.txt"), marca);
        EXPECT_EQ(Leer(c / "orig.bmp"), original);
    }
    // Other names for other files are no clash.
    const Ejecucion r = Ejecutar(c, kAnaliza, {"orig.bmp", "m2.bmp", "mtotal.txt", "--sin-ataques", "--csv",
                                               "sub/r.csv", "--mapa", "sub/x.bmp", "--diferencia", "x.bmp"});
    EXPECT_EQ(r.estado, 0) << r.error;
}

// --csv - (or /dev/stdout) puts the CSV on standard output, the very table
// --csv F writes, and the summary on standard error.
TEST(Salidas, CsvEnLaSalidaEstandar)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 40, 24, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "4", "orig.bmp"}).estado, 0);
    const std::vector<std::string> orden = {"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "70", "--jp2", "5"};
    std::vector<std::string> aFichero = orden;
    aFichero.insert(aFichero.end(), {"--csv", "r.csv"});
    const Ejecucion f = Ejecutar(c, kAnaliza, aFichero);
    ASSERT_EQ(f.estado, 0) << f.error;
    for (const char* nombre : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(nombre);
        std::vector<std::string> aSalida = orden;
        aSalida.insert(aSalida.end(), {"--csv", nombre});
        const Ejecucion r = Ejecutar(c, kAnaliza, aSalida);
        ASSERT_EQ(r.estado, 0) << r.error;
        EXPECT_EQ(r.salida, Leer(c / "r.csv"));
        EXPECT_EQ(r.error, f.salida);
    }
}

// A failed write of standard output (a full disk) ends with status 1 and its
// cause, and replaces no file asked for.
TEST(Salidas, UnaSalidaEstandarQueFallaSaleConUno)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 16, 16, 3, Textura);
    EscribirMarca(c / "marca.txt", 4);
    Escribir(c / "r.csv", "anterior");
    const auto antes = c.Nombres();
    for (const auto& orden : std::vector<std::vector<std::string>>{
             {"orig.bmp", "orig.bmp", "marca.txt", "--sin-ataques", "--csv", "r.csv"},
             {"orig.bmp", "orig.bmp", "marca.txt", "--sin-ataques", "--csv", "-"},
             {"--help"}}) {
        SCOPED_TRACE(orden.back());
        const Ejecucion r = Ejecutar(c, kAnaliza, orden, {}, "/dev/full");
        EXPECT_EQ(r.estado, 1);
        EXPECT_EQ(Lineas(r.error),
                  (std::vector<std::string>{"analiza: salida estándar: no se puede escribir: " +
                                            std::string(std::strerror(ENOSPC))}));
        EXPECT_EQ(Leer(c / "r.csv"), "anterior");
        EXPECT_EQ(c.Nombres(), antes);
    }
}

// --bloques: per copy and registration, in the CSV's order, the states of its
// blocks count what its row says (d its detectados, d + n + i its bloques, x
// the rest), on a photo cropped, shifted, turned and rescaled, registered and
// not; the pair's line is the map's picture.
TEST(Bloques, CadaCopiaCuentaComoSuFilaYElParComoElMapa)
{
    Carpeta c;
    const std::string foto = Foto("astronaut.bmp");
    if (foto.empty()) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    fs::copy_file(foto, c / "orig.bmp");
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "7", "orig.bmp"}).estado, 0);
    std::vector<std::string> orden = {"orig.bmp", "out.bmp", "mtotal.txt", "--csv", "r.csv", "--mapa", "m.bmp",
                                      "--bloques", "b.txt", "--jpeg", "50", "--jp2", "20"};
    for (const char* f : {"ruido", "desenfoque", "mediana", "enfoque", "brillo", "contraste", "gamma", "filas"}) {
        orden.push_back(std::string("--") + f + "=");
    }
    orden.insert(orden.end(), {"--desplazamiento", "3", "--recorte", "0.75", "--rotacion", "15", "--escala", "0.9",
                               "--volteo", "h"});
    const Ejecucion r = Ejecutar(c, kAnaliza, orden);
    ASSERT_EQ(r.estado, 0) << r.error;

    const std::vector<std::string> lineas = Lineas(Leer(c / "b.txt"));
    ASSERT_GE(lineas.size(), 2u);
    EXPECT_EQ(lineas[0], "bloques_por_fila=64,bloques_por_columna=64,transformada=inversa");
    EXPECT_EQ(lineas[1], "ataque,parametro,registro,alfa,estados");
    const size_t R = 64 * 64;
    // The CSV's rows of the inverse transform, one per line.
    std::vector<std::map<std::string, std::string>> filas;
    for (const auto& f : LeerCsv(c / "r.csv", "").filas) {
        if (f.at("transformada") == "inversa") {
            filas.push_back(f);
        }
    }
    ASSERT_EQ(filas.size(), 2u * 8);  // the pair and seven copies, as they are and registered
    ASSERT_EQ(lineas.size(), 2 + filas.size());
    std::map<std::string, std::map<char, size_t>> cuentas;
    for (size_t i = 0; i < filas.size(); ++i) {
        const auto& f = filas[i];
        const std::string claves = f.at("ataque") + "," + f.at("parametro") + "," + f.at("registro") + "," + f.at("alfa") + ",";
        SCOPED_TRACE(claves);
        const std::string& linea = lineas[2 + i];
        ASSERT_EQ(linea.rfind(claves, 0), 0u) << linea.substr(0, 60);
        const std::string estados = linea.substr(claves.size());
        ASSERT_EQ(estados.size(), R);
        std::map<char, size_t> n;
        for (const char e : estados) {
            ++n[e];
        }
        EXPECT_EQ(n['d'] + n['n'] + n['i'] + n['x'], R) << "only d, n, i and x";
        if (f.at("veredicto") == "no comparable") {
            EXPECT_EQ(n['x'], R);
        } else {
            EXPECT_EQ(std::to_string(n['d']), f.at("detectados"));
            EXPECT_EQ(std::to_string(n['d'] + n['n'] + n['i']), f.at("bloques"));
        }
        cuentas[f.at("ataque") + " " + f.at("registro")] = n;
    }
    // As it is, a copy of the original's size covers every block; registered,
    // a crop, a rotation and a shift leave some out.
    for (const char* a : {"ninguno", "jpeg", "jp2", "desplazamiento", "rotacion", "volteo"}) {
        EXPECT_EQ(cuentas[std::string(a) + " sin_registro"]['x'], 0u) << a;
    }
    EXPECT_EQ(cuentas["recorte sin_registro"]['x'], R);
    EXPECT_EQ(cuentas["escala sin_registro"]['x'], R);
    for (const char* a : {"desplazamiento", "recorte", "rotacion"}) {
        EXPECT_GT(cuentas[std::string(a) + " registrada"]['x'], 0u) << a;
    }
    EXPECT_EQ(cuentas["ninguno registrada"]['x'], 0u);
    // Only a quarter of the crop's 0.75 x 0.75 of the picture falls outside.
    EXPECT_NEAR(static_cast<double>(cuentas["recorte registrada"]['x']) / R, 1 - 0.75 * 0.75, 0.05);

    // The pair's line, block by block, is the colour of the map.
    const Bmp mapa(c / "m.bmp"), o(c / "orig.bmp");
    ASSERT_NE(mapa.imagen, nullptr);
    ASSERT_NE(o.imagen, nullptr);
    const std::string par = lineas[2].substr(std::string("ninguno,,sin_registro,,").size());
    const int paleta[3][3] = {{0, 114, 178}, {230, 159, 0}, {128, 128, 128}};
    const char letras[3] = {'d', 'n', 'i'};
    for (size_t k = 0; k < R; ++k) {
        const int x = static_cast<int>(k % 64) * 8 + 3, y = static_cast<int>(k / 64) * 8 + 3;
        char letra = '?';
        for (int e = 0; e < 3; ++e) {
            bool es = true;
            for (int p = 0; p < 3; ++p) {
                es = es && std::abs(2 * mapa(p, x, y) - o(p, x, y) - paleta[e][p]) <= 1;
            }
            letra = es ? letras[e] : letra;
        }
        ASSERT_EQ(par[k], letra) << "block " << k;
    }
}

}  // namespace
