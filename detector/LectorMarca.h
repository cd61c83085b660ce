// Reading the mark file: numbers separated by white space of any kind (blanks,
// tabs, line ends), 22 per block in block order. Values after the ones asked
// for are never read. The file is read in chunks, so a mark of any size costs
// only the buffer; a number's text may have up to kMaxLargoNumero characters,
// so a file with no separators at all (binary data, /dev/zero) is refused
// after that much.
#pragma once

#include "Zigzag.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Longest text of one number (the "%lf" text of any double has at most 320);
// the buffer never passes twice this.
inline constexpr size_t kMaxLargoNumero = size_t{1} << 20;

class LectorMarca {
public:
    // Reads from `flujo`, which stays the caller's.
    explicit LectorMarca(std::FILE* flujo);

    // Reads the next 22 numbers into `fila`. Returns true; false when the file
    // ends first (Error() empty), or on a token that is not a number, longer
    // than kMaxLargoNumero, or a read error (Error() says which and where).
    bool LeerFila(double fila[kTamZigzag]);

    // Numbers read so far.
    size_t Leidos() const { return leidos_; }
    const std::string& Error() const { return error_; }

private:
    // Points `token` at the next run of non-white characters; false at the end.
    bool SiguienteToken(std::string_view* token);
    bool Rellenar();
    // "el valor N (linea L)": the value being read, for a message.
    std::string Donde() const;

    std::FILE* flujo_;
    std::vector<char> buf_;
    size_t inicio_ = 0;
    size_t fin_ = 0;
    bool agotado_ = false;
    size_t linea_ = 1;
    size_t leidos_ = 0;
    std::string error_;
};
