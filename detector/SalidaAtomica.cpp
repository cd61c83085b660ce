#include "SalidaAtomica.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

struct SalidaAtomica::Fichero {
    SalidaAtomica* salida;
    std::string nombre;
    std::string temporal;
    std::string copia;       // the older file's backup name
    int fd = -1;
    std::FILE* flujo = nullptr;
    bool hayCopia = false;   // the older file is kept under `copia`
    bool apartado = false;   // ... and no longer under `nombre` (renamed, not linked)
    bool colocado = false;   // the new file is under `nombre`
    bool conservar = false;  // the backup could not be put back and must stay
};

namespace {

// ".NAME.PID.SUFFIX" in the folder of NAME: hidden, and unique to this process.
std::string NombreOculto(const std::string& nombre, const char* sufijo)
{
    const size_t barra = nombre.rfind('/');
    const size_t inicio = barra == std::string::npos ? 0 : barra + 1;
    return nombre.substr(0, inicio) + "." + nombre.substr(inicio) + "." + std::to_string(getpid()) + sufijo;
}

std::string CarpetaDe(const std::string& nombre)
{
    const size_t barra = nombre.rfind('/');
    return barra == std::string::npos ? "." : barra == 0 ? "/" : nombre.substr(0, barra);
}

// Writes a folder's entries to disk. 0, or the cause; file systems that cannot
// sync a folder (EINVAL) have nothing to write.
int SincronizarCarpeta(const std::string& carpeta)
{
    const int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int codigo = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return codigo;
}

}  // namespace

SalidaAtomica::SalidaAtomica() = default;

SalidaAtomica::~SalidaAtomica() { Descartar(); }

void SalidaAtomica::Fallar(const std::string& nombre, int codigo)
{
    if (error_.empty()) {
        error_ = "no se puede escribir " + nombre + ": " + (codigo != 0 ? std::strerror(codigo) : "error de escritura");
    }
}

// The stream's writes, so that a failure is kept with the cause of the very
// call that failed (by the time the stream reports it, errno may hold another).
ssize_t SalidaAtomica::EscribirEn(void* fichero, const char* datos, size_t bytes)
{
    auto* f = static_cast<Fichero*>(fichero);
    size_t hechos = 0;
    while (hechos < bytes) {
        const ssize_t n = write(f->fd, datos + hechos, bytes - hechos);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            f->salida->Fallar(f->nombre, n < 0 ? errno : ENOSPC);
            break;
        }
        hechos += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(hechos);
}

int SalidaAtomica::CerrarEn(void* fichero)
{
    auto* f = static_cast<Fichero*>(fichero);
    const int r = close(f->fd);
    f->fd = -1;
    return r;
}

