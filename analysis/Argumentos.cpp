/*
 * Turns the words of analiza's command line into one Argumentos and holds the usage text.
 * LeerArgumentos makes a first pass over the words, storing plain values at once but keeping the
 * attack, edit and strength lists as text. It then checks that the mode (a pair, a set or a merge)
 * has the names and options it needs, and only then expands the lists into a.ataques and a.alfas.
 * The helpers check single values and split lists, and the table of edit families ties each option
 * to its default and its place in the order. A refusal comes back as text in a.error, after which
 * the other fields may be half filled.
 */
#include "Argumentos.h"

#include "Ediciones.h"
#include "file_type.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <iterator>
#include <string_view>

// The defaults and limits quoted here are plain text, not built from the constants below: a change
// to kJpegPorOmision, kJp2PorOmision, kFamilias, kMinAzar or kMaxNulas needs the same change in
// this text.
const char kUsoAnaliza[] =
    "Uso: analiza [opciones] ORIGINAL MARCADA MARCA\n"
    "     analiza --lote ENTRADA --salida CSV [opciones]\n"
    "     analiza --unir PARTE.csv... --salida CSV [--resumen F.csv]\n"
    "\n"
    "Busca en MARCADA la marca del fichero MARCA comparando con ORIGINAL, como\n"
    "desmarca, y la compara con marcas que nunca se insertaron; mide si la marca\n"
    "se ve y si resiste la compresión. ORIGINAL y MARCADA: .bmp, .jpg, .jp2 o .j2k\n"
    "de 24 bits y del mismo tamaño.\n"
    "\n"
    "Opciones:\n"
    "  --transformada inversa|directa|ambas\n"
    "                      transformada de la detección (por omisión ambas): inversa\n"
    "                      CT x I x C, la de desmarca; directa C x I x CT\n"
    "  --umbral-z Z        z a partir de la cual hay \"marca presente\" (4),\n"
    "                      y \"por debajo del azar\" hasta -Z\n"
    "  --azar N            la hipótesis nula con N marcas al azar (semillas fijas,\n"
    "                      30 <= N <= 100000) en vez de su fórmula\n"
    "  --jpeg LISTA        calidades JPEG separadas por comas; LOSSLESS es JPEG casi\n"
    "                      sin pérdidas (pierde el bit más bajo de cada muestra)\n"
    "                      (90,80,70,60,50,40,30,20,10)\n"
    "  --jp2 LISTA         razones de compresión JPEG 2000 (2,5,10,20,50,100): cada\n"
    "                      copia ocupa el tamaño en bruto (3 x ancho x alto) / razón,\n"
    "                      a un 2 %, salvo si entera, sin pérdidas, ocupa menos\n"
    "  --sin-ataques       solo la pareja ORIGINAL y MARCADA: ni compresiones ni\n"
    "                      ediciones\n"
    "\n"
    "Ediciones (cada una una lista separada por comas; vacía, ninguna):\n"
    "  --ruido LISTA       ruido gaussiano, desviación en niveles de gris (2,5,10)\n"
    "  --desenfoque LISTA  desenfoque gaussiano, sigma en píxeles (0.5,1,2)\n"
    "  --mediana LISTA     filtro de mediana, lado impar de la ventana (3,5)\n"
    "  --enfoque LISTA     máscara de enfoque I + A (I - desenfoque de sigma 1),\n"
    "                      cantidad A (0.5,1)\n"
    "  --brillo LISTA      suma a cada muestra (-20,20)\n"
    "  --contraste LISTA   factor alrededor del gris medio 128 (0.8,1.2)\n"
    "  --gamma LISTA       255 (I / 255)^(1 / G), más clara por encima de 1 (0.8,1.25)\n"
    "  --desplazamiento LISTA\n"
    "                      píxeles a la derecha y abajo, el borde repetido (1,3,8)\n"
    "  --recorte LISTA     fracción de cada lado que se conserva, desde un punto que\n"
    "                      no es múltiplo de 8 (0.9,0.75,0.5)\n"
    "  --escala LISTA      factor de tamaño; la copia tiene el tamaño nuevo\n"
    "                      (0.5,0.75,0.9,1.1,1.5)\n"
    "  --rotacion LISTA    grados en sentido antihorario alrededor del centro, el\n"
    "                      mismo tamaño, esquinas por reflexión (0.5,1,2,5,15,45)\n"
    "  --volteo LISTA      espejo: h de izquierda a derecha, v de arriba abajo (h)\n"
    "  --filas LISTA       quita N filas y N columnas repartidas (1,5,17)\n"
    "  --sin-ediciones     ninguna edición\n"
    "\n"
    "Cada copia se mide sin registro (como desmarca; una copia de otro tamaño \"no\n"
    "comparable\") y registrada: devuelta a la rejilla de ORIGINAL (desplazamiento\n"
    "por correlación de fase, ajuste afín por correlación, espejo probado) y medida\n"
    "en los bloques que cubre enteros.\n"
    "\n"
    "  --alfa LISTA        marca ORIGINAL en memoria con MARCA a cada fuerza\n"
    "                      (0 < A <= 1) y mide cada copia marcada; por omisión, una\n"
    "                      fuerza: MARCADA tal como está (con --alfa no se lee)\n"
    "  --csv F             una fila por copia, registro y transformada en el fichero\n"
    "                      F; con F = -, en la salida estándar, y el resumen en la de\n"
    "                      error. Tras veredicto, las columnas registro (sin_registro\n"
    "                      o registrada), alfa (la fuerza de --alfa), razon_real\n"
    "                      (3 x ancho x alto / bytes) y transformacion (la hallada\n"
    "                      al registrar: dx=3.0 dy=0.0 escala=1.000 angulo=0.00\n"
    "                      espejo=0)\n"
    "  --diferencia F      MARCADA - ORIGINAL ampliada, gris medio para 0 (F.bmp o\n"
    "                      F.png)\n"
    "  --mapa F            los bloques detectados sobre ORIGINAL atenuada (F.bmp o\n"
    "                      F.png)\n"
    "  --bloques F         el estado de cada bloque de cada copia en el fichero de\n"
    "                      texto F (transformada inversa, como --mapa): una línea\n"
    "                      por copia y registro, en el orden de --csv, con ataque,\n"
    "                      parametro, registro, alfa y un carácter por bloque, fila\n"
    "                      a fila: d detectado, n no detectado, i nunca detectable,\n"
    "                      x no cubierto por la copia\n"
    "  --progreso          \"progreso K/N\" en la salida de error al acabar cada una de\n"
    "                      las N copias (la pareja y cada ataque y edición, por\n"
    "                      cada fuerza)\n"
    "  --help              esta ayuda\n"
    "\n"
    "Un lote de imágenes (--lote ENTRADA: una carpeta, o un fichero con una ruta\n"
    "por línea): cada imagen se marca en memoria con su propia marca (semilla del\n"
    "nombre) a cada fuerza de --alfa (0.1), y en cada copia se detectan su marca y\n"
    "--nulas K marcas que nunca se insertaron (10); una fila por imagen, marca,\n"
    "copia, registro y transformada en --salida, imagen a imagen; al final las tasas\n"
    "de detección y de falsa alarma, el AUC y la detección al 1 %.\n"
    "  --salida F          la tabla del lote\n"
    "  --resumen F         el resumen también como CSV\n"
    "  --semilla-base N    cambia las marcas propias (0)\n"
    "  --nulas K           marcas nunca insertadas por imagen, 1..1000 (10)\n"
    "  --continuar         sigue una tabla a medias: salta las imágenes completas\n"
    "  --parte K/N         solo las imágenes K, K + N, K + 2N, ...\n"
    "  --unir              une las tablas de todas las partes en una, igual a la de\n"
    "                      una sola ejecución\n"
    "\n"
    "Veredictos: \"marca presente\", \"no detectada\" (el porcentaje cae donde caen\n"
    "las marcas que nunca se insertaron), \"por debajo del azar\" (una marca invertida\n"
    "o la de otra imagen) e \"indetectable\" (ningún bloque puede llevar marca).\n"
    "\n"
    "Salida: 0 hecho; 1 fallo (una línea en la salida de error) o, en un lote, una\n"
    "imagen que se dejó fuera; 2 orden mal escrita, una salida que es también una\n"
    "entrada u otra salida, o --unir con partes que faltan, sobran o no casan.\n";

