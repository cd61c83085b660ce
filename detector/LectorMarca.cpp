#include "LectorMarca.h"

#include "Numeros.h"

#include <cstring>

namespace {

// The token as it may be shown in a one-line message.
std::string Mostrable(std::string_view token)
{
    std::string t;
    for (char c : token.substr(0, 24)) {
        t.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    if (token.size() > 24) {
        t += "...";
    }
    return t;
}

}  // namespace

LectorMarca::LectorMarca(std::FILE* flujo) : flujo_(flujo), buf_(1 << 16) {}

std::string LectorMarca::Donde() const
{
    return "el valor " + std::to_string(leidos_ + 1) + " (linea " + std::to_string(linea_) + ")";
}

// Keeps the unread bytes, makes room (doubling the buffer for a token longer
// than it) and reads more. Returns false when nothing more can be read.
bool LectorMarca::Rellenar()
{
    if (agotado_) {
        return false;
    }
    if (inicio_ > 0) {
        std::memmove(buf_.data(), buf_.data() + inicio_, fin_ - inicio_);
        fin_ -= inicio_;
        inicio_ = 0;
    }
    if (fin_ == buf_.size()) {
        buf_.resize(buf_.size() * 2);
    }
    const size_t n = std::fread(buf_.data() + fin_, 1, buf_.size() - fin_, flujo_);
    if (n == 0) {
        agotado_ = true;
        if (std::ferror(flujo_)) {
            error_ = "error de lectura";
        }
        return false;
    }
    fin_ += n;
    return true;
}

bool LectorMarca::SiguienteToken(std::string_view* token)
{
    for (;;) {
        while (inicio_ < fin_ && EsBlanco(buf_[inicio_])) {
            linea_ += buf_[inicio_] == '\n';
            ++inicio_;
        }
        if (inicio_ < fin_ || !Rellenar()) {
            break;
        }
    }
    if (inicio_ == fin_) {
        return false;
    }
    size_t i = inicio_;
    for (;;) {
        while (i < fin_ && !EsBlanco(buf_[i])) {
            ++i;
        }
        if (i < fin_) {
            break;
        }
        // A file with no separators (binary data, a device) would otherwise be
        // read whole into one token: no more is read once it is too long.
        const size_t desde = i - inicio_;
        if (desde > kMaxLargoNumero) {
            break;
        }
        if (!Rellenar()) {
            i = fin_;
            break;
        }
        i = inicio_ + desde;
    }
    if (i - inicio_ > kMaxLargoNumero) {
        error_ = Donde() + " pasa de " + std::to_string(kMaxLargoNumero) + " caracteres sin separador: no es un numero";
        return false;
    }
    *token = std::string_view(buf_.data() + inicio_, i - inicio_);
    inicio_ = i;
    return true;
}

bool LectorMarca::LeerFila(double fila[kTamZigzag])
{
    for (int j = 0; j < kTamZigzag; ++j) {
        std::string_view token;
        if (!SiguienteToken(&token)) {
            return false;
        }
        if (!LeerNumero(token, &fila[j])) {
            error_ = Donde() + ", \"" + Mostrable(token) + "\", no es un numero";
            return false;
        }
        ++leidos_;
    }
    return true;
}
