#include "Ataques.h"

#include "Analisis.h"
#include "DibImagen.h"
#include "jpeg2000.h"
#include "jpeg_codec.h"
#include "simple_image.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The JPEG library's standard error manager (the converter's) prints some
// remarks at trace level 0, such as "Caution: quantization tables are too
// coarse for baseline JPEG" at low qualities; convertir shows them, but in
// analiza they would mix with the progress lines. Standard error is therefore
// sent to /dev/null while a JPEG is coded, one coding at a time; a fatal
// library error, which ends the program there, gets its line back from
// RestaurarError.
std::mutex gSilencio;
int gErrorGuardado = -1;

void RestaurarError()
{
    if (gErrorGuardado >= 0) {
        dup2(gErrorGuardado, STDERR_FILENO);
        std::fputs("analiza: la biblioteca JPEG falló al codificar una copia de la imagen marcada\n", stderr);
    }
}

class SinErrores {
public:
    SinErrores() : cierre_(gSilencio)
    {
        static const bool registrado = std::atexit(RestaurarError) == 0;
        (void)registrado;
        std::fflush(stderr);
        const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nulo >= 0) {
            gErrorGuardado = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
            if (gErrorGuardado >= 0) {
                dup2(nulo, STDERR_FILENO);
            }
            close(nulo);
        }
    }
    ~SinErrores()
    {
        if (gErrorGuardado >= 0) {
            std::fflush(stderr);
            dup2(gErrorGuardado, STDERR_FILENO);
            close(gErrorGuardado);
            gErrorGuardado = -1;
        }
    }
    SinErrores(const SinErrores&) = delete;
    SinErrores& operator=(const SinErrores&) = delete;

private:
    std::lock_guard<std::mutex> cierre_;
};

Codificado CodificarCalidad(const PlanarImage& imagen, int calidad)
{
    Codificado c;
    char* datos = nullptr;
    size_t largo = 0;
    std::FILE* flujo = open_memstream(&datos, &largo);
    if (flujo == nullptr) {
        c.error = "memoria insuficiente";
        return c;
    }
    int codigo = 0;
    {
        SinErrores silencio;
        codigo = write_jpeg(flujo, &imagen, calidad);
    }
    const bool cerrado = std::fclose(flujo) == 0;
    if (codigo == 0 && cerrado) {
        c.bytes.assign(reinterpret_cast<uint8_t*>(datos), reinterpret_cast<uint8_t*>(datos) + largo);
    } else {
        c.error = codigo == -2 || !cerrado ? "memoria insuficiente" : "el codificador JPEG rechaza la imagen";
    }
    std::free(datos);
    return c;
}

// Row y (top first) of plane 0 red, 1 green or 2 blue of 24-bit rows.
struct Filas {
    const uint8_t* pixeles;
    int32_t W, H;
    size_t paso;

    static void Fila(void* filas, int32_t plano, int64_t y, int32_t* fila)
    {
        const auto& f = *static_cast<const Filas*>(filas);
        const uint8_t* p = f.pixeles + (static_cast<size_t>(f.H) - 1 - static_cast<size_t>(y)) * f.paso + (2 - plano);
        for (int32_t x = 0; x < f.W; ++x) {
            fila[x] = p[3 * static_cast<size_t>(x)];
        }
    }
};

// "the JPEG 2000 coder does not fit into N bytes"
Codificado NoCabe(int64_t presupuesto)
{
    Codificado c;
    c.noCabe = true;
    c.error = "el codificador JPEG 2000 no cabe en " + std::to_string(presupuesto) + " bytes";
    return c;
}

}  // namespace

void EscribirLinea(std::FILE* flujo, const std::string& linea)
{
    std::lock_guard<std::mutex> cierre(gSilencio);
    std::fprintf(flujo, "%s\n", linea.c_str());
    std::fflush(flujo);
}

const char* NombreAtaque(TipoAtaque tipo)
{
    switch (tipo) {
    case TipoAtaque::Jpeg:
        return "jpeg";
    case TipoAtaque::JpegSinPerdidas:
        return "jpeg_sin_perdidas";
    case TipoAtaque::Jp2:
        return "jp2";
    case TipoAtaque::Ruido:
        return "ruido";
    case TipoAtaque::Desenfoque:
        return "desenfoque";
    case TipoAtaque::Mediana:
        return "mediana";
    case TipoAtaque::Enfoque:
        return "enfoque";
    case TipoAtaque::Brillo:
        return "brillo";
    case TipoAtaque::Contraste:
        return "contraste";
    case TipoAtaque::Gamma:
        return "gamma";
    case TipoAtaque::Desplazamiento:
        return "desplazamiento";
    case TipoAtaque::Recorte:
        return "recorte";
    case TipoAtaque::Escala:
        return "escala";
    case TipoAtaque::Rotacion:
        return "rotacion";
    case TipoAtaque::Volteo:
        return "volteo";
    case TipoAtaque::Filas:
        return "filas";
    default:
        return "ninguno";
    }
}

