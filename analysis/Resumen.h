// The summary of a set: read back from the set's CSV (LoteCsv.h), so that one
// run and the merge of its parts summarise the very same bytes.
//
// One group per strength, attack and parameter, transform and registration,
// in the order the groups first appear in the CSV. For each:
//   - detection rate: the own marks with z >= the threshold, over the pictures
//     whose copy was measured (a row with no z, "no comparable", counts in
//     sin_medida only), with a 95 % Wilson interval;
//   - false-alarm rate: the same over the marks never inserted;
//   - AUC of z, own against never inserted: the chance that an own z is
//     above a never-inserted one, ties counted 1/2 (Mann-Whitney);
//   - detection at 1 % false alarms: with n never-inserted z values sorted
//     from the highest, the threshold is the (floor(n / 100) + 1)-th of them,
//     and an own z counts when strictly above it, so at most 1 % of the marks
//     never inserted lie above the threshold (with fewer than 100, none does:
//     the threshold is their highest z).
// A z of nan (random marks that all gave one percentage) is in the rates'
// denominators, never above a threshold, and out of the AUC and the 1 % figures.
#pragma once

#include <cstdio>
#include <string>

struct ResumenLote {
    std::string texto;  // for standard output
    std::string csv;    // for --resumen
    size_t total = 0;
    size_t omitidas = 0;
};

// The summary of the complete set's CSV `ruta`; false with `error` when it
// cannot be read or is not complete.
bool Resumir(const std::string& ruta, ResumenLote* resumen, std::string* error);

// The summary's text on `out` and its CSV into `rutaCsv` (when not ""); the
// exit status: 0, or 1 when a picture was left out or a write failed (the
// cause on `err`).
int EscribirResumen(const std::string& rutaCsv, const ResumenLote& resumen, std::FILE* out, std::FILE* err);

// Wilson's 95 % interval of x successes in n trials.
struct Intervalo {
    double inf = 0, sup = 0;
};
Intervalo Wilson(size_t x, size_t n);
