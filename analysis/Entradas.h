// The three inputs of analiza: the original and the marked image, in any format
// convertir reads (chosen by the extension: .bmp, .jpg, .jp2, .j2k, any letter
// case) and decoded in memory by the converter's own readers, and the mark file,
// read by the detector's reader.
//
// Only 24-bit colour is analysed, as the detector demands: a grey image, a
// bitmap of another depth, a CMYK JPEG or a JPEG 2000 image that is not three
// 8-bit planes is refused with the detector's own message.
#pragma once

#include "DetectarMarca.h"
#include "planar_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LiberaImagen {
    void operator()(PlanarImage* imagen) const { free_image(imagen); }
};
using Imagen = std::unique_ptr<PlanarImage, LiberaImagen>;

inline int32_t Ancho(const PlanarImage& imagen) { return imagen.x_end - imagen.x_origin; }
inline int32_t Alto(const PlanarImage& imagen) { return imagen.y_end - imagen.y_origin; }

struct ImagenLeida {
    Imagen imagen;              // three 8-bit planes red, green, blue; none on failure
    int64_t bytesFichero = 0;   // length of the file as stored
    std::string error;          // "RUTA: cause" on failure
};

// Reads and decodes the image file `ruta`.
ImagenLeida LeerImagen(const std::string& ruta);

struct MarcaLeida {
    std::vector<FilaMarca> filas;  // R rows of 22 values
    std::string error;             // "RUTA: cause" on failure
};

// Reads the first R rows of the mark file `ruta`; fewer numbers, a token that
// is not a number or a file that cannot be read is an error.
MarcaLeida LeerMarca(const std::string& ruta, size_t R);