namespace {

// Both default lists go through the same parsers as lists given by the user, so they must follow
// the same syntax.
constexpr char kJpegPorOmision[] = "90,80,70,60,50,40,30,20,10";
constexpr char kJp2PorOmision[] = "2,5,10,20,50,100";
// The edits, their option's name and default list, in the order of the table.
struct Familia {
    // Gives the option's name as well, through NombreAtaque, so the table holds no second spelling
    // of it.
    TipoAtaque tipo;
    const char* porOmision;
};
// The position in this table is also the index into `ediciones` in LeerArgumentos, and the order
// here is the order in which the edits enter a.ataques, whatever the order of the options on the
// command line.
constexpr Familia kFamilias[] = {
    {TipoAtaque::Ruido, "2,5,10"},         {TipoAtaque::Desenfoque, "0.5,1,2"},
    {TipoAtaque::Mediana, "3,5"},          {TipoAtaque::Enfoque, "0.5,1"},
    {TipoAtaque::Brillo, "-20,20"},        {TipoAtaque::Contraste, "0.8,1.2"},
    {TipoAtaque::Gamma, "0.8,1.25"},       {TipoAtaque::Desplazamiento, "1,3,8"},
    {TipoAtaque::Recorte, "0.9,0.75,0.5"}, {TipoAtaque::Escala, "0.5,0.75,0.9,1.1,1.5"},
    {TipoAtaque::Rotacion, "0.5,1,2,5,15,45"}, {TipoAtaque::Volteo, "h"},
    {TipoAtaque::Filas, "1,5,17"},
};
constexpr int kMinAzar = 30;  // fewer marks give no deviation worth a verdict
constexpr int kMaxAzar = 100000;
constexpr int kMaxNulas = 1000;   // marks never inserted per picture in a set
constexpr int kMaxPartes = 1000;  // --unir holds every part open

// Decimal digits only: a sign, a blank, a point or an empty text gives nullopt. The limit of 9
// characters keeps the result at 999999999 or less, which fits a 32-bit long, so strtol cannot
// overflow. Leading zeros count towards the 9 but do no harm: "007" is 7.
std::optional<long> Entero(const std::string& texto)
{
    if (texto.empty() || texto.size() > 9 || texto.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::strtol(texto.c_str(), nullptr, 10);
}

// The whole text must be one finite number. What strtod reads is accepted, so "1e-1" and ".5" are
// good and a sign is allowed; callers check the range themselves.
std::optional<double> Real(const std::string& texto)
{
    // strtod skips leading white space and would accept " 5", so blanks are refused before it
    // runs.
    if (texto.empty() || texto.find_first_of(" \t\n") != std::string::npos) {
        return std::nullopt;
    }
    char* fin = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    const double v = std::strtod(texto.c_str(), &fin);
    // Three separate failures: text left over ("3x" stops at the x, and "abc" converts nothing, so
    // `fin` stays at the a), a value out of range, and the words "inf" and "nan", which strtod
    // reads as numbers.
    if (*fin != '\0' || errno != 0 || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Folds only the ASCII letters A to Z, by hand, so the result does not depend on the locale.
bool IgualSinCaso(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (baja(a[i]) != baja(b[i])) {
            return false;
        }
    }
    return true;
}

// Splits at commas and trims spaces around each element. An empty list has no elements, which is
// how an option such as --ruido= asks for none; but an empty element is kept, so "5," gives "5"
// and "", and the parser of the element can refuse it.
std::vector<std::string> Partes(const std::string& lista)
{
    std::vector<std::string> partes;
    if (lista.empty()) {
        return partes;
    }
    size_t desde = 0;
    for (;;) {
        const size_t coma = lista.find(',', desde);
        std::string parte = lista.substr(desde, coma == std::string::npos ? std::string::npos : coma - desde);
        // For an element made only of spaces, find_first_not_of gives npos and the whole text is
        // erased. In the next line npos + 1 wraps to 0, so erase(0) on the empty text is still
        // valid.
        parte.erase(0, parte.find_first_not_of(' '));
        parte.erase(parte.find_last_not_of(' ') + 1);
        partes.push_back(parte);
        if (coma == std::string::npos) {
            return partes;
        }
        desde = coma + 1;
    }
}

// The JPEG attacks of a --jpeg list, or an error.
bool AtaquesJpeg(const std::string& lista, std::vector<Ataque>* ataques, std::string* error)
{
    // Elements are appended as they are read, so after an error the vector still holds those
    // before the bad one; LeerArgumentos clears it.
    for (const std::string& p : Partes(lista)) {
        Ataque a;
        a.texto = p;
        if (IgualSinCaso(p, "lossless")) {
            a.tipo = TipoAtaque::JpegSinPerdidas;
            // The lossless kind has no quality, so its parameter text is left empty instead of
            // keeping the word as typed.
            a.texto.clear();
        } else if (const auto q = Entero(p); q && *q >= 1 && *q <= 100) {
            a.tipo = TipoAtaque::Jpeg;
            a.calidad = static_cast<int>(*q);
            // Written again from the number, so "090" and "90" give the same text.
            a.texto = std::to_string(*q);
        } else {
            *error = "calidad JPEG no válida: \"" + p + "\" (se espera un entero de 1 a 100 o LOSSLESS)";
            return false;
        }
        ataques->push_back(a);
    }
    return true;
}

// Any finite ratio above 0 is accepted, fractions included. Unlike a JPEG quality, the text stays
// as typed: "2.50" gives razon 2.5 with texto "2.50".
bool AtaquesJp2(const std::string& lista, std::vector<Ataque>* ataques, std::string* error)
{
    for (const std::string& p : Partes(lista)) {
        const auto r = Real(p);
        if (!r || *r <= 0) {
            *error = "razón de compresión JPEG 2000 no válida: \"" + p + "\" (se espera un número mayor que 0)";
            return false;
        }
        Ataque a;
        a.tipo = TipoAtaque::Jp2;
        a.razon = *r;
        a.texto = p;
        ataques->push_back(a);
    }
    return true;
}

// Decides whether an option consumes the next word. A new option with a value must be listed here
// and also get its own branch in LeerArgumentos: without the first it is refused as unknown, and
// without the second it falls into the last branch, which stores file names, and ends up in
// a.mapa.
bool ConValor(std::string_view nombre)
{
    for (const char* o : {"transformada", "umbral-z", "azar", "jpeg", "jp2", "csv", "diferencia", "mapa", "bloques", "alfa",
                          "lote",
                          "salida", "resumen", "semilla-base", "nulas", "parte"}) {
        if (nombre == o) {
            return true;
        }
    }
    for (const Familia& f : kFamilias) {
        if (nombre == NombreAtaque(f.tipo)) {
            return true;
        }
    }
    return false;
}

// The family whose option is --nombre, or -1.
int IndiceFamilia(std::string_view nombre)
{
    for (size_t i = 0; i < std::size(kFamilias); ++i) {
        if (nombre == NombreAtaque(kFamilias[i].tipo)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each strength is kept with its text as typed. Unlike the attack lists, an empty list is an error
// here, because giving --alfa asks for at least one marking.
bool Alfas(const std::string& lista, std::vector<std::pair<double, std::string>>* alfas, std::string* error)
{
    for (const std::string& p : Partes(lista)) {
        const auto a = Real(p);
        if (!a || !(*a > 0 && *a <= 1)) {
            *error = "--alfa: se espera una fuerza mayor que 0 y no mayor que 1, no \"" + p + "\"";
            return false;
        }
        alfas->emplace_back(*a, p);
    }
    if (alfas->empty()) {
        *error = "--alfa: falta al menos una fuerza";
        return false;
    }
    return true;
}

}  // namespace

// Stops at the first problem and returns with a.error set. Values checked inside the loop are
// therefore reported in command line order, before anything about missing names or bad lists.
Argumentos LeerArgumentos(int argc, char** argv)
{
    Argumentos a;
    // Lists stay as text until the loop is over, so that a repeated option replaces the whole
    // earlier list instead of adding to it. Only the last one is checked: --jpeg 500 --jpeg 90 is
    // accepted and gives quality 90 alone.
    std::string jpeg = kJpegPorOmision, jp2 = kJp2PorOmision;
    std::vector<std::string> ediciones;
    for (const Familia& f : kFamilias) {
        ediciones.emplace_back(f.porOmision);
    }
    // Tells an option not given (the marked file is used as it is) from one given with an empty
    // list, which Alfas refuses.
    std::optional<std::string> alfa;
    bool sinAtaques = false, sinEdiciones = false;
    std::vector<std::string> nombres;
    std::set<std::string> vistas;  // the options given
    bool opciones = true;
    for (int i = 1; i < argc; ++i) {
        const std::string palabra = argv[i];
        // A word is an option only with "--" and at least one more character. "-" and "-x" are
        // therefore names, and after a bare "--" every word is a name, even a second "--".
        if (!opciones || palabra.size() < 3 || palabra.compare(0, 2, "--") != 0) {
            if (opciones && palabra == "--") {
                opciones = false;
                continue;
            }
            nombres.push_back(palabra);
            continue;
        }
        // Cuts at the first "=", so a value may contain others: --csv=a=b is option csv with value
        // "a=b". For --csv=F, `igual` is 5 and the name takes 5 - 2 = 3 characters from position
        // 2.
        const size_t igual = palabra.find('=');
        const std::string nombre = palabra.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
        vistas.insert(nombre);
        std::optional<std::string> valor;
        if (igual != std::string::npos) {
            valor = palabra.substr(igual + 1);
        }
        if (!ConValor(nombre)) {
            // Tests whether there was an "=", not whether text followed it: --progreso= is refused
            // too.
            if (valor) {
                a.error = "la opción --" + nombre + " no lleva valor";
                return a;
            }
            if (nombre == "sin-ataques") {
                sinAtaques = true;
            } else if (nombre == "sin-ediciones") {
                sinEdiciones = true;
            } else if (nombre == "progreso") {
                a.progreso = true;
            } else if (nombre == "help") {
                a.ayuda = true;
            } else if (nombre == "continuar") {
                a.continuar = true;
            } else if (nombre == "unir") {
                a.unir = true;
            } else {
                a.error = "opción desconocida: " + palabra;
                return a;
            }
            continue;
        }
        if (!valor) {
            if (i + 1 >= argc) {
                a.error = "falta el valor de --" + nombre;
                return a;
            }
            // The next word is taken whatever it begins with, which lets --brillo -20,20 work. It
            // also means that --csv --progreso names a file "--progreso". Advancing i keeps the
            // value from being read again as a name or an option.
            valor = argv[++i];
        }
        const std::string& v = *valor;
        if (nombre == "transformada") {
            if (v != "inversa" && v != "directa" && v != "ambas") {
                a.error = "--transformada: se espera inversa, directa o ambas, no \"" + v + "\"";
                return a;
            }
            // "ambas" passes both tests and each of the other two words passes one. As other words
            // were refused above, at least one transform stays on.
            a.inversa = v != "directa";
            a.directa = v != "inversa";
        } else if (nombre == "umbral-z") {
            const auto z = Real(v);
            if (!z || *z <= 0) {
                a.error = "--umbral-z: se espera un número mayor que 0, no \"" + v + "\"";
                return a;
            }
            a.umbralZ = *z;
        } else if (nombre == "azar") {
            const auto n = Entero(v);
            if (!n || *n < kMinAzar || *n > kMaxAzar) {
                a.error = "--azar: se espera un entero de " + std::to_string(kMinAzar) + " a " +
                          std::to_string(kMaxAzar) + " (con menos marcas su desviación no vale para un veredicto), no \"" +
                          v + "\"";
                return a;
            }
            a.azar = static_cast<int>(*n);
        } else if (nombre == "jpeg") {
            jpeg = v;
        } else if (nombre == "jp2") {
            jp2 = v;
        } else if (nombre == "alfa") {
            alfa = v;
        } else if (nombre == "lote" || nombre == "salida" || nombre == "resumen") {
            // An empty name must be refused because "" in these fields means that the option was
            // not given.
            if (v.empty()) {
                a.error = "--" + nombre + ": falta el nombre";
                return a;
            }
            (nombre == "lote" ? a.lote : nombre == "salida" ? a.salida : a.resumen) = v;
        } else if (nombre == "semilla-base") {
            const auto n = Entero(v);
            if (!n) {
                a.error = "--semilla-base: se espera un entero de 0 a 999999999, no \"" + v + "\"";
                return a;
            }
            // Entero's 9-digit limit keeps the number within uint32_t, so the cast loses nothing.
            a.semillaBase = static_cast<uint32_t>(*n);
        } else if (nombre == "nulas") {
            const auto n = Entero(v);
            if (!n || *n < 1 || *n > kMaxNulas) {
                a.error = "--nulas: se espera un entero de 1 a " + std::to_string(kMaxNulas) + ", no \"" + v + "\"";
                return a;
            }
            a.nulas = static_cast<int>(*n);
        } else if (nombre == "parte") {
            // "2/5" gives k = 2 and n = 5. Without a slash substr takes the whole text and n is
            // empty, so it is refused; "1/2/3" fails as well, because "2/3" is not all digits. The
            // bound on n also bounds k, as k may not exceed n.
            const size_t barra = v.find('/');
            const auto k = Entero(v.substr(0, barra));
            const auto n = barra == std::string::npos ? std::nullopt : Entero(v.substr(barra + 1));
            if (!k || !n || *k < 1 || *k > *n || *n > kMaxPartes) {
                a.error = "--parte: se espera K/N con 1 <= K <= N <= " + std::to_string(kMaxPartes) + ", no \"" + v +
                          "\"";
                return a;
            }
            a.enPartes = true;
            a.parte = static_cast<int>(*k);
            a.dePartes = static_cast<int>(*n);
        } else if (const int f = IndiceFamilia(nombre); f >= 0) {
            // Replaces the family's default list; its elements are read after the loop.
            ediciones[static_cast<size_t>(f)] = v;
        } else {
            // What remains of the names in ConValor: csv, diferencia, mapa and bloques, all of
            // them output files.
            if (v.empty()) {
                a.error = "--" + nombre + ": falta el nombre del fichero";
                return a;
            }
            // The pictures' format is told by the file name, so a name of another type is refused
            // here, before any work is done.
            if (nombre != "csv" && nombre != "bloques") {
                const FileType tipo = file_type_of(v.c_str());
                if (tipo != FileType::bmp && tipo != FileType::png) {
                    a.error = "--" + nombre + ": \"" + v + "\" no acaba en .bmp ni en .png";
                    return a;
                }
            }
            // Standard output, by its name or as a device the CSV could not be renamed over.
            const bool salidaEstandar = nombre == "csv" && (v == "-" || v == "/dev/stdout");
            (nombre == "csv"          ? a.csv
             : nombre == "diferencia" ? a.diferencia
             : nombre == "bloques"    ? a.bloques
                                      : a.mapa) = salidaEstandar ? "-" : v;
        }
    }
    // Help needs no names, so it returns before they are counted. An option refused in the loop
    // still returns earlier, with a.error set.
    if (a.ayuda) {
        return a;
    }
    if (a.unir || !a.lote.empty()) {
        if (a.unir && !a.lote.empty()) {
            a.error = "--lote y --unir no van juntas";
            return a;
        }
        if (a.salida.empty()) {
            a.error = std::string(a.unir ? "--unir" : "--lote") + " necesita --salida CSV";
            return a;
        }
        if (!a.csv.empty() || !a.diferencia.empty() || !a.mapa.empty() || !a.bloques.empty()) {
            a.error = std::string(a.unir ? "--unir" : "--lote") +
                      " no escribe --csv, --diferencia, --mapa ni --bloques: la tabla va a --salida";
            return a;
        }
        // A merge takes the names as its parts, in the order given, and returns before the lists
        // are read: a.ataques and a.alfas stay empty, and a wrong --jpeg or --alfa list goes
        // unreported.
        if (a.unir) {
            if (nombres.empty()) {
                a.error = "--unir: faltan las partes (PARTE.csv...)";
                return a;
            }
            a.partes = nombres;
            return a;
        }
        if (!nombres.empty()) {
            a.error = "--lote no lleva más nombres que ENTRADA (sobra \"" + nombres.front() + "\")";
            return a;
        }
        if (!alfa) {
            // Set as text so that it passes through Alfas like a given list and yields the pair
            // 0.1 and "0.1".
            alfa = "0.1";  // a set is always marked in memory
        }
    } else {
        // Asks which options were typed, not what the fields hold: nulas is 10 and parte is 1 by
        // default, so their values cannot show whether the user gave them.
        for (const char* o : {"salida", "resumen", "parte", "continuar", "semilla-base", "nulas"}) {
            if (vistas.count(o) != 0) {
                a.error = std::string("--") + o + " solo vale con --lote o --unir";
                return a;
            }
        }
        // Counted only now because names may stand anywhere among the options. MARCADA is required
        // even with --alfa.
        if (nombres.size() != 3) {
            a.error = "se esperan tres nombres: ORIGINAL MARCADA MARCA (hay " + std::to_string(nombres.size()) + ")";
            return a;
        }
        a.original = nombres[0];
        a.marcada = nombres[1];
        a.marca = nombres[2];
    }
    // JPEG first, then JPEG 2000, as the order of a.ataques requires. The || stops at the first
    // bad list, so its message is not overwritten, and the clear drops the attacks read before the
    // error.
    if (!AtaquesJpeg(jpeg, &a.ataques, &a.error) || !AtaquesJp2(jp2, &a.ataques, &a.error)) {
        a.ataques.clear();
        return a;
    }
    // The edits follow in table order. With nothing changed on the command line the lists hold 9
    // JPEG, 6 JPEG 2000 and 37 edit elements, 52 in all.
    for (size_t f = 0; f < std::size(kFamilias); ++f) {
        for (const std::string& p : Partes(ediciones[f])) {
            Ataque e;
            a.error = LeerEdicion(kFamilias[f].tipo, p, &e);
            if (!a.error.empty()) {
                a.ataques.clear();
                return a;
            }
            // Tested after the element has been read, so a badly written edit list is refused even
            // with --sin-ediciones.
            if (!sinEdiciones) {
                a.ataques.push_back(e);
            }
        }
    }
    if (alfa && !Alfas(*alfa, &a.alfas, &a.error)) {
        return a;
    }
    // Done last for the same reason: the lists are checked even when none of their attacks will
    // run. It empties the edits as well as the compressions, but leaves a.alfas alone.
    if (sinAtaques) {
        a.ataques.clear();
    }
    return a;
}
