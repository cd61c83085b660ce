// The detection of analiza against the real desmarca on the same files: the
// pair in every input format, and the attacked copies against those convertir
// makes; and what the verdict says of an own mark and of one never inserted.
#include "Apoyo.h"

#include "bmp.h"
#include "jpeg2000.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// A 45 x 29 picture with texture in every block (45 and 29 are no multiples of 8).
int Textura(int plano, int x, int y) { return (37 * x + 91 * y + 53 * plano + (x * y) % 29 * 5) % 200 + 20; }

// orig.bmp (the photo or the texture) in the folder, and marca's out.bmp and
// mtotal.txt of seed `semilla`; false when the photo is absent.
bool Marcar(const Carpeta& c, const std::string& foto, int semilla = 7)
{
    if (foto == "textura") {
        EscribirImagen(c / "orig.bmp", 45, 29, 3, Textura);
    } else {
        const std::string ruta = Foto(foto);
        if (ruta.empty()) {
            return false;
        }
        fs::copy_file(ruta, c / "orig.bmp", fs::copy_options::overwrite_existing);
    }
    const Ejecucion m = Ejecutar(c, kMarca, {"--semilla", std::to_string(semilla), "orig.bmp"});
    EXPECT_EQ(m.estado, 0) << m.error;
    return true;
}

// desmarca's res.txt for out.bmp against orig.bmp and mtotal.txt.
Res Desmarcar(const Carpeta& c)
{
    const Ejecucion d = Ejecutar(c, kDesmarca, {"orig.bmp"});
    EXPECT_EQ(d.estado, 0) << d.error;
    return LeerRes(c / "res.txt");
}

void Convertir(const Carpeta& c, const std::vector<std::string>& argumentos)
{
    const Ejecucion r = Ejecutar(c, kConvertir, argumentos);
    ASSERT_EQ(r.estado, 0) << r.salida << r.error;
}

void EsperarIgual(const std::map<std::string, std::string>& fila, const Res& res)
{
    EXPECT_EQ(fila.at("detectados"), std::to_string(res.D));
    EXPECT_EQ(fila.at("bloques"), std::to_string(res.R));
    EXPECT_EQ(fila.at("porcentaje"), res.porcentaje);
}

struct CasoPar {
    const char* foto;
    const char* formato;  // the marked image as the workbench stores it
};

void PrintTo(const CasoPar& caso, std::ostream* os) { *os << caso.foto << " as " << caso.formato; }

class DeteccionDelPar : public testing::TestWithParam<CasoPar> {};

TEST_P(DeteccionDelPar, IgualQueDesmarcaEnLosMismosFicheros)
{
    const CasoPar caso = GetParam();
    Carpeta c;
    if (!Marcar(c, caso.foto)) {
        GTEST_SKIP() << "corpus photo " << caso.foto << " absent";
    }
    std::string marcada = "out.bmp";
    if (std::string(caso.formato) != "bmp") {
        // As the workbench does: the marked image stored as JPEG or JPEG 2000,
        // and converted back into the bitmap desmarca reads.
        marcada = std::string("marcada.") + caso.formato;
        Convertir(c, {"-i", "out.bmp", "-o", marcada});
        Convertir(c, {"-i", marcada, "-o", "out.bmp"});
    }
    const Res res = Desmarcar(c);
    ASSERT_GT(res.R, 0);

    const Ejecucion a = Ejecutar(c, kAnaliza, {"orig.bmp", marcada, "mtotal.txt", "--sin-ataques", "--csv", "r.csv"});
    ASSERT_EQ(a.estado, 0) << a.error;
    const Tabla t = LeerCsv(c / "r.csv");
    EsperarIgual(t.Fila("ninguno", "", "inversa"), res);
    const std::string cuenta = std::to_string(res.D) + " de " + std::to_string(res.R);
    EXPECT_NE(a.salida.find(cuenta), std::string::npos) << a.salida;
}

INSTANTIATE_TEST_SUITE_P(Fotos, DeteccionDelPar,
                         testing::Values(CasoPar{"astronaut.bmp", "bmp"}, CasoPar{"astronaut.bmp", "jpg"},
                                         CasoPar{"astronaut.bmp", "jp2"}, CasoPar{"chelsea.bmp", "bmp"},
                                         CasoPar{"textura", "bmp"}, CasoPar{"textura", "j2k"}),
                         [](const testing::TestParamInfo<CasoPar>& i) {
                             std::string nombre = std::string(i.param.foto) + "_" + i.param.formato;
                             std::replace(nombre.begin(), nombre.end(), '.', '_');
                             return nombre;
                         });

