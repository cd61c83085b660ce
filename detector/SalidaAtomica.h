// Output files that replace older ones all together or not at all: each is
// written under a temporary name beside its final name and renamed only when
// every file of the set is complete, so a failed run never leaves a
// half-written file looking like a result.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class SalidaAtomica {
public:
    SalidaAtomica() = default;
    SalidaAtomica(const SalidaAtomica&) = delete;
    SalidaAtomica& operator=(const SalidaAtomica&) = delete;
    ~SalidaAtomica();  // removes whatever was not confirmed

    // Opens the temporary file that will become `nombre`. Returns the stream
    // (owned by this set), or null with Error() naming the file and the cause.
    std::FILE* Abrir(const std::string& nombre);

    // Writes `texto` as the whole content of `nombre`. Returns false with Error() set.
    bool Escribir(const std::string& nombre, std::string_view texto);

    // Closes every file and renames each over its final name. Returns true when
    // all are in place; otherwise removes the temporaries and the files already
    // renamed, and returns false with Error() naming the file and the cause.
    bool Confirmar();

    // Removes every temporary file and replaces nothing.
    void Descartar();

    // "no se puede escribir NAME: CAUSE" for the first failure, else empty.
    const std::string& Error() const { return error_; }

private:
    struct Fichero {
        std::string nombre;
        std::string temporal;
        std::FILE* flujo = nullptr;
    };
    void Fallar(const std::string& nombre, int codigo);
    std::vector<Fichero> ficheros_;
    std::string error_;
};
