#include "SalidaAtomica.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".NAME.PID.tmp" in the folder of NAME: hidden, and unique to this process.
std::string NombreTemporal(const std::string& nombre)
{
    const size_t barra = nombre.rfind('/');
    const size_t inicio = barra == std::string::npos ? 0 : barra + 1;
    return nombre.substr(0, inicio) + "." + nombre.substr(inicio) + "." + std::to_string(getpid()) + ".tmp";
}

}  // namespace

SalidaAtomica::~SalidaAtomica() { Descartar(); }

void SalidaAtomica::Fallar(const std::string& nombre, int codigo)
{
    if (error_.empty()) {
        error_ = "no se puede escribir " + nombre + ": " + (codigo != 0 ? std::strerror(codigo) : "error de escritura");
    }
}

std::FILE* SalidaAtomica::Abrir(const std::string& nombre)
{
    Fichero f;
    f.nombre = nombre;
    f.temporal = NombreTemporal(nombre);
    int fd = open(f.temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by a killed run that had our process id.
        unlink(f.temporal.c_str());
        fd = open(f.temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        Fallar(nombre, errno);
        return nullptr;
    }
    f.flujo = fdopen(fd, "wb");
    if (f.flujo == nullptr) {
        const int codigo = errno;
        close(fd);
        unlink(f.temporal.c_str());
        Fallar(nombre, codigo);
        return nullptr;
    }
    ficheros_.push_back(std::move(f));
    return ficheros_.back().flujo;
}

bool SalidaAtomica::Escribir(const std::string& nombre, std::string_view texto)
{
    std::FILE* f = Abrir(nombre);
    if (f == nullptr) {
        return false;
    }
    if (std::fwrite(texto.data(), 1, texto.size(), f) != texto.size()) {
        Fallar(nombre, errno);
        return false;
    }
    return true;
}

bool SalidaAtomica::Confirmar()
{
    bool bien = error_.empty();
    for (Fichero& f : ficheros_) {
        int codigo = 0;
        bool fallo = std::ferror(f.flujo) != 0;
        if (fallo) {
            codigo = errno;
        }
        if (std::fclose(f.flujo) != 0) {
            fallo = true;
            codigo = errno;
        }
        f.flujo = nullptr;
        if (fallo) {
            Fallar(f.nombre, codigo);
            bien = false;
        }
    }
    // A folder in the way is the one failure a rename can meet here; finding it
    // first keeps the older files instead of replacing only some of them.
    for (const Fichero& f : ficheros_) {
        struct stat st;
        if (bien && stat(f.nombre.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            Fallar(f.nombre, EISDIR);
            bien = false;
        }
    }
    size_t renombrados = 0;
    for (; bien && renombrados < ficheros_.size(); ++renombrados) {
        Fichero& f = ficheros_[renombrados];
        if (std::rename(f.temporal.c_str(), f.nombre.c_str()) != 0) {
            Fallar(f.nombre, errno);
            bien = false;
            break;
        }
    }
    if (!bien) {
        // A set that is only partly new would pair files of two runs.
        for (size_t i = 0; i < renombrados; ++i) {
            std::remove(ficheros_[i].nombre.c_str());
        }
        ficheros_.erase(ficheros_.begin(), ficheros_.begin() + static_cast<long>(renombrados));
        Descartar();
        return false;
    }
    ficheros_.clear();
    return true;
}

void SalidaAtomica::Descartar()
{
    for (Fichero& f : ficheros_) {
        if (f.flujo != nullptr) {
            std::fclose(f.flujo);
        }
        std::remove(f.temporal.c_str());
    }
    ficheros_.clear();
}