std::FILE* SalidaAtomica::Abrir(const std::string& nombre)
{
    auto f = std::make_unique<Fichero>();
    f->salida = this;
    f->nombre = nombre;
    f->temporal = NombreOculto(nombre, ".tmp");
    f->copia = NombreOculto(nombre, ".bak");
    f->fd = open(f->temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f->fd < 0 && errno == EEXIST) {
        // Left by a killed run that had our process id.
        unlink(f->temporal.c_str());
        f->fd = open(f->temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (f->fd < 0) {
        Fallar(nombre, errno);
        return nullptr;
    }
    const cookie_io_functions_t funciones{nullptr, EscribirEn, nullptr, CerrarEn};
    f->flujo = fopencookie(f.get(), "wb", funciones);
    if (f->flujo == nullptr) {
        const int codigo = errno;
        close(f->fd);
        unlink(f->temporal.c_str());
        Fallar(nombre, codigo);
        return nullptr;
    }
    ficheros_.push_back(std::move(f));
    return ficheros_.back()->flujo;
}

bool SalidaAtomica::Escribir(const std::string& nombre, std::string_view texto)
{
    std::FILE* f = Abrir(nombre);
    if (f == nullptr) {
        return false;
    }
    if (std::fwrite(texto.data(), 1, texto.size(), f) != texto.size()) {
        Fallar(nombre, 0);  // the write's own cause is already kept
        return false;
    }
    return true;
}

// Keeps the older file (if any) under the backup name and renames the new one
// over it. False with Error() set.
bool SalidaAtomica::Colocar(Fichero& f)
{
    unlink(f.copia.c_str());  // left by a killed run that had our process id
    if (link(f.nombre.c_str(), f.copia.c_str()) == 0) {
        f.hayCopia = true;
    } else if (errno != ENOENT) {
        // A file system without hard links: the older file moves aside instead.
        if (std::rename(f.nombre.c_str(), f.copia.c_str()) != 0) {
            if (errno != ENOENT) {
                Fallar(f.nombre, errno);
                return false;
            }
        } else {
            f.hayCopia = true;
            f.apartado = true;
        }
    }
    if (std::rename(f.temporal.c_str(), f.nombre.c_str()) != 0) {
        Fallar(f.nombre, errno);
        return false;
    }
    f.colocado = true;
    return true;
}

// Puts the older file back under its name, or removes the new one when there
// was none. A backup that cannot be put back stays, and the message says where.
void SalidaAtomica::Devolver(Fichero& f)
{
    if (f.hayCopia && (f.colocado || f.apartado)) {
        if (std::rename(f.copia.c_str(), f.nombre.c_str()) == 0) {
            f.hayCopia = false;
        } else {
            f.conservar = true;
            error_ += "; la version anterior de " + f.nombre + " queda en " + f.copia;
        }
    } else if (f.colocado) {
        std::remove(f.nombre.c_str());
    }
    f.colocado = false;
}

bool SalidaAtomica::Confirmar()
{
    bool bien = error_.empty();
    std::set<std::string> carpetas;
    for (const auto& f : ficheros_) {
        carpetas.insert(CarpetaDe(f->nombre));
        if (std::fflush(f->flujo) != 0 || std::ferror(f->flujo) != 0) {
            Fallar(f->nombre, 0);  // the failed write kept its cause
            bien = false;
        } else if (bien && fsync(f->fd) != 0) {
            Fallar(f->nombre, errno);
            bien = false;
        }
        if (std::fclose(f->flujo) != 0 && bien) {
            Fallar(f->nombre, errno);
            bien = false;
        }
        f->flujo = nullptr;
    }
    // A folder in the way is the one failure a rename can meet here; finding it
    // first spares renaming anything.
    for (const auto& f : ficheros_) {
        struct stat st;
        if (bien && stat(f->nombre.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            Fallar(f->nombre, EISDIR);
            bien = false;
        }
    }
    for (const std::string& carpeta : carpetas) {
        const int codigo = bien ? SincronizarCarpeta(carpeta) : 0;
        if (codigo != 0) {
            Fallar(carpeta, codigo);
            bien = false;
        }
    }
    for (auto& f : ficheros_) {
        if (!bien || !Colocar(*f)) {
            bien = false;
            break;
        }
    }
    if (!bien) {
        // The older set comes back whole, last renamed first.
        for (auto f = ficheros_.rbegin(); f != ficheros_.rend(); ++f) {
            Devolver(**f);
        }
        Descartar();
        return false;
    }
    // The new names on disk too; the set is complete whatever this gives, so a
    // failure here keeps it.
    for (const std::string& carpeta : carpetas) {
        SincronizarCarpeta(carpeta);
    }
    for (auto& f : ficheros_) {
        if (f->hayCopia) {
            unlink(f->copia.c_str());
        }
    }
    ficheros_.clear();
    return true;
}

void SalidaAtomica::Descartar()
{
    for (auto& f : ficheros_) {
        if (f->flujo != nullptr) {
            std::fclose(f->flujo);
        }
        if (!f->colocado) {
            std::remove(f->temporal.c_str());
        }
        if (f->hayCopia && !f->conservar) {
            unlink(f->copia.c_str());
        }
    }
    ficheros_.clear();
}
