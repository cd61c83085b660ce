#include "Entradas.h"

#include "LectorMarca.h"
#include "LeerBmp.h"
#include "bmp.h"
#include "file_type.h"
#include "jpeg2000.h"
#include "jpeg_codec.h"
#include "simple_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Cierra {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Fichero = std::unique_ptr<std::FILE, Cierra>;

constexpr char kDemasiadoGrande[] = "imagen demasiado grande o memoria insuficiente";

// What the start of a bitmap file says: bits per pixel (offset 28 of the
// information headers of 40 bytes and more), width and height (offsets 18
// and 22); bits -1 when the file does not start like a bitmap.
struct CabeceraBmp {
    int bits = -1;
    int32_t ancho = 0, alto = 0;
};

CabeceraBmp LeerCabeceraBmp(std::FILE* f)
{
    uint8_t c[30];
    const size_t leidos = std::fread(c, 1, sizeof c, f);
    std::rewind(f);
    CabeceraBmp r;
    if (leidos < sizeof c || c[0] != 'B' || c[1] != 'M') {
        return r;
    }
    const auto entero = [&](int i) {
        return static_cast<int32_t>(static_cast<uint32_t>(c[i]) | static_cast<uint32_t>(c[i + 1]) << 8 |
                                    static_cast<uint32_t>(c[i + 2]) << 16 | static_cast<uint32_t>(c[i + 3]) << 24);
    };
    r.bits = c[28] | c[29] << 8;
    if (entero(14) >= 40) {
        r.ancho = entero(18);
        r.alto = entero(22);
    }
    return r;
}

// The cause of a reader's failure code, per format.
std::string CausaBmp(int codigo)
{
    switch (codigo) {
    case -2:
        return kDemasiadoGrande;
    case -5:
        return "mapa de bits de otra clase (bits por píxel, compresión o cabecera distintos, o sin píxeles)";
    default:
        return "no es un mapa de bits o está incompleto";
    }
}

std::string CausaJpeg(int codigo)
{
    switch (codigo) {
    case -2:
        return kDemasiadoGrande;
    case -4:
        return kAvisoBpp;  // CMYK or YCCK
    default:
        return "no es un JPEG válido o está dañado";
    }
}

std::string CausaJpeg2000(int codigo)
{
    return codigo == -2 ? kDemasiadoGrande : "no es un JPEG 2000 válido o está dañado";
}

// Three 8-bit unsigned planes of one size at the origin: what a 24-bit bitmap holds.
bool EsColor24(const PlanarImage& imagen)
{
    return is_simple_image(&imagen) && imagen.plane_count == 3 && imagen.x_origin == 0 && imagen.y_origin == 0;
}

}  // namespace

ImagenLeida LeerImagen(const std::string& ruta)
{
    ImagenLeida r;
    const FileType tipo = file_type_of(ruta.c_str());
    // convertir also knows .png; the analysis takes the workbench's image formats only.
    if (tipo == FileType::unknown || tipo == FileType::png) {
        r.error = ruta + ": formato no reconocido (se espera .bmp, .jpg, .jp2 o .j2k)";
        return r;
    }
    Fichero f(std::fopen(ruta.c_str(), "rb"));
    if (!f) {
        r.error = ruta + ": no se puede abrir: " + std::strerror(errno);
        return r;
    }
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        r.bytesFichero = std::ftell(f.get());
    }
    std::rewind(f.get());

    PlanarImage* imagen = nullptr;
    int codigo = 0;
    std::string causa;
    switch (tipo) {
    case FileType::bmp: {
        const CabeceraBmp cabecera = LeerCabeceraBmp(f.get());
        if (cabecera.bits > 0 && cabecera.bits != 24) {
            r.error = ruta + ": " + kAvisoBpp;
            return r;
        }
        // As desmarca: only bottom-up rows (a positive height) are read.
        if (cabecera.ancho < 0 || cabecera.alto < 0) {
            r.error = ruta + ": dimensiones no válidas: " + std::to_string(cabecera.ancho) + "x" +
                      std::to_string(cabecera.alto) +
                      (cabecera.alto < 0 ? " (filas de arriba abajo: solo se leen mapas de bits de abajo arriba)" : "");
            return r;
        }
        codigo = read_bmp(f.get(), &imagen);
        causa = CausaBmp(codigo);
        break;
    }
    case FileType::jpg:
        // The recoverable reader gives -1 where the library would end the program.
        codigo = read_jpeg_recoverable(f.get(), &imagen, kMaxImagePixels);
        causa = CausaJpeg(codigo);
        break;
    default:
        codigo = read_jpeg2000_file(f.get(), &imagen);
        causa = CausaJpeg2000(codigo);
        break;
    }
    r.imagen.reset(imagen);
    if (codigo != 0 || !r.imagen) {
        r.imagen.reset();
        r.error = ruta + ": " + causa;
        return r;
    }
    if (!EsColor24(*r.imagen)) {
        r.imagen.reset();
        r.error = ruta + ": " + kAvisoBpp;
    }
    return r;
}

MarcaLeida LeerMarca(const std::string& ruta, size_t R)
{
    MarcaLeida r;
    Fichero f(std::fopen(ruta.c_str(), "rb"));
    if (!f) {
        r.error = ruta + ": no se puede abrir: " + std::strerror(errno);
        return r;
    }
    LectorMarca lector(f.get());
    r.filas.resize(R);
    for (size_t k = 0; k < R; ++k) {
        if (!lector.LeerFila(r.filas[k].data())) {
            r.filas.clear();
            if (!lector.Error().empty()) {
                r.error = ruta + ": " + lector.Error();
            } else {
                r.error = ruta + ": tiene " + std::to_string(lector.Leidos()) + " números y se esperan " +
                          std::to_string(R * kTamZigzag) + " (22 por cada uno de los " + std::to_string(R) +
                          " bloques)";
            }
            return r;
        }
    }
    return r;
}
