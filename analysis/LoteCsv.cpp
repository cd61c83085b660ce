/*
 * Writes the fixed text lines of a set's CSV and reads such a file back one picture at a time. The
 * builders give lines without their line end, and LectorLote compares against those same texts, so
 * a change to a prefix or a column changes what it accepts. Abrir must succeed before Siguiente is
 * called; it checks the leading lines and keeps the picture count that later blocks must match.
 * Both draw their text through Linea, which can hand back one line held over from a damaged block.
 * The end offset moves forward only after the header or a whole block.
 */
#include "LoteCsv.h"

#include "Informe.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kInicioOpciones[] = "# analiza --lote: ";
constexpr char kInicioParte[] = "# parte ";
constexpr char kInicioImagen[] = "# imagen ";

bool Empieza(const std::string& texto, const char* inicio) { return texto.rfind(inicio, 0) == 0; }

// A number of plain digits, or false.
bool Natural(const std::string& texto, size_t* valor)
{
    // Twelve digits at most keep the value below 2^40, so the conversion cannot overflow 64 bits;
    // signs, spaces and empty text are refused.
    if (texto.empty() || texto.size() > 12 || texto.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *valor = std::strtoull(texto.c_str(), nullptr, 10);
    return true;
}

// "I/M" into I and M.
bool Fraccion(const std::string& texto, size_t* i, size_t* m)
{
    // Splits at the first slash: "3/10" gives 3 and 10, while "3/10/2" fails because "10/2" is not
    // plain digits. On failure the first output may already have been written.
    const size_t barra = texto.find('/');
    return barra != std::string::npos && Natural(texto.substr(0, barra), i) && Natural(texto.substr(barra + 1), m);
}

}  // namespace

std::string LineaOpciones(const Argumentos& a, size_t total, uint64_t lista)
{
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(lista));
    char umbral[64];
    // to_chars gives the shortest text that reads back as the same double, whatever the locale. It
    // writes no terminating null, so the end pointer is needed when the string is built.
    const auto fin = std::to_chars(umbral, umbral + sizeof umbral, a.umbralZ).ptr;
    std::string alfas, ataques;
    for (const auto& [valor, texto] : a.alfas) {
        alfas += (alfas.empty() ? "" : ",") + texto;
    }
    for (const Ataque& at : a.ataques) {
        ataques += std::string(ataques.empty() ? "" : ";") + NombreAtaque(at.tipo) + (at.texto.empty() ? "" : ":") +
                   at.texto;
    }
    // Each key follows a space, the first one thanks to the space that ends the prefix;
    // ValorOpcion relies on this to find it.
    return kInicioOpciones + std::string("imagenes=") + std::to_string(total) + " lista=" + hash +
           " semilla-base=" + std::to_string(a.semillaBase) + " nulas=" + std::to_string(a.nulas) + " alfa=" + alfas +
           " transformada=" + (a.inversa && a.directa ? "ambas" : a.inversa ? "inversa" : "directa") +
           " umbral-z=" + std::string(umbral, fin) + " azar=" + std::to_string(a.azar) + " ataques=" + ataques;
}

std::string LineaParte(int parte, int dePartes)
{
    return kInicioParte + std::to_string(parte) + "/" + std::to_string(dePartes);
}

std::string CabeceraLote()
{
    // With no results the CSV text is just the header, and its final character, the line end, is
    // dropped because Linea also returns lines without one.
    std::string cabecera = TextoCsv({}, Contexto{});
    cabecera.pop_back();
    return "imagen,marca," + cabecera;
}

uint64_t HashLista(const std::vector<std::string>& nombres)
{
    uint64_t h = 14695981039346656037ull;
    for (const std::string& n : nombres) {
        // The line end added to each name keeps the boundaries in the hash: "ab", "c" and "a",
        // "bc" would otherwise feed it the same bytes.
        for (const char ch : n + "\n") {
            h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        }
    }
    return h;
}

// Undone by CamposCsv: a"b is written as "a""b" and reads back as a"b.
std::string CampoCsv(const std::string& texto)
{
    if (texto.find_first_of(",\"\r\n") == std::string::npos) {
        return texto;
    }
    std::string t = "\"";
    for (const char ch : texto) {
        t += ch == '"' ? "\"\"" : std::string(1, ch);
    }
    return t + "\"";
}

// Commas split only outside quotes, so a,"b""c,d" gives the two fields a and b"c,d. There is
// always at least one field: an empty line yields one empty string, and a trailing comma adds an
// empty last field.
std::vector<std::string> CamposCsv(const std::string& linea)
{
    std::vector<std::string> campos(1);
    bool entreComillas = false;
    for (size_t i = 0; i < linea.size(); ++i) {
        const char ch = linea[i];
        if (entreComillas) {
            if (ch == '"' && i + 1 < linea.size() && linea[i + 1] == '"') {
                campos.back() += '"';
                ++i;
            } else if (ch == '"') {
                entreComillas = false;
            } else {
                campos.back() += ch;
            }
        } else if (ch == '"') {
            entreComillas = true;
        } else if (ch == ',') {
            campos.emplace_back();
        } else {
            campos.back() += ch;
        }
    }
    return campos;
}

std::string ValorOpcion(const std::string& opciones, const std::string& clave)
{
    // The space before and the equals sign after stop a key from matching the tail of a longer
    // one. The value runs to the next space or the end of the line.
    const std::string buscada = " " + clave + "=";
    const size_t p = opciones.find(buscada);
    if (p == std::string::npos) {
        return "";
    }
    const size_t desde = p + buscada.size();
    const size_t hasta = opciones.find(' ', desde);
    return opciones.substr(desde, hasta == std::string::npos ? std::string::npos : hasta - desde);
}

