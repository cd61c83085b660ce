// A stream from std::fopen that closes itself when its owner goes.
#pragma once

#include <cstdio>
#include <memory>

struct CerrarFichero {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FicheroAbierto = std::unique_ptr<std::FILE, CerrarFichero>;
