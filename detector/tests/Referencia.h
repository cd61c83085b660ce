// Straightforward whole-plane versions of the detection and the insertion, each
// pass over all blocks before the next, as the operations are defined. The
// programs work one block row at a time and must write the very same bytes.
#pragma once

#include "DetectarMarca.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Ficheros = std::map<std::string, std::string>;

// res.txt and the seven e dumps for the W x H images and the mark M.
Ficheros DeteccionReferencia(int32_t W, int32_t H, const uint8_t* original, const uint8_t* marcada,
                             const std::vector<FilaMarca>& M);

struct InsercionReferencia {
    Ficheros ficheros;  // mtotal.txt, the seven i dumps and param.txt
    std::vector<uint8_t> pixeles;
};

// The inputs of a detection in the working folder: imagOriginal.bmp (24 x 16,
// random pixels), its marking with seed 8 as out.bmp, and that mark as mtotal.txt.
void EscribirEntradasDesmarca();

// The marking of the W x H image `original` with seed `semilla`; `pixeles`
// starts as `destino` (padding bytes are never written).
InsercionReferencia MarcarReferencia(int32_t W, int32_t H, const uint8_t* original, std::vector<uint8_t> destino,
                                     uint32_t semilla);
