/*
 * Checks EscribirBmp and LeerBmp against each other and against file images built in memory by
 * BytesBmp. Small images are written, their raw header bytes inspected, and the file read back and
 * compared. Then LeerBmp is given accepted variants of the format, inputs it must refuse with a
 * given FalloBmp, and a corpus of sample bitmaps when that is present. Files go by relative names,
 * so a CarpetaDeTrabajo must be alive before the first one is written. SCOPED_TRACE tells which
 * table row failed.
 */
#include "Ayuda.h"
#include "DibImagen.h"
#include "EscribirBmp.h"
#include "LeerBmp.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The four bytes are taken in host order, so comparing them with the little-endian fields of a BMP
// holds on a little-endian machine. There is no bounds check: at + 4 must not pass b.size().
uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v;
    // memcpy because the offsets used here (2, 10, 14, 34) are not multiples of 4, and reading
    // through a cast pointer would be misaligned.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The length comes from the block size less the header, so row padding is part of the result and
// two images compare equal only if their padding matches too.
std::vector<uint8_t> PixelesDe(const DibImagen& img)
{
    return {img.Pixeles(), img.Pixeles() + (img.BytesBloque() - kBytesCabeceraDib)};
}

TEST(EscribirBmp, WritesHeadersAndPaddedRowsThatReadBack)
{
    struct Caso {
        int32_t W;
        // Bytes per stored row: 3 * W rounded up to a multiple of 4. For W = 5 that is 15, stored
        // as 16.
        size_t paso;
    };
    // Widths 1 to 5 leave 1, 2, 3, 0 and 1 padding bytes, so each possible amount is covered.
    for (const Caso c : {Caso{1, 4}, Caso{2, 8}, Caso{3, 12}, Caso{4, 12}, Caso{5, 16}}) {
        SCOPED_TRACE(c.W);
        CarpetaDeTrabajo carpeta;
        std::optional<DibImagen> img = CrearDib24(c.W, 3);
        ASSERT_TRUE(img);
        const CabeceraDib nueva = img->Cabecera();
        EXPECT_EQ(nueva.biSize, 40u);
        EXPECT_EQ(nueva.biBitCount, 24);
        EXPECT_EQ(nueva.biSizeImage, 0u);
        EXPECT_EQ(img->BytesBloque(), 40 + c.paso * 3);
        for (size_t i = 0; i < c.paso * 3; ++i) {
            // The pattern also fills the padding. Its at most 48 values are all different and none
            // is 0, so a shifted, swapped or cleared byte shows up in the final comparison.
            img->Pixeles()[i] = static_cast<uint8_t>(i * 7 + 1);
        }

        ASSERT_EQ(EscribirBmp(&*img, "a.bmp"), kBmpEscrito);
        const std::string b = LeerFichero("a.bmp");
        // 54 is the 14-byte file header plus the 40-byte info header; for W = 5 the file has 54 +
        // 48 = 102 bytes. The assertion also guards the fixed offsets read below.
        ASSERT_EQ(b.size(), 54 + c.paso * 3);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(U32(b, 2), 54 + c.paso * 3);
        EXPECT_EQ(U32(b, 10), 54u);
        EXPECT_EQ(U32(b, 14), 40u);
        EXPECT_EQ(U32(b, 34), c.paso * 3);
        // The field was 0 after CrearDib24: EscribirBmp fills it in the caller's image as well as
        // in the file.
        EXPECT_EQ(img->Cabecera().biSizeImage, c.paso * 3);

        const LecturaBmp l = LeerBmp("a.bmp");
        ASSERT_TRUE(l.imagen) << l.causa;
        EXPECT_EQ(l.imagen->Ancho(), c.W);
        EXPECT_EQ(l.imagen->Alto(), 3);
        EXPECT_EQ(PixelesDe(*l.imagen), PixelesDe(*img));
    }
}

