// What the tests of analiza share: a temporary folder, the real programs run
// in it (analiza, desmarca, marca, convertir), small pictures written with the
// converter's writers, the CSV read into fields, and the corpus photos.
#pragma once

#include "planar_image.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder under TMPDIR, removed with all it holds.
class Carpeta {
public:
    Carpeta();
    ~Carpeta();
    Carpeta(const Carpeta&) = delete;
    Carpeta& operator=(const Carpeta&) = delete;
    // The folder the programs run in.
    const fs::path& Ruta() const { return trabajo_; }
    std::string operator/(const std::string& nombre) const { return (trabajo_ / nombre).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Nombres() const;

private:
    fs::path base_, trabajo_;
};

struct Ejecucion {
    int estado = -1;  // exit status; 128 + signal when killed
    std::string salida, error;
};

// Runs `programa` with `argumentos` in the folder, with the extra environment
// variables `entorno` ("NOMBRE=valor"); its standard output goes to the file
// `salida` when one is named (Ejecucion::salida then stays empty).
Ejecucion Ejecutar(const Carpeta& carpeta, const std::string& programa, const std::vector<std::string>& argumentos,
                   const std::vector<std::string>& entorno = {}, const std::string& salida = "");

// The programs, as built.
extern const std::string kAnaliza, kDesmarca, kMarca, kConvertir;

std::string Leer(const std::string& ruta);
void Escribir(const std::string& ruta, const std::string& bytes);

// The lines of a text (without their line ends).
std::vector<std::string> Lineas(const std::string& texto);

// A CSV of analiza: its header line and its rows as fields by column name,
// those of one registration (sin_registro, registrada) or all ("").
struct Tabla {
    std::string cabecera;
    std::vector<std::map<std::string, std::string>> filas;
    // The row of an attack, parameter and transform (a copy); fails the test when absent.
    std::map<std::string, std::string> Fila(const std::string& ataque, const std::string& parametro,
                                            const std::string& transformada) const;
};
Tabla LeerCsv(const std::string& ruta, const std::string& registro = "sin_registro");

// A corpus photo, or "" when the corpus is absent (the test then skips).
std::string Foto(const std::string& nombre);

// A W x H picture of `planos` planes whose samples are f(plane, x, y), written
// with the converter's writer for the extension of `ruta` (.bmp or .jpg at quality 95).
using Muestras = int (*)(int plano, int x, int y);
void EscribirImagen(const std::string& ruta, int32_t W, int32_t H, int planos, Muestras f);

// res.txt of desmarca: D, R and the percentage as written.
struct Res {
    long D = -1, R = -1;
    std::string porcentaje;
};
Res LeerRes(const std::string& ruta);
