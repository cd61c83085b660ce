// The run of desmarca, started in the working folder as `desmarca ORIGINAL`.
//
// The command line gives the original's file name; the marked image is out.bmp
// and the mark mtotal.txt in the working folder. The run queues three commands
// to window 1 and executes them in order: open (read the original), detect
// (unless derror.txt exists when the commands are queued), close. A failed open
// writes derror.txt, which keeps every later run from detecting until it is
// deleted.
//
// Exit status: 0 when the detection ran and wrote res.txt and the seven dumps;
// 1 when it did not (with a one-line message naming the file and the cause on
// standard error); 2 for a command line without a name or with one longer than
// 127 characters.
#pragma once

#include "Ventana.h"

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

inline constexpr int kComandoAbrir = 500;
inline constexpr int kComandoDetectar = 40012;
inline constexpr int kComandoCerrar = 510;

inline constexpr size_t kMaxNombre = 127;
inline constexpr char kFicheroError[] = "derror.txt";
inline constexpr char kTextoError[] = "Desmarcado: Error abriendo fichero";

inline constexpr int kSalidaDeteccionHecha = 0;
inline constexpr int kSalidaSinDeteccion = 1;
inline constexpr int kSalidaUso = 2;

struct Argumentos {
    std::string primero;  // the original's file name; empty when absent
    std::string segundo;  // split off but never used
};

// Splits a command line: the first and the second run of non-white characters
// (white: blank, tab, LF, VT, FF, CR). Quotes are ordinary characters, so a
// name with a blank is cut at the blank.
Argumentos DividirLinea(std::string_view linea);

// The command line after the program name, rebuilt from argv by joining the
// arguments with single blanks.
std::string ReunirArgumentos(int argc, char** argv);

struct Comando {
    int numero;
    int ventana;
};

struct EjecucionDesmarca {
    Ventana ventana;
    std::deque<Comando> cola;
    bool cerrada = false;
    bool deteccionHecha = false;  // the detect command ran and wrote its files
};

// Creates window 1 and queues its commands: open and, unless derror.txt can be
// opened now, detect, when a name is given; then close.
void PrepararDesmarca(const Argumentos& argumentos, EjecucionDesmarca& e, std::FILE* err);

// Executes one queued command.
void EjecutarComando(EjecucionDesmarca& e, const Comando& c, std::FILE* err);

// The whole run. Returns the exit status.
int EjecutarDesmarca(int argc, char** argv, std::FILE* err);