LectorLote::~LectorLote()
{
    if (f_ != nullptr) {
        std::fclose(f_);
    }
    // getline allocates and grows this buffer with malloc, so it has to be released with free; a
    // null pointer is fine when nothing was read.
    std::free(buffer_);
}

bool LectorLote::Linea(std::string* linea, bool* cortada)
{
    *cortada = false;
    // A held line goes out before the file is read again. It was already checked for its line end
    // when first read.
    if (hayPendiente_) {
        hayPendiente_ = false;
        *linea = std::move(pendiente_);
        return true;
    }
    const ssize_t n = getline(&buffer_, &capacidad_, f_);
    if (n <= 0) {
        return false;
    }
    // Text without a final line end may be half a row, so it is reported as cut and never returned
    // as a line.
    if (buffer_[n - 1] != '\n') {
        *cortada = true;
        return false;
    }
    linea->assign(buffer_, static_cast<size_t>(n - 1));
    return true;
}

bool LectorLote::Abrir(const std::string& ruta)
{
    ruta_ = ruta;
    f_ = std::fopen(ruta.c_str(), "rb");
    if (f_ == nullptr) {
        error_ = ruta + ": no se puede leer: " + std::strerror(errno);
        return false;
    }
    std::string linea;
    bool cortada = false;
    if (!Linea(&linea, &cortada) || !Empieza(linea, kInicioOpciones) ||
        !Natural(ValorOpcion(linea, "imagenes"), &total_)) {
        error_ = ruta + ": no es la tabla de un lote de analiza --lote (su primera línea no es \"" +
                 std::string(kInicioOpciones) + "...\")";
        return false;
    }
    // Kept whole, since two tables are compared by this exact line.
    opciones_ = linea;
    if (!Linea(&linea, &cortada)) {
        error_ = ruta + ": tabla cortada antes de su cabecera";
        return false;
    }
    // The part line is optional: without it parte_ stays 0 and the line already read is tested as
    // the header.
    if (Empieza(linea, kInicioParte)) {
        size_t p = 0, n = 0;
        if (!Fraccion(linea.substr(std::strlen(kInicioParte)), &p, &n) || p < 1 || p > n) {
            error_ = ruta + ": línea de parte no válida: " + linea;
            return false;
        }
        parte_ = static_cast<int>(p);
        dePartes_ = static_cast<int>(n);
        if (!Linea(&linea, &cortada)) {
            error_ = ruta + ": tabla cortada antes de su cabecera";
            return false;
        }
    }
    // The whole header must match, so a table with other columns or another column order is
    // refused.
    if (linea != CabeceraLote()) {
        error_ = ruta + ": la cabecera no es la de un lote";
        return false;
    }
    // With no blocks yet, the complete content ends just after the header.
    finCompleto_ = ftello(f_);
    return true;
}

LectorLote::Resultado LectorLote::Siguiente(Bloque* bloque)
{
    std::string linea;
    bool cortada = false;
    if (!Linea(&linea, &cortada)) {
        if (cortada) {
            error_ = ruta_ + ": la última línea está cortada";
            return Resultado::Incompleto;
        }
        return Resultado::Fin;
    }
    const auto danado = [&](const std::string& que) {
        error_ = ruta_ + ": " + que;
        return Resultado::Incompleto;
    };
    // The first ": " ends the place: in "# imagen 3/10: 12 filas" the text between prefix and
    // colon is "3/10" and the remainder is "12 filas". A cause may therefore hold further colons.
    const size_t dosPuntos = linea.find(": ");
    size_t indice = 0, total = 0;
    if (!Empieza(linea, kInicioImagen) || dosPuntos == std::string::npos ||
        !Fraccion(linea.substr(std::strlen(kInicioImagen), dosPuntos - std::strlen(kInicioImagen)), &indice, &total) ||
        total != total_ || indice < 1 || indice > total_) {
        return danado("se esperaba \"# imagen I/" + std::to_string(total_) + ": ...\", no \"" + linea.substr(0, 80) +
                      "\"");
    }
    *bloque = Bloque{};
    bloque->indice = indice;
    const std::string resto = linea.substr(dosPuntos + 2);
    if (Empieza(resto, "omitida: ")) {
        bloque->omitida = true;
        bloque->causa = resto.substr(std::strlen("omitida: "));
        finCompleto_ = ftello(f_);
        return Resultado::Bloque;
    }
    size_t filas = 0;
    // " filas" takes six characters, so seven is the shortest valid text, one digit included. A
    // count of 0 is accepted and gives a complete block with no rows.
    if (resto.size() < 7 || resto.compare(resto.size() - 6, 6, " filas") != 0 ||
        !Natural(resto.substr(0, resto.size() - 6), &filas)) {
        return danado("línea de imagen no válida: " + linea.substr(0, 80));
    }
    bloque->filas.reserve(filas);
    for (size_t i = 0; i < filas; ++i) {
        if (!Linea(&linea, &cortada)) {
            return danado("la imagen " + std::to_string(indice) + " tiene " + std::to_string(i) + " de sus " +
                          std::to_string(filas) + " filas");
        }
        // A "#" line where a row was due means the block is short. The line is held so that the
        // next call starts from it instead of losing that picture's heading.
        if (Empieza(linea, "#")) {
            pendiente_ = std::move(linea);
            hayPendiente_ = true;
            return danado("la imagen " + std::to_string(indice) + " tiene " + std::to_string(i) + " de sus " +
                          std::to_string(filas) + " filas");
        }
        bloque->filas.push_back(std::move(linea));
    }
    // Reached only with every announced row read, so an offset taken here never falls inside a
    // block.
    finCompleto_ = ftello(f_);
    return Resultado::Bloque;
}