TEST(EscribirBmp, ReportsMissingImageAndUnwritableFile)
{
    CarpetaDeTrabajo carpeta;
    EXPECT_EQ(EscribirBmp(nullptr, "a.bmp"), kBmpSinImagen);
    std::optional<DibImagen> img = CrearDib24(2, 2);
    // The parent folders do not exist and must not be created; the listing at the end would show
    // them.
    EXPECT_EQ(EscribirBmp(&*img, "no/existe/a.bmp"), kBmpNoSeEscribe);
    // A folder that already has the target name makes the write fail at a later point than a
    // missing parent does.
    std::filesystem::create_directory("d.bmp");
    EXPECT_EQ(EscribirBmp(&*img, "d.bmp"), kBmpNoSeEscribe);
    EXPECT_EQ(FicherosEn("."), std::vector<std::string>{"d.bmp"});  // no temporary left behind
}

TEST(LeerBmp, AcceptsTheVariantsOfTheFormat)
{
    // Width 5 gives each row one padding byte, so the expected 48 bytes include 3 that belong to
    // no pixel.
    const int32_t W = 5, H = 3;
    const std::vector<uint8_t> px = PixelesAzar(W, H, 1);
    const size_t datos = Paso(W) * H;  // 48
    struct Caso {
        const char* nombre;
        OpcionesBmp o;
        size_t leidos;  // leading pixel bytes the file supplies; the rest must read as 0
    };
    // The bytes kept are the smallest of what the file holds, what its header promises and what
    // the rows need. A cut of 5 leaves 43 bytes, a promise of 10 keeps 10 although 48 are there,
    // and a promise of 4000 is held to 48.
    const Caso casos[] = {
        {"plain", {}, datos},
        {"biSizeImage 0 is worked out", {.biSizeImage = 0}, datos},
        {"bfOffBits 0 means right after 54 bytes", {.offBits = 0}, datos},
        {"colour table and gap skipped", {.hueco = 8, .clrUsed = 2}, datos},
        {"124-byte header", {.biSize = 124}, datos},
        {"pixel data cut short", {.recorte = 5}, datos - 5},
        {"header promises fewer bytes than the rows need", {.biSizeImage = 10}, 10},
        {"header promises more bytes than the rows need", {.biSizeImage = 4000}, datos},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaDeTrabajo carpeta;
        EscribirFichero("a.bmp", BytesBmp(W, H, px, c.o));
        const LecturaBmp l = LeerBmp("a.bmp");
        ASSERT_TRUE(l.imagen) << l.causa;
        const CabeceraDib cab = l.imagen->Cabecera();
        // Whatever header the file had, the image in memory carries a plain 40-byte one without
        // colour table and with the full computed size, even when the pixel data was short.
        EXPECT_EQ(cab.biSize, 40u);
        EXPECT_EQ(cab.biWidth, W);
        EXPECT_EQ(cab.biHeight, H);
        EXPECT_EQ(cab.biSizeImage, datos);
        EXPECT_EQ(cab.biClrUsed, 0u);
        std::vector<uint8_t> esperado(datos, 0);
        std::copy(px.begin(), px.begin() + static_cast<long>(c.leidos), esperado.begin());
        EXPECT_EQ(PixelesDe(*l.imagen), esperado);
    }
}

