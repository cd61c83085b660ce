// The attacks: the marked image coded and decoded again in memory with the
// converter's own coders and settings, as convertir would store it.
//
//   jpeg Q             write_jpeg at quality Q (1..100), read back with read_jpeg
//   jpeg_sin_perdidas  write_jpeg lossless (predictor 1, point transform 1)
//   jp2 R              a JP2 file, reversible (5/3), 6 resolution levels, within
//                      a budget of the 24-bit raw size (3 W H bytes) / R,
//                      truncated, by OpenJPEG's rate allocation as
//                      `opj_compress -r R`: the copies of every ratio are the
//                      quality layers of one coding, each cut after its own
//                      (encode_jpeg2000_layered_from_rows); read back with
//                      decode_jpeg2000
//
// The JPEG coder takes the marked image's planes; the JPEG 2000 coder takes its
// 24-bit rows (OpenJPEG fills its own plane copy from them), and a decoded copy
// is handed back as 24-bit rows: a quarter of the planes' memory.
#pragma once

#include "Analisis.h"
#include "Entradas.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The compressions, then the edits (Ediciones.h), in the order of the table.
enum class TipoAtaque {
    Ninguno, Jpeg, JpegSinPerdidas, Jp2,
    Ruido, Desenfoque, Mediana, Enfoque, Brillo, Contraste, Gamma, Desplazamiento, Recorte, Escala, Rotacion,
    Volteo, Filas
};

struct Ataque {
    TipoAtaque tipo = TipoAtaque::Ninguno;
    int calidad = 0;     // Jpeg
    double razon = 0;    // Jp2
    double valor = 0;    // an edit's parameter (Volteo: 0 horizontal, 1 vertical)
    std::string texto;   // the parameter as given on the command line ("" for none)
};

// The name of the attack in the CSV: ninguno, jpeg, jpeg_sin_perdidas, jp2,
// and for an edit the name of its option (ruido, desenfoque, ..., filas).
const char* NombreAtaque(TipoAtaque tipo);

// An edit rather than a compression: made in memory, no coded bytes.
inline bool EsEdicion(TipoAtaque tipo) { return tipo >= TipoAtaque::Ruido; }

// Byte budget of a JPEG 2000 copy at ratio `razon` of a W x H colour image:
// 3 W H / razon truncated (0 when below one byte), or -1 above 2^31 - 1.
int64_t PresupuestoJp2(int32_t W, int32_t H, double razon);

struct Codificado {
    std::vector<uint8_t> bytes;
    std::string error;     // the cause, when the coder could not code the image
    bool noCabe = false;   // with `error`: the copy cannot be made within its budget
    bool entera = false;   // JPEG 2000: the whole lossless stream, smaller than the budget
};

// Codes `imagen` (three 8-bit planes) as the JPEG attack says.
Codificado CodificarJpeg(const PlanarImage& imagen, const Ataque& ataque);

// Codes the W x H picture `pixeles` (24-bit rows, bottom-up) as each of the
// JPEG 2000 attacks `ataques` says, all in one coding.
std::vector<Codificado> CodificarJp2(const uint8_t* pixeles, int32_t W, int32_t H, const std::vector<Ataque>& ataques);

struct Decodificado {
    Filas24 pixeles;
    std::string error;
};

// Decodes the bytes made for the attack into a W x H picture; a copy of
// another size is an error.
Decodificado Decodificar(const std::vector<uint8_t>& bytes, const Ataque& ataque, int32_t W, int32_t H);

// Writes `linea` and a line end to `flujo` and flushes it; never while a JPEG
// coding has standard error silenced (see Ataques.cpp).
void EscribirLinea(std::FILE* flujo, const std::string& linea);
