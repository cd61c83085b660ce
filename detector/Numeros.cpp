#include "Numeros.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

size_t EscribirNumero(double v, char* destino)
{
    if (std::isnan(v)) {
        std::memcpy(destino, "nan", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v < 0) {
            std::memcpy(destino, "-inf", 4);
            return 4;
        }
        std::memcpy(destino, "inf", 3);
        return 3;
    }
    // to_chars with a precision is the exact, correctly rounded fixed form, as
    // glibc's printf; it is several times faster.
    const auto r = std::to_chars(destino, destino + kMaxTextoNumero, v, std::chars_format::fixed, 6);
    return static_cast<size_t>(r.ptr - destino);
}

void AnadirNumero(std::string& texto, double v)
{
    char buf[kMaxTextoNumero];
    texto.append(buf, EscribirNumero(v, buf));
    texto.push_back(' ');
}

namespace {

bool LeerConStrtod(std::string_view token, double* v)
{
    const std::string copia(token);
    char* fin = nullptr;
    const double valor = std::strtod(copia.c_str(), &fin);
    if (fin == copia.c_str() || fin != copia.c_str() + copia.size()) {
        return false;
    }
    *v = valor;
    return true;
}

}  // namespace

bool LeerNumero(std::string_view token, double* v)
{
    if (token.empty()) {
        return false;
    }
    const char* p = token.data();
    const char* fin = p + token.size();
    const char* cifras = (*p == '+' || *p == '-') ? p + 1 : p;
    // from_chars reads no hexadecimal prefix; strtod does. Such tokens are rare.
    if (fin - cifras >= 2 && cifras[0] == '0' && (cifras[1] == 'x' || cifras[1] == 'X')) {
        return LeerConStrtod(token, v);
    }
    if (*p == '+') {
        // from_chars takes no '+'; strtod takes one, but not before another sign.
        ++p;
        if (p == fin || *p == '+' || *p == '-') {
            return false;
        }
    }
    double valor = 0;
    const auto r = std::from_chars(p, fin, valor, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow and underflow: strtod's infinity, zero or subnormal.
        return LeerConStrtod(token, v);
    }
    if (r.ec != std::errc{} || r.ptr != fin) {
        return false;
    }
    *v = valor;
    return true;
}