TEST(LeerBmp, RefusesWhatItCannotRead)
{
    const std::vector<uint8_t> px = PixelesAzar(4, 4, 2);
    // The explicit length is needed because the data contains zero bytes, at which a plain C
    // string would end. It counts the 59 bytes listed plus the literal's own terminator.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                           "\xFF\xDB\x00\x43\x00\x08\x06\x06\x07\x06\x05\x08\x07\x07\x07\x09\x09\x08\x0A\x0C"
                           "\x14\x0D\x0C\x0B\x0B\x0C\x19\x12\x13\x0F\x14\x1D\x1A\x1F\x1E\x1D\x1A\x1C\x1C",
                           60);
    struct Caso {
        const char* nombre;
        std::string bytes;
        FalloBmp fallo;
    };
    // No24Bpp also stands for files too short to hold headers or pixels. Dimensiones covers zero,
    // negative and excessive sizes: 40000 x 40000 would need 4,800,000,000 pixel bytes, while px
    // supplies 48.
    const Caso casos[] = {
        {"8 bits per pixel", BytesBmp(4, 4, px, {.bits = 8}), FalloBmp::No24Bpp},
        {"32 bits per pixel", BytesBmp(4, 4, px, {.bits = 32}), FalloBmp::No24Bpp},
        {"a JPEG named .bmp", jpeg, FalloBmp::No24Bpp},
        {"20 bytes", BytesBmp(4, 4, px).substr(0, 20), FalloBmp::No24Bpp},
        {"empty", "", FalloBmp::No24Bpp},
        {"core header", BytesBmp(4, 4, px, {.biSize = 12}), FalloBmp::No24Bpp},
        {"no pixel data", BytesBmp(4, 4, px, {.recorte = px.size()}), FalloBmp::No24Bpp},
        {"pixels beyond the end", BytesBmp(4, 4, px, {.offBits = 5000}), FalloBmp::No24Bpp},
        {"width 0", BytesBmp(0, 4, px), FalloBmp::Dimensiones},
        {"negative height", BytesBmp(4, -4, px), FalloBmp::Dimensiones},
        {"negative width", BytesBmp(-4, 4, px), FalloBmp::Dimensiones},
        {"pixel count overflows", BytesBmp(0x7FFFFFFF, 0x7FFFFFFF, px), FalloBmp::Dimensiones},
        {"over the size limit", BytesBmp(40000, 40000, px), FalloBmp::Dimensiones},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaDeTrabajo carpeta;
        EscribirFichero("a.bmp", c.bytes);
        const LecturaBmp l = LeerBmp("a.bmp");
        EXPECT_FALSE(l.imagen);
        EXPECT_EQ(l.fallo, c.fallo);
        EXPECT_FALSE(l.causa.empty());
    }
    CarpetaDeTrabajo carpeta;
    const LecturaBmp l = LeerBmp("no_existe.bmp");
    EXPECT_EQ(l.fallo, FalloBmp::NoSeAbre);
    EXPECT_NE(l.causa.find("No such file"), std::string::npos);
}

// Every sample of the BMP suite is read or refused without a fault; the
// plain 24-bit one is read.
TEST(LeerBmp, HandlesEveryBitmapOfTheSuite)
{
    const std::filesystem::path suite = std::filesystem::path(QVE_CORPUS_DIR) / "bmpsuite";
    // The corpus is optional, so its absence skips the test instead of failing it.
    if (!std::filesystem::exists(suite)) {
        GTEST_SKIP() << "no corpus at " << suite;
    }
    int leidos = 0;
    for (const char* sub : {"g", "q", "b"}) {
        for (const auto& e : std::filesystem::directory_iterator(suite / sub)) {
            // A refusal is fine here; the loop mainly shows that LeerBmp returns for each sample.
            const LecturaBmp l = LeerBmp(e.path().string());
            if (l.imagen) {
                EXPECT_EQ(l.imagen->Cabecera().biBitCount, 24) << e.path();
                ++leidos;
            }
        }
    }
    // Without this a reader that refused everything would pass the loop.
    EXPECT_GT(leidos, 0);
    const LecturaBmp rgb24 = LeerBmp((suite / "g" / "rgb24.bmp").string());
    ASSERT_TRUE(rgb24.imagen);
    // 127 pixels take 381 bytes, so the rows of this sample are padded to 384.
    EXPECT_EQ(rgb24.imagen->Ancho(), 127);
    EXPECT_EQ(rgb24.imagen->Alto(), 64);
    EXPECT_EQ(LeerBmp((suite / "g" / "pal8.bmp").string()).fallo, FalloBmp::No24Bpp);
}

}  // namespace