// The copy of the marked bitmap `marcada` that the JPEG 2000 coding of the
// converter makes for these budgets (the layers of one coding), written to
// `fichero`: its length.
size_t CopiaJp2(const std::string& marcada, const std::vector<int32_t>& presupuestos, size_t cual,
                const std::string& fichero)
{
    PlanarImage* imagen = nullptr;
    std::FILE* f = std::fopen(marcada.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(read_bmp(f, &imagen), 0);
    std::fclose(f);
    const ImageOwner propia(imagen);
    struct Fuente {
        static void Fila(void* u, int32_t plano, int64_t y, int32_t* fila)
        {
            const auto* i = static_cast<const PlanarImage*>(u);
            std::memcpy(fila, i->planes[plano].samples + y * i->x_end, sizeof(int32_t) * i->x_end);
        }
    };
    std::vector<uint8_t*> salidas(presupuestos.size());
    std::vector<int32_t> largos(presupuestos.size());
    EXPECT_EQ(encode_jpeg2000_layered_from_rows(imagen, Fuente::Fila, imagen, presupuestos.data(),
                                                static_cast<int32_t>(presupuestos.size()), 0, 6, 0, salidas.data(),
                                                largos.data(), nullptr),
              1);
    Escribir(fichero, std::string(reinterpret_cast<char*>(salidas[cual]), static_cast<size_t>(largos[cual])));
    for (uint8_t* s : salidas) {
        std::free(s);
    }
    return static_cast<size_t>(largos[cual]);
}

// Every attacked JPEG copy is the one convertir makes with the same settings,
// and every JPEG 2000 copy the one the converter's coding of layers makes for
// the same budgets: same size in bytes, and desmarca on it, decoded by
// convertir, finds what analiza found.
TEST(DeteccionDeAtaques, CadaCopiaEsLaDeConvertir)
{
    Carpeta c;
    if (!Marcar(c, "coffee.bmp")) {
        GTEST_SKIP() << "corpus photo coffee.bmp absent";
    }
    fs::copy_file(c / "out.bmp", c / "marcada.bmp");
    const Ejecucion a = Ejecutar(c, kAnaliza,
                                 {"orig.bmp", "marcada.bmp", "mtotal.txt", "--jpeg", "50,lossless", "--jp2", "20,7",
                                  "--transformada", "inversa", "--sin-ediciones", "--csv", "r.csv"});
    ASSERT_EQ(a.estado, 0) << a.error;
    const Tabla t = LeerCsv(c / "r.csv");

    struct Ataque {
        const char* ataque;
        const char* parametro;
        std::string fichero;
        std::vector<std::string> opciones;  // of convertir; none for the JPEG 2000 copies
    };
    const Ataque ataques[] = {
        {"jpeg", "50", "a.jpg", {"-q", "50"}},
        {"jpeg_sin_perdidas", "", "a.jpg", {"-q", "lossless"}},
        {"jp2", "20", "a.jp2", {}},
        {"jp2", "7", "a.jp2", {}},
    };
    // coffee is 600 x 400: the JPEG 2000 budget at ratio R is 600 x 400 x 3 / R bytes.
    const std::vector<int32_t> presupuestos = {600 * 400 * 3 / 20, 600 * 400 * 3 / 7};
    for (const Ataque& at : ataques) {
        SCOPED_TRACE(std::string(at.ataque) + " " + at.parametro);
        if (at.opciones.empty()) {
            const size_t cual = std::string(at.parametro) == "20" ? 0 : 1;
            const size_t largo = CopiaJp2(c / "marcada.bmp", presupuestos, cual, c / at.fichero);
            EXPECT_LE(largo, static_cast<size_t>(presupuestos[cual]));
            EXPECT_GE(largo, static_cast<size_t>(presupuestos[cual]) * 98 / 100);
        } else {
            std::vector<std::string> orden{"-i", "marcada.bmp", "-o", at.fichero};
            orden.insert(orden.end(), at.opciones.begin(), at.opciones.end());
            Convertir(c, orden);
        }
        Convertir(c, {"-i", at.fichero, "-o", "out.bmp"});
        const auto& fila = t.Fila(at.ataque, at.parametro, "inversa");
        EXPECT_EQ(fila.at("bytes"), std::to_string(fs::file_size(c / at.fichero)));
        EsperarIgual(fila, Desmarcar(c));
    }
}

// The own mark stands far out of the null; a mark of another seed does not;
// the own mark negated (every value's sign turned) lies as far below it.
TEST(DeteccionDeAtaques, MarcaPropiaYMarcaNuncaInsertada)
{
    Carpeta c;
    if (!Marcar(c, "astronaut.bmp", 8)) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    fs::rename(c / "mtotal.txt", c / "marca8.txt");
    Marcar(c, "astronaut.bmp", 7);
    std::string negada;
    {
        std::istringstream valores(Leer(c / "mtotal.txt"));
        for (double v; valores >> v;) {
            negada += std::to_string(-v) + " ";
        }
    }
    Escribir(c / "negada.txt", negada);
    struct Caso {
        const char* marca;
        double zMin, zMax;
        const char* veredicto;
    };
    for (const Caso& caso : {Caso{"mtotal.txt", 6, 1e9, "marca presente"}, Caso{"marca8.txt", -3, 3, "no detectada"},
                             Caso{"negada.txt", -1e9, -6, "por debajo del azar"}}) {
        SCOPED_TRACE(caso.marca);
        const Ejecucion a =
            Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", caso.marca, "--sin-ataques", "--csv", "r.csv"});
        ASSERT_EQ(a.estado, 0) << a.error;
        const Tabla t = LeerCsv(c / "r.csv");
        for (const char* transformada : {"inversa", "directa"}) {
            const auto& fila = t.Fila("ninguno", "", transformada);
            const double z = std::stod(fila.at("z"));
            EXPECT_GE(z, caso.zMin) << transformada;
            EXPECT_LE(z, caso.zMax) << transformada;
            EXPECT_EQ(fila.at("veredicto"), caso.veredicto) << transformada;
        }
        EXPECT_EQ(a.salida.find("demasiado pequeña"), std::string::npos);
    }
}

// Every JPEG 2000 copy reaches the ratio it names within 2 % (the raw size
// 3 W H over its bytes, razon_real), or is the whole lossless stream, smaller
// than its budget: then it is the marked image exactly, and the summary says
// so. Each row of the summary shows its null mean beside its percentage.
TEST(DeteccionDeAtaques, Jpeg2000ALaRazonQueNombra)
{
    Carpeta c;
    if (!Marcar(c, "astronaut.bmp")) {
        GTEST_SKIP() << "corpus photo astronaut.bmp absent";
    }
    const Ejecucion a = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "50", "--jp2",
                                               "2,5,10,20,50,100,3", "--sin-ediciones", "--csv", "r.csv"});
    ASSERT_EQ(a.estado, 0) << a.error;
    const Tabla t = LeerCsv(c / "r.csv");
    const double bruto = 512.0 * 512 * 3;
    const auto par = t.Fila("ninguno", "", "inversa");
    int enteras = 0;
    for (const char* razon : {"2", "5", "10", "20", "50", "100", "3"}) {
        SCOPED_TRACE(razon);
        const auto fila = t.Fila("jp2", razon, "inversa");
        const double bytes = std::stod(fila.at("bytes")), r = std::stod(razon);
        EXPECT_LE(bytes, std::floor(bruto / r));
        EXPECT_NEAR(std::stod(fila.at("razon_real")), bruto / bytes, 1e-6);
        const std::string etiqueta = "JPEG 2000 razón " + std::string(razon);
        if (bytes >= 0.98 * std::floor(bruto / r)) {
            EXPECT_EQ(a.salida.find("* " + etiqueta + ":"), std::string::npos);
        } else {
            ++enteras;
            for (const char* medida : {"psnr", "ssim_y", "max_dif", "detectados", "porcentaje"}) {
                EXPECT_EQ(fila.at(medida), par.at(medida)) << medida;
            }
            EXPECT_NE(a.salida.find("* " + etiqueta + ": no llega a su razón (" +
                                    std::to_string(static_cast<int64_t>(bruto / r)) +
                                    " bytes); es la copia sin pérdidas entera"),
                      std::string::npos)
                << a.salida;
        }
        // The summary's row: the percentage, then the null mean.
        const size_t inicio = a.salida.find("  " + etiqueta + " ");
        ASSERT_NE(inicio, std::string::npos);
        const std::string linea = a.salida.substr(inicio, a.salida.find('\n', inicio) - inicio);
        const auto dos = [](const std::string& v) {
            char texto[32];
            std::snprintf(texto, sizeof texto, "%.2f %%", std::stod(v));
            return std::string(texto);
        };
        const size_t porcentaje = linea.find(dos(fila.at("porcentaje")));
        ASSERT_NE(porcentaje, std::string::npos) << linea;
        const size_t media = linea.find_first_not_of(' ', porcentaje + dos(fila.at("porcentaje")).size());
        EXPECT_EQ(linea.compare(media, dos(fila.at("nulo_media")).size(), dos(fila.at("nulo_media"))), 0) << linea;
    }
    // astronaut's lossless stream takes a ratio of about 2.2: only ratio 2 is the whole stream.
    EXPECT_EQ(enteras, 1);
}

// A picture of a few blocks cannot give any verdict: even every block
// detected stays below the threshold, and the summary says so.
TEST(DeteccionDeAtaques, ImagenDemasiadoPequenaParaUnVeredicto)
{
    Carpeta c;
    EscribirImagen(c / "orig.bmp", 16, 16, 3, Textura);
    ASSERT_EQ(Ejecutar(c, kMarca, {"--semilla", "7", "orig.bmp"}).estado, 0);
    const Ejecucion a = Ejecutar(c, kAnaliza, {"orig.bmp", "out.bmp", "mtotal.txt", "--jpeg", "90", "--jp2", "", "--sin-ediciones"});
    ASSERT_EQ(a.estado, 0) << a.error;
    EXPECT_NE(a.salida.find("    con 4 bloques, ni detectándolos todos se llega a z = 4.00 (como mucho z = "),
              std::string::npos)
        << a.salida;
    EXPECT_NE(a.salida.find("  JPEG calidad 90, inversa: con 4 bloques"), std::string::npos) << a.salida;
}

}  // namespace
