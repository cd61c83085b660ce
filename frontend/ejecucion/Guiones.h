// The scripts through which the workbench runs its tools: what each one does,
// as plain data, and its text in either dialect.
//
// Every script has the same layout. Windows batch:
//   :: <label>
//   ::
//   ::
//   @ECHO OFF
//   ECHO.
//   <body lines>
//   del "<its own path>"
// POSIX sh (same base name, ".sh", run by /bin/sh):
//   # <label>
//   #
//   #
//   trap 'exit "${estado:-$?}"' EXIT
//   echo
//   <body lines, each tool line ending in "|| estado=$?">
//   rm -f -- '<its own path>'
// A script lives in the work folder (Entorno::carpetaTrabajo) and names the
// tools by their full paths in {A}/auxiliar; the files it reads and writes are
// in the work folder. The self-deletion is the last line in both, so a script
// that ran to its end leaves nothing behind. In sh it would also make the script's status its own
// (0), so each tool line keeps a failing status in `estado` and the EXIT trap
// (in the place of "@ECHO OFF") ends the shell with it: the runner sees the
// tool's status although the deletion came last. A failed `cd` ends the
// script at once with its status, before any tool runs in the wrong folder.
#pragma once

#include "Entorno.h"
#include <QList>
#include <QString>

struct Argumento {
    enum class Tipo {
        Opcion,    // a literal such as -i or jp2, never quoted
        Ruta,      // a full path given by the caller
        Auxiliar,  // a file of the work folder, by name
        Local,     // a bare file name, for a tool run inside the work folder
        Guion,     // a script of the work folder, by base name
    };
    Tipo tipo;
    QString texto;
};

struct Orden {
    enum class Tipo {
        Herramienta,       // a tool of {A}/auxiliar, by its full path
        HerramientaLocal,  // a tool of {A}/auxiliar started from inside the work folder
        Borrar,            // delete one file (a missing one is no error)
        CambiarCarpeta,    // change into the work folder
    };
    Tipo tipo;
    QString herramienta;  // base name: convertir, jasper, marca, desmarca
    QList<Argumento> argumentos;
};

struct Guion {
    QString nombre;    // base name of the file: "convertir" is convertir.bat / convertir.sh
    QString etiqueta;  // text of the label line
    QList<Orden> cuerpo;
};

// Returns the script's file name in the dialect: nombre.bat or nombre.sh.
QString FicheroGuion(Dialecto dialecto, const QString& nombre);
// Returns the whole text of the script for the application folder, dialect and
// work folder (empty: {A}/auxiliar), with CR LF line ends for Windows, LF for sh.
QString TextoGuion(const Guion& guion, const QString& rutaAplicacion, Dialecto dialecto,
                   const QString& carpetaTrabajo = {});
// Writes the script into the work folder, replacing an older one; returns
// true, or false after a message box naming the file and the cause.
bool EscribirGuion(const Entorno& entorno, const Guion& guion);

// The scripts of the workbench. {input} and {output} are full paths.
Guion GuionConvertir(const QString& entrada, const QString& salida);      // convertir.bat
Guion GuionConvAJP2(const QString& entrada, const QString& salida);       // convAJP2.bat
Guion GuionConvABMP(const QString& entrada, const QString& salida);       // convABMP.bat
Guion GuionConvImgCorrecta(const QString& entrada);                       // convimgcorrecta.bat
Guion GuionBorrarImgCorrecta();                                           // borrarImgcorrecta.bat
Guion GuionBorrarImagenMarcaJPG();                                        // BatBorrarImagenMarcaJPG.bat
Guion GuionJpgEnBmp(const QString& entrada);                              // jpgEnBmp.bat
// tipo 1 converts out.bmp into a JPEG, tipo 2 into a JPEG 2000 file.
Guion GuionParaImagenSalida(int tipo, const QString& salida);             // BatParaImagenSalida.bat
Guion GuionAuxiliares();                                                  // auxiliares.bat
Guion GuionCambios(const QString& entrada);                               // cambios.bat
Guion GuionMarcarJp2Pasos(const QString& entrada);                        // batmarcarjp2pasos.bat
// bitmap is a bare name in the work folder, e.g. jpgEnBmp.bmp.
Guion GuionMarca(const QString& bitmap);                                  // marca.bat
// formato 1 is JPEG (convertir), 2 is JPEG 2000 (jasper).
Guion GuionConvertirEnOut(int formato, const QString& marcada);           // BatconvertirEnOut.bat
Guion GuionConvertirImagenOriginal(int formato, const QString& original); // BatConvertirImagenOriginal.bat
Guion GuionDesmarcarImagen();                                             // BatDesmarcarImagen.bat

// The files the clean-up deletes from the work folder, in order.
QStringList FicherosAuxiliares(Dialecto dialecto);

// Writes jpgEnBmp.bat for a JPEG file without running it; returns false after a message.
bool EscribirJpgEnBmp(const Entorno& entorno, const QString& entrada);
// Writes marca.bat for a bitmap of the work folder (bare name) without
// running it; returns false after a message.
bool EscribirMarcaBat(const Entorno& entorno, const QString& bitmap);
