// Output files that replace older ones all together or not at all: each is
// written under a temporary name beside its final name and renamed only when
// every file of the set is complete, so a failed run never leaves a
// half-written file looking like a result, nor a set that pairs files of two
// runs.
//
// Confirmar, in order: writes every file's data to disk (fsync) and closes it,
// then the folders' entries; keeps each older file under a hidden backup name
// (".NAME.PID.bak", a second link to it where the file system allows) and
// renames the new one over it; when every rename has succeeded, writes the
// folders to disk again and drops the backups. When any step fails, the files
// already renamed are taken back and the backups put in their place, so the
// older set is as it was. A power cut therefore never leaves an empty or partly
// written file under a result's name.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SalidaAtomica {
public:
    SalidaAtomica();
    SalidaAtomica(const SalidaAtomica&) = delete;
    SalidaAtomica& operator=(const SalidaAtomica&) = delete;
    ~SalidaAtomica();  // removes whatever was not confirmed

    // Opens the temporary file that will become `nombre`. Returns the stream
    // (owned by this set), or null with Error() naming the file and the cause.
    // A write to the stream that fails sets Error() with its own cause at once.
    std::FILE* Abrir(const std::string& nombre);

    // Writes `texto` as the whole content of `nombre`. Returns false with Error() set.
    bool Escribir(const std::string& nombre, std::string_view texto);

    // Puts every file in place as described above. Returns true when all are in
    // place; otherwise the older files are as they were, the temporaries are
    // removed, and Error() names the file and the cause.
    bool Confirmar();

    // Removes every temporary file and replaces nothing.
    void Descartar();

    // "no se puede escribir NAME: CAUSE" for the first failure, else empty.
    const std::string& Error() const { return error_; }

private:
    struct Fichero;
    static ssize_t EscribirEn(void* fichero, const char* datos, size_t bytes);
    static int CerrarEn(void* fichero);
    void Fallar(const std::string& nombre, int codigo);
    bool Colocar(Fichero& f);
    void Devolver(Fichero& f);
    std::vector<std::unique_ptr<Fichero>> ficheros_;
    std::string error_;
};
