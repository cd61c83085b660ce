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

// Four doubles added and multiplied lane by lane, each lane exactly as a
// scalar would be: a row of a block is two of them.
typedef double V4 __attribute__((vector_size(32)));
// The same, at any address of a double (block rows lie anywhere in a plane).
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));

// Replaces the block by A x I x B. Every sum starts from 0 and adds its terms
// in ascending k; the eight sums of a row advance together in two vectors.
// Without contraction into fused multiply-adds (never enabled here), the AVX2
// clone computes every sum exactly as the plain one does.
__attribute__((target_clones("avx2", "default"))) void Producto(const double (&A)[8][8], const double (&B)[8][8],
                                                                double* bloque, size_t paso)
{
    V4 P[8][2];
    for (int i = 0; i < 8; ++i) {
        V4 s0 = {0, 0, 0, 0};
        V4 s1 = {0, 0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double a = A[i][k];
            const double* fila = bloque + k * paso;
            s0 = s0 + a * *reinterpret_cast<const V4u*>(fila);
            s1 = s1 + a * *reinterpret_cast<const V4u*>(fila + 4);
        }
        P[i][0] = s0;
        P[i][1] = s1;
    }
    // P holds all the block needs, so each finished row of T can go straight back.
    V4 B0[8], B1[8];
    for (int k = 0; k < 8; ++k) {
        B0[k] = *reinterpret_cast<const V4u*>(B[k]);
        B1[k] = *reinterpret_cast<const V4u*>(B[k] + 4);
    }
    for (int i = 0; i < 8; ++i) {
        V4 s0 = {0, 0, 0, 0};
        V4 s1 = {0, 0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double p = P[i][k / 4][k % 4];
            s0 = s0 + p * B0[k];
            s1 = s1 + p * B1[k];
        }
        *reinterpret_cast<V4u*>(bloque + i * paso) = s0;
        *reinterpret_cast<V4u*>(bloque + i * paso + 4) = s1;
    }
}

}  // namespace

// T[i][j] = sum_k (sum_k' C[i][k'] I[k'][k]) C[j][k], i.e. A = C, B = CT.
void AplicarTDC(Plano& p, size_t y, size_t x) { Producto(kMatrizC, kCT.m, &p.En(y, x), p.paso); }

// T[i][j] = sum_k (sum_k' C[k'][i] I[k'][k]) C[k][j], i.e. A = CT, B = C.
void AplicarITDC(Plano& p, size_t y, size_t x) { Producto(kCT.m, kMatrizC, &p.En(y, x), p.paso); }
