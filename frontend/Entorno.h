// Where the tools live and how the scripts that run them are written.
#pragma once

#include "Servicios.h"
#include <QString>

// The shell the scripts are written for: Windows batch files, or POSIX sh
// scripts (the one that runs on Linux).
enum class Dialecto { Windows, Posix };

struct Entorno {
    QString rutaAplicacion;  // {A}: the folder of the executable, no trailing separator
    Dialecto dialecto = Dialecto::Posix;
    ServiciosProceso* procesos = nullptr;
    ServicioMensajes* mensajes = nullptr;
};

// Returns the full path of a file of the auxiliary folder, {A}\auxiliar\nombre
// or {A}/auxiliar/nombre by dialect.
QString RutaAuxiliar(const Entorno& entorno, const QString& nombre);
