// Where the tools live, where the scripts and their files live, and how the
// scripts that run the tools are written.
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
    // The folder where the scripts are written and run and the tools leave
    // their files: the private work folder of this running workbench. Empty
    // means {A}/auxiliar itself, the layout of the batch files.
    QString carpetaTrabajo;
};

// Returns the folder of the scripts and intermediate files: carpetaTrabajo, or
// {A}\auxiliar / {A}/auxiliar by dialect when it is empty.
QString CarpetaAuxiliar(const Entorno& entorno);
// Returns the full path of a script or intermediate file (out.bmp, res.txt,
// ...) in that folder.
QString RutaAuxiliar(const Entorno& entorno, const QString& nombre);
// Returns the full path of an installed file: {A}/auxiliar/nombre, the tools
// and formula.txt, which are only ever read.
QString RutaInstalada(const Entorno& entorno, const QString& nombre);
// Whether a file the workbench shows is one of the installed files rather
// than one a tool wrote.
bool EsFicheroInstalado(const QString& nombre);
