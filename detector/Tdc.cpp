#include "Tdc.h"

const double kMatrizC[8][8] = {
    {0.3536, 0.3536, 0.3536, 0.3536, 0.3536, 0.3536, 0.3536, 0.3536},
    {0.4904, 0.4157, 0.2778, 0.0975, -0.0975, -0.2778, -0.4157, -0.4904},
    {0.4619, 0.1913, -0.1913, -0.4619, -0.4619, -0.1913, 0.1913, 0.4619},
    {0.4157, -0.0975, -0.4904, -0.2778, 0.2778, 0.4904, 0.0975, -0.4157},
    {0.3536, -0.3536, -0.3536, 0.3536, 0.3536, -0.3536, -0.3536, 0.3536},
    {0.2778, -0.4904, 0.0975, 0.4157, -0.4157, -0.0975, 0.4904, -0.2778},
    {0.1913, -0.4619, 0.4619, -0.1913, -0.1913, 0.4619, -0.4619, 0.1913},
    {0.0975, -0.2778, 0.4157, -0.4904, 0.4904, -0.4157, 0.2778, -0.0975},
};

namespace {

struct Traspuesta {
    double m[8][8];
    Traspuesta()
    {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                m[i][j] = kMatrizC[j][i];
            }
        }
    }
};
const Traspuesta kCT;

// Replaces the block by A x I x B. Every sum starts from 0 and adds its terms
// in ascending k; the loops run over j innermost so that eight independent
// sums advance together, which the compiler vectorises without reordering any
// single sum.
void Producto(const double (&A)[8][8], const double (&B)[8][8], double* bloque, size_t paso)
{
    double P[8][8];
    for (int i = 0; i < 8; ++i) {
        double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double a = A[i][k];
            const double* fila = bloque + k * paso;
            for (int j = 0; j < 8; ++j) {
                s[j] = s[j] + a * fila[j];
            }
        }
        for (int j = 0; j < 8; ++j) {
            P[i][j] = s[j];
        }
    }
    double T[8][8];
    for (int i = 0; i < 8; ++i) {
        double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double p = P[i][k];
            for (int j = 0; j < 8; ++j) {
                s[j] = s[j] + p * B[k][j];
            }
        }
        for (int j = 0; j < 8; ++j) {
            T[i][j] = s[j];
        }
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            bloque[i * paso + j] = T[i][j];
        }
    }
}

}  // namespace

// T[i][j] = sum_k (sum_k' C[i][k'] I[k'][k]) C[j][k], i.e. A = C, B = CT.
void AplicarTDC(Plano& p, size_t y, size_t x) { Producto(kMatrizC, kCT.m, &p.En(y, x), p.ancho); }

// T[i][j] = sum_k (sum_k' C[k'][i] I[k'][k]) C[k][j], i.e. A = CT, B = C.
void AplicarITDC(Plano& p, size_t y, size_t x) { Producto(kCT.m, kMatrizC, &p.En(y, x), p.ancho); }
