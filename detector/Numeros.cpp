#include "Numeros.h"

#include <charconv>
#include <cstdint>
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

constexpr double kPotencias10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal ([sign] digits [. digits], what "%lf" writes) whose digits
// form an integer n <= 2^53 with f <= 22 decimals: n and 10^f are exact doubles,
// so the one correctly rounded division gives the value strtod gives.
bool LeerDecimalSimple(const char* p, const char* fin, double* v)
{
    bool negativo = false;
    if (p < fin && (*p == '-' || *p == '+')) {
        negativo = *p == '-';
        ++p;
    }
    const char* const inicio = p;
    uint64_t n = 0;
    for (; p < fin; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d > 9) {
            break;
        }
        n = n * 10 + d;
    }
    const char* const punto = p;
    if (p < fin && *p == '.') {
        for (++p; p < fin; ++p) {
            const unsigned d = static_cast<unsigned char>(*p) - '0';
            if (d > 9) {
                break;
            }
            n = n * 10 + d;
        }
    }
    const long decimales = punto < p ? p - punto - 1 : 0;
    const long cifras = (punto - inicio) + decimales;
    if (p != fin || cifras == 0 || cifras > 19 || n > (uint64_t{1} << 53) || decimales > 22) {
        return false;
    }
    const double x = static_cast<double>(n) / kPotencias10[decimales];
    *v = negativo ? -x : x;
    return true;
}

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
    if (LeerDecimalSimple(p, fin, v)) {
        return true;
    }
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
