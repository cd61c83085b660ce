// The run of analiza: reads the three inputs, analyses the pair and every
// attacked copy on both cores, and writes the summary, the CSV and the
// pictures. See README.md for the contract.
//
// Exit status: 0 when everything was done and every file asked for is in
// place; 1 when not (one line naming the file and the cause on `err`, no
// output file replaced); 2 for a bad command line (with the usage text).
#pragma once

#include "Argumentos.h"
#include "Informe.h"
#include "Registro.h"

#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kSalidaHecho = 0;
inline constexpr int kSalidaFallo = 1;
inline constexpr int kSalidaUso = 2;

int EjecutarAnaliza(int argc, char** argv, std::FILE* out, std::FILE* err);

// The original of `ref` marked in memory with ref.marca at strength `alfa`
// (`alfaTexto` as given) by the embedder's own code, and that picture and each
// copy of a.ataques analysed as a pair's run analyses them (a.marcada names the
// picture in messages): the rows into `filas`. The copies on two workers, or
// on this thread only when `dosHilos` is false. The failure
// ("MARCADA: ataque jpeg 50: cause") or "".
std::string AnalizarEnMemoria(const Argumentos& a, const Referencia& ref, const Registro& registro, double alfa,
                              const std::string& alfaTexto, bool dosHilos, std::FILE* err, std::vector<Fila>* filas);
