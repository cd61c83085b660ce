// Test helpers: a fresh working folder, whole files, hand-made bitmaps and
// running the real programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A fresh temporary folder that is the working folder while the object lives.
class CarpetaDeTrabajo {
public:
    CarpetaDeTrabajo();
    ~CarpetaDeTrabajo();
    const std::string& Ruta() const { return ruta_; }

private:
    std::string ruta_;
    std::string anterior_;
};

bool Existe(const std::string& nombre);
std::string LeerFichero(const std::string& nombre);  // "" when missing
void EscribirFichero(const std::string& nombre, std::string_view contenido);
// The names in `carpeta`, sorted, without "." and "..".
std::vector<std::string> FicherosEn(const std::string& carpeta);

// Fields of a hand-made bitmap file that differ from a plain 24-bit one.
struct OpcionesBmp {
    uint16_t bits = 24;
    uint32_t biSize = 40;
    int64_t biSizeImage = -1;  // -1: stride x H
    int64_t offBits = -1;      // -1: right after the headers and the gap
    uint32_t hueco = 0;        // bytes between the headers and the pixels
    uint32_t clrUsed = 0;
    size_t recorte = 0;        // bytes cut off the end of the file
};

// The bytes of a bitmap file holding `pixeles` (bottom-up 24-bit rows).
std::string BytesBmp(int32_t W, int32_t H, const std::vector<uint8_t>& pixeles, const OpcionesBmp& o = {});

size_t Paso(int32_t W);
// Pixel rows of a W x H image: random bytes, or every byte `valor`; padding 0.
std::vector<uint8_t> PixelesAzar(int32_t W, int32_t H, uint32_t semilla);
std::vector<uint8_t> PixelesConstantes(int32_t W, int32_t H, uint8_t valor);

struct Resultado {
    int estado = -1;  // exit status, -1 when the program did not exit normally
    std::string err;  // standard error
};

// Runs `programa` with `argumentos` in the current folder, with the variables
// `entorno` ("NAME=VALUE") added to its environment.
Resultado Ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                   const std::vector<std::string>& entorno = {});

// Splits a text file into its lines at CR LF (the last line may lack one).
std::vector<std::string> Lineas(const std::string& texto);
// The numbers of a text, in order, read with strtod.
std::vector<double> Numeros(const std::string& texto);
