/*
 * Writes an image as a bitmap file: a 14-byte file header, then the image's block in one piece,
 * because the block already holds the information header and rows in file order. EscribirBmpEn
 * does this on any open stream, while EscribirBmp gives it a stream from SalidaAtomica and reports
 * success only after Confirmar.
 */
#include "EscribirBmp.h"

#include "SalidaAtomica.h"

uint16_t EscribirBmpEn(DibImagen* imagen, std::FILE* flujo)
{
    if (imagen == nullptr) {
        return kBmpSinImagen;
    }
    CabeceraDib c = imagen->Cabecera();
    // The size comes from the header's dimensions and is stored before the block is written, so
    // the file carries it too. A 5x2 image has 16 x 2 = 32 pixel bytes and bfSize 86.
    const uint64_t bytes = PasoFila(c.biWidth) * static_cast<uint64_t>(c.biHeight);
    c.biSizeImage = static_cast<uint32_t>(bytes);
    imagen->PonerCabecera(c);

    // Every image of this program has a 40-byte header and no colour table.
    const uint32_t offBits = 14 + kBytesCabeceraDib;
    const uint32_t bfSize = offBits + c.biSizeImage;
    const uint8_t cabecera[14] = {
        'B', 'M',
        static_cast<uint8_t>(bfSize), static_cast<uint8_t>(bfSize >> 8),
        static_cast<uint8_t>(bfSize >> 16), static_cast<uint8_t>(bfSize >> 24),
        0, 0, 0, 0,
        static_cast<uint8_t>(offBits), static_cast<uint8_t>(offBits >> 8),
        static_cast<uint8_t>(offBits >> 16), static_cast<uint8_t>(offBits >> 24),
    };
    const size_t resto = kBytesCabeceraDib + static_cast<size_t>(bytes);
    if (std::fwrite(cabecera, 1, sizeof cabecera, flujo) != sizeof cabecera ||
        std::fwrite(imagen->Bloque(), 1, resto, flujo) != resto) {
        return kBmpNoSeEscribe;
    }
    return kBmpEscrito;
}

uint16_t EscribirBmp(DibImagen* imagen, const std::string& nombre)
{
    if (imagen == nullptr) {
        return kBmpSinImagen;
    }
    SalidaAtomica salida;
    std::FILE* f = salida.Abrir(nombre);
    if (f == nullptr) {
        return kBmpNoSeEscribe;
    }
    const uint16_t estado = EscribirBmpEn(imagen, f);
    if (estado != kBmpEscrito) {
        return estado;
    }
    return salida.Confirmar() ? kBmpEscrito : kBmpNoSeEscribe;
}
