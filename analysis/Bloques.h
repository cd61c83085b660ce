// The file of --bloques: the state of every block of every copy, so that the
// detection of any copy can be drawn over the original as the pair's map is.
//
//   bloques_por_fila=64,bloques_por_columna=48,transformada=inversa
//   ataque,parametro,registro,alfa,estados
//   ninguno,,sin_registro,,ddnddi...
//   ninguno,,registrada,,ddnddi...
//   recorte,0.75,sin_registro,,xxxx...
//   recorte,0.75,registrada,,xxxxdnd...
//
// After the grid (blocks in a row of blocks, rows of blocks) and the
// transform the states are of, one line per copy and registration, in the
// order of the CSV's rows of one transform; its keys are those of the CSV,
// then one character per block, row by row from the top left: d detected,
// n not detected, i never detectable (a zero among the original's
// coefficients), x not covered by the copy (a block registration leaves out,
// and every block of a copy that could not be compared). Per line, the d are
// the CSV row's detectados and d + n + i its bloques.
#pragma once

#include "Analisis.h"
#include "Ataques.h"

#include <cstdint>
#include <string>
#include <vector>

// The states of a copy, four to a byte; empty when no block is covered.
using EstadosEmpaquetados = std::vector<uint8_t>;

EstadosEmpaquetados Empaquetar(const std::vector<EstadoBloque>& estados);

// The first two lines of the file.
std::string CabeceraBloques(const Geometria& g);

// The line of one copy as it is or registered, newline included.
std::string LineaBloques(const Ataque& ataque, bool registrada, const std::string& alfa,
                         const EstadosEmpaquetados& estados, size_t bloques);