int64_t PresupuestoJp2(int32_t W, int32_t H, double razon)
{
    const double bytes = 3.0 * W * H / razon;
    if (!(bytes <= 2147483647.0)) {
        return -1;
    }
    return static_cast<int64_t>(bytes);
}

Codificado CodificarJpeg(const PlanarImage& imagen, const Ataque& ataque)
{
    return CodificarCalidad(imagen, ataque.tipo == TipoAtaque::JpegSinPerdidas ? -1 : ataque.calidad);
}

std::vector<Codificado> CodificarJp2(const uint8_t* pixeles, int32_t W, int32_t H, const std::vector<Ataque>& ataques)
{
    std::vector<Codificado> c(ataques.size());
    // The budgets the coder is asked for, and which copy each is.
    std::vector<int32_t> presupuestos;
    std::vector<size_t> copias;
    for (size_t i = 0; i < ataques.size(); ++i) {
        const int64_t presupuesto = PresupuestoJp2(W, H, ataques[i].razon);
        if (presupuesto < 0) {
            c[i].error = "la razón da un presupuesto de más de 2147483647 bytes";
        } else if (presupuesto == 0) {
            c[i] = NoCabe(presupuesto);
        } else {
            presupuestos.push_back(static_cast<int32_t>(presupuesto));
            copias.push_back(i);
        }
    }
    if (presupuestos.empty()) {
        return c;
    }
    // The image as the converter's readers give it, its samples coming from the rows.
    ImagePlane planos[3];
    for (ImagePlane& p : planos) {
        p = ImagePlane{1, 1, 8, 0, nullptr};
    }
    const PlanarImage forma{W, H, 0, 0, 3, planos};
    Filas filas{pixeles, W, H, static_cast<size_t>(PasoFila(W))};
    // Reversible, one quality layer per budget cut by OpenJPEG's rate
    // allocation, as `opj_compress -r R1,R2,...`: each copy fills its budget,
    // unless the whole lossless stream is smaller.
    std::vector<uint8_t*> salidas(presupuestos.size(), nullptr);
    std::vector<int32_t> largos(presupuestos.size(), 0), enteras(presupuestos.size(), 0);
    const int r = encode_jpeg2000_layered_from_rows(&forma, Filas::Fila, &filas, presupuestos.data(),
                                                    static_cast<int32_t>(presupuestos.size()), 0, 6, 0,
                                                    salidas.data(), largos.data(), enteras.data());
    for (size_t k = 0; k < copias.size(); ++k) {
        Codificado& copia = c[copias[k]];
        if (r == -2) {
            copia.error = "memoria insuficiente";
        } else if (r != 1) {
            copia.error = "el codificador JPEG 2000 rechaza la imagen";
        } else if (salidas[k] == nullptr) {
            // An image of three 8-bit planes can always be coded: no output is the budget.
            copia = NoCabe(presupuestos[k]);
        } else {
            copia.bytes.assign(salidas[k], salidas[k] + largos[k]);
            copia.entera = enteras[k] == 1;
        }
        std::free(salidas[k]);
    }
    return c;
}

Decodificado Decodificar(const std::vector<uint8_t>& bytes, const Ataque& ataque, int32_t W, int32_t H)
{
    Decodificado d;
    PlanarImage* leida = nullptr;
    bool hecho = false;
    if (ataque.tipo == TipoAtaque::Jp2) {
        hecho = decode_jpeg2000(bytes.data(), static_cast<int64_t>(bytes.size()), &leida) > 0;
    } else {
        std::FILE* flujo = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
        if (flujo != nullptr) {
            hecho = read_jpeg_recoverable(flujo, &leida, kMaxImagePixels) == 0;
            std::fclose(flujo);
        }
    }
    Imagen imagen(leida);
    if (!hecho || !imagen) {
        d.error = "la copia atacada no se puede decodificar";
    } else if (Ancho(*imagen) != W || Alto(*imagen) != H) {
        d.error = "la copia atacada no tiene el tamaño de la marcada";
    } else {
        d.pixeles = PixelesDibSoltando(std::move(imagen));
    }
    return d;
}
