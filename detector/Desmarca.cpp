/*
 * Turns the command line into a short queue of window commands and runs them until the window
 * closes. The state passes through EjecucionDesmarca: preparing stores the pending name, opening
 * uses it up and sets the picture, and detecting works on that window and records whether it
 * succeeded. The queue must be prepared before it is run, since the check for an earlier
 * derror.txt has to precede an open that may create it.
 */
#include "Desmarca.h"

#include "Avisos.h"
#include "HazTansforma.h"
#include "LeerBmp.h"
#include "Numeros.h"
#include "SalidaAtomica.h"

namespace {

// Copies the next run of non-white characters after `pos` and moves past it.
std::string SiguientePalabra(std::string_view linea, size_t& pos)
{
    // For "  a.bmp b" this stops at 2 and the next loop at 7, giving "a.bmp"; a second call gives
    // "b" and a third an empty string.
    while (pos < linea.size() && EsBlanco(linea[pos])) {
        ++pos;
    }
    const size_t inicio = pos;
    while (pos < linea.size() && !EsBlanco(linea[pos])) {
        ++pos;
    }
    return std::string(linea.substr(inicio, pos - inicio));
}

bool ExisteDerror()
{
    // The test is whether the file opens for reading, so one without read permission counts as
    // absent.
    std::FILE* f = std::fopen(kFicheroError, "r");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    return true;
}

void Abrir(EjecucionDesmarca& e, std::FILE* err)
{
    Ventana& v = e.ventana;
    const std::string nombre = std::move(v.nombrePendiente);
    // A moved-from string has an unspecified value; clearing it makes sure no name is left
    // pending.
    v.nombrePendiente.clear();
    LecturaBmp lectura = LeerBmp(nombre);
    if (!lectura.imagen) {
        AvisarFalloBmp(err, nombre, lectura);
        SalidaAtomica salida;
        // Confirmar runs only if the write succeeded, and a failure of either step is reported
        // without stopping the run.
        if (!salida.Escribir(kFicheroError, kTextoError) || !salida.Confirmar()) {
            Avisar(err, kDesmarca, salida.Error());
        }
        return;
    }
    PonerImagen(v, std::move(*lectura.imagen), nombre);
}

}  // namespace

Argumentos DividirLinea(std::string_view linea)
{
    // White space is ASCII, and no byte of a multibyte UTF-8 character is ASCII,
    // so stepping byte by byte never splits a character.
    Argumentos a;
    size_t pos = 0;
    a.primero = SiguientePalabra(linea, pos);
    a.segundo = SiguientePalabra(linea, pos);
    return a;
}

std::string ReunirArgumentos(int argc, char** argv)
{
    // An argument that held blanks is no longer marked as one: "my file.bmp" is later split and
    // only "my" becomes the name.
    std::string linea;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            linea += ' ';
        }
        linea += argv[i];
    }
    return linea;
}

void PrepararDesmarca(const Argumentos& argumentos, EjecucionDesmarca& e, std::FILE* err)
{
    // Only the window is reset here. The queue and the two flags keep their contents, so the
    // caller should pass a fresh object.
    e.ventana = Ventana{};
    e.ventana.nombrePendiente = argumentos.primero;
    if (!argumentos.primero.empty()) {
        e.cola.push_back({kComandoAbrir, 1});
        // Tested now, before the open command can write it: a derror.txt left by
        // an earlier run stops this one from detecting.
        if (ExisteDerror()) {
            Avisar(err, kDesmarca, std::string(kFicheroError) + " existe (de una ejecucion anterior): no se detecta hasta borrarlo");
        } else {
            e.cola.push_back({kComandoDetectar, 1});
        }
    }
    // Queued with or without a name, so the run ends with the window closed.
    e.cola.push_back({kComandoCerrar, 1});
}

void EjecutarComando(EjecucionDesmarca& e, const Comando& c, std::FILE* err)
{
    switch (c.numero) {
    case kComandoAbrir:
        Abrir(e, err);
        break;
    case kComandoDetectar:
        // Runs even after a failed open, because that does not take this command out of the queue;
        // the result then decides the exit status.
        e.deteccionHecha = HazTansforma(e.ventana, kOperacionT5Coseno, err);
        break;
    case kComandoCerrar:
        e.ventana.imagen.reset();
        e.cerrada = true;
        break;
    // Unknown command numbers are ignored.
    default:
        break;
    }
}

int EjecutarDesmarca(int argc, char** argv, std::FILE* err)
{
    const Argumentos argumentos = DividirLinea(ReunirArgumentos(argc, argv));
    // A name of 127 bytes passes and one of 128 stops the run before any file is touched.
    if (argumentos.primero.size() > kMaxNombre) {
        Avisar(err, kDesmarca, "el nombre del original tiene " + std::to_string(argumentos.primero.size()) +
                        " caracteres; el maximo es " + std::to_string(kMaxNombre));
        return kSalidaUso;
    }
    EjecucionDesmarca e;
    PrepararDesmarca(argumentos, e, err);
    while (!e.cola.empty() && !e.cerrada) {
        // Copied, because pop_front destroys the element and a reference to it would dangle.
        const Comando c = e.cola.front();
        e.cola.pop_front();
        EjecutarComando(e, c, err);
    }
    // Checked after the loop, so a run without a name still executes its close command before the
    // usage line.
    if (argumentos.primero.empty()) {
        std::fprintf(err, "uso: desmarca ORIGINAL.bmp  (en la carpeta de out.bmp y mtotal.txt)\n");
        return kSalidaUso;
    }
    return e.deteccionHecha ? kSalidaDeteccionHecha : kSalidaSinDeteccion;
}
