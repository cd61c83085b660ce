// A set of pictures: analiza --lote ENTRADA --salida CSV [options].
//
// ENTRADA is a folder (its pictures in the converter's formats, one level,
// sorted by name byte by byte) or a text file of picture paths, one a line,
// taken in its order. Each picture is marked in memory with a mark of its own
// at each strength, every copy is made and analysed as a pair's run does, and
// on each copy the own mark and K marks never inserted are detected on the
// same estimates (one decoding, one analysis per copy). The rows go to the CSV
// picture by picture, in the set's order, each picture's rows written together
// and flushed to disk (LoteCsv.h). The summary (Resumen.h) is read back from
// the CSV at the end.
//
// Seeds: the own mark of a picture named N (its file name in a folder, the
// line as written in a list) takes (FNV-1a 32 of N + semilla-base) modulo
// 2^31 - 2^21; the never-inserted mark i takes 2^31 - 2^21 + i. The two ranges
// never meet, and stay below the random marks of --azar (SemillaAzar).
//
// --parte P/N analyses the pictures P, P + N, P + 2N, ... of the set; the
// parts' CSVs are merged by analiza --unir (Unir.h).
#pragma once

#include "Argumentos.h"

#include <cstdint>
#include <cstdio>
#include <string>

uint32_t SemillaPropia(const std::string& nombre, uint32_t base);
uint32_t SemillaNula(int i);

// The run of --lote; exit status as a pair's (0 done, 1 a failure or a
// picture left out, 2 a bad command line).
int EjecutarLote(const Argumentos& a, std::FILE* out, std::FILE* err);
