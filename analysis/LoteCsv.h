// The CSV of a set of pictures (analiza --lote), as written, continued and
// merged:
//
//   # analiza --lote: imagenes=M lista=H semilla-base=S nulas=K alfa=A transformada=T umbral-z=Z azar=N ataques=L
//   # parte P/N                        only in a part's CSV (--parte P/N)
//   imagen,marca,ataque,parametro,...  the header: a pair's columns after imagen and marca
//   # imagen I/M: F filas              each picture: its place I in the whole set, then its F rows
//   a.bmp,propia,ninguno,,inversa,...
//   # imagen I/M: omitida: CAUSA       a picture left out: no rows
//
// The first line records every option that changes a row, the number of
// pictures M and a hash H of their names in order: two CSVs are of one run
// exactly when their first lines are equal. A picture's block is complete when
// its F rows follow, each ended by a line end; what follows the last complete
// block (a run killed while writing) is cut off by --continuar.
#pragma once

#include "Argumentos.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The first line (without its line end) of a run with options `a` over
// `total` pictures whose names hash to `lista`.
std::string LineaOpciones(const Argumentos& a, size_t total, uint64_t lista);

// "# parte P/N".
std::string LineaParte(int parte, int dePartes);

// The header line: imagen, marca, then a pair's columns.
std::string CabeceraLote();

// FNV-1a, 64 bits, of the names of the set, each followed by a line end.
uint64_t HashLista(const std::vector<std::string>& nombres);

// A field for the CSV: as it is, or quoted (quotes doubled) when it holds a
// comma, a quote or a line end.
std::string CampoCsv(const std::string& texto);

// The fields of a CSV line, quotes undone.
std::vector<std::string> CamposCsv(const std::string& linea);

// One picture's block.
struct Bloque {
    size_t indice = 0;  // 1-based place in the whole set
    bool omitida = false;
    std::string causa;               // omitida: why
    std::vector<std::string> filas;  // the rows, without their line ends
};

// Reads a set's CSV block by block.
class LectorLote {
public:
    LectorLote() = default;
    ~LectorLote();
    LectorLote(const LectorLote&) = delete;
    LectorLote& operator=(const LectorLote&) = delete;

    // Opens `ruta` and reads its first lines; false with Error() when it cannot
    // be read or does not start as a set's CSV.
    bool Abrir(const std::string& ruta);

    const std::string& Opciones() const { return opciones_; }
    // The part's "P/N" (Parte() 0 when the CSV is not a part's).
    int Parte() const { return parte_; }
    int DePartes() const { return dePartes_; }
    size_t Total() const { return total_; }

    enum class Resultado { Bloque, Fin, Incompleto };
    // The next block; Fin at the end of the file after a complete block;
    // Incompleto when what follows is not a complete block (Error() says how).
    Resultado Siguiente(Bloque* bloque);

    // Where the last complete block (or the header) ends.
    long long FinCompleto() const { return finCompleto_; }
    const std::string& Error() const { return error_; }

private:
    // The next line without its end; false at the end of the file or when
    // the line has no end (then `cortada`).
    bool Linea(std::string* linea, bool* cortada);

    std::FILE* f_ = nullptr;
    std::string ruta_, opciones_, error_;
    int parte_ = 0, dePartes_ = 0;
    size_t total_ = 0;
    long long finCompleto_ = 0;
    char* buffer_ = nullptr;
    size_t capacidad_ = 0;
    std::string pendiente_;  // a line read ahead
    bool hayPendiente_ = false;
};

// The value of `clave` in a first line ("" when absent).
std::string ValorOpcion(const std::string& opciones, const std::string& clave);
