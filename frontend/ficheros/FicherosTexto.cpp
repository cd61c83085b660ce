#include "FicherosTexto.h"

#include "Entorno.h"
#include <QFile>
#include <QStringDecoder>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr qint64 kTrozo = 1 << 20;

bool EsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: tens of megabytes are looked at.
    const char* p = bytes.data();
    const char* const fin = p + bytes.size();
    quint64 altos = 0;
    for (; fin - p >= 8; p += 8) {
        quint64 ocho;
        std::memcpy(&ocho, p, 8);
        altos |= ocho;
    }
    for (; p < fin; ++p)
        altos |= static_cast<unsigned char>(*p);
    return (altos & 0x8080808080808080ULL) == 0;
}

// Runs bytes through a decoder that is there to see errors, a piece at a time.
void Comprobar(QStringDecoder& decodificador, QByteArrayView bytes)
{
    constexpr qsizetype kPieza = 64 * 1024;
    std::vector<QChar> basura(static_cast<size_t>(decodificador.requiredSpace(kPieza)));
    for (qsizetype i = 0; i < bytes.size(); i += kPieza)
        decodificador.appendToBuffer(basura.data(), bytes.sliced(i, qMin(kPieza, bytes.size() - i)));
}

bool EsUtf8(QByteArrayView bytes)
{
    if (EsAscii(bytes))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    Comprobar(utf8, bytes);
    // A character cut short at the end is an error too.
    Comprobar(utf8, "\n");
    return !utf8.hasError();
}

// Whether every line already ends with CR LF (an empty text has no line).
bool TerminadasConCrLf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!bytes.endsWith("\r\n"))
        return false;
    for (qsizetype i = bytes.indexOf('\r'); i >= 0; i = bytes.indexOf('\r', i + 2))
        if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            return false;
    return true;
}

QByteArray ConFinesDeLinea(QByteArrayView bytes)
{
    QByteArray r;
    r.reserve(bytes.size() + bytes.size() / 8 + 2);
    FinesDeLinea fines;
    fines.Anadir(bytes, r);
    fines.Terminar(r);
    return r;
}

QString MensajeLectura(const QFile& f)
{
    return QStringLiteral("No se puede leer el fichero \"%1\": %2.").arg(f.fileName(), f.errorString());
}

// A mark file is tens of megabytes: its block asks the kernel for huge pages,
// since faulting it in 4 KiB at a time costs more than reading it, above all
// in virtual machines. The advice changes neither the contents nor how the
// block is released.
void PaginasGrandes(QByteArray& bloque)
{
    constexpr quintptr kPaginaGrande = 2 << 20;
    const auto inicio = reinterpret_cast<quintptr>(bloque.data());
    const quintptr primera = (inicio + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
    const quintptr ultima = (inicio + static_cast<quintptr>(bloque.size())) & ~(kPaginaGrande - 1);
    if (ultima >= primera + 2 * kPaginaGrande)
        ::madvise(reinterpret_cast<void*>(primera), ultima - primera, MADV_HUGEPAGE);
}

std::optional<QByteArray> LeerBytes(const Entorno& entorno, const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        entorno.mensajes->MostrarError(MensajeLectura(f));
        return std::nullopt;
    }
    // One block of the file's size, then whatever it has grown by meanwhile.
    QByteArray bytes(f.size(), Qt::Uninitialized);
    PaginasGrandes(bytes);
    const qint64 leidos = f.read(bytes.data(), bytes.size());
    if (leidos >= 0) {
        bytes.truncate(leidos);
        bytes += f.readAll();
    }
    if (leidos < 0 || f.error() != QFileDevice::NoError) {
        entorno.mensajes->MostrarError(MensajeLectura(f));
        return std::nullopt;
    }
    return bytes;
}

QString RutaTexto(const Entorno& entorno, const QString& fichero)
{
    return EsFicheroInstalado(fichero) ? RutaInstalada(entorno, fichero) : RutaAuxiliar(entorno, fichero);
}

} // namespace

void FinesDeLinea::Anadir(QByteArrayView trozo, QByteArray& destino)
{
    const char* p = trozo.data();
    const char* const fin = p + trozo.size();
    if (retorno_ && p < fin) {
        retorno_ = false;
        if (*p == '\n')
            ++p;
    }
    while (p < fin) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(fin - p)));
        const char* hasta = cr ? cr : fin;
        if (hasta > p) {
            destino.append(p, hasta - p);
            abierta_ = true;
        }
        if (!cr)
            break;
        destino.append("\r\n", 2);
        abierta_ = false;
        p = cr + 1;
        if (p == fin)
            retorno_ = true;
        else if (*p == '\n')
            ++p;
    }
}

void FinesDeLinea::Terminar(QByteArray& destino)
{
    if (abierta_)
        destino.append("\r\n", 2);
    abierta_ = false;
    retorno_ = false;
}

QString LineasConCrLf(const QByteArray& bytes)
{
    const QByteArray lineas = ConFinesDeLinea(bytes);
    return EsUtf8(lineas) ? QString::fromUtf8(lineas) : QString::fromLatin1(lineas);
}

QByteArray LineasConCrLfUtf8(const QByteArray& bytes)
{
    if (!EsUtf8(bytes))
        return ConFinesDeLinea(QString::fromLatin1(bytes).toUtf8());
    return TerminadasConCrLf(bytes) ? bytes : ConFinesDeLinea(bytes);
}

std::optional<QString> LeerFicheroTexto(const Entorno& entorno, const QString& fichero)
{
    const std::optional<QByteArray> bytes = LeerBytes(entorno, RutaTexto(entorno, fichero));
    if (!bytes)
        return std::nullopt;
    return LineasConCrLf(*bytes);
}

std::optional<QByteArray> CargarTextoMarca(const Entorno& entorno, const QString& fichero)
{
    const std::optional<QByteArray> bytes = LeerBytes(entorno, fichero);
    if (!bytes)
        return std::nullopt;
    return LineasConCrLfUtf8(*bytes);
}

bool CopiarFicheroTexto(const Entorno& entorno, const QString& fichero, QFileDevice& destino, QByteArrayView cola)
{
    QFile origen(RutaTexto(entorno, fichero));
    if (!origen.open(QIODevice::ReadOnly)) {
        entorno.mensajes->MostrarError(MensajeLectura(origen));
        return false;
    }
    const auto errorEscritura = [&] {
        entorno.mensajes->MostrarError(QStringLiteral("No se puede escribir el fichero \"%1\": %2.")
                                           .arg(destino.fileName(), destino.errorString()));
        return false;
    };
    if (!destino.open(QIODevice::WriteOnly))
        return errorEscritura();
    // A text that is not UTF-8 is Latin-1, which is known only at its end:
    // then it is written again, each piece turned into UTF-8. What is
    // checked is what is written, whose last line ends with CR LF: a
    // character cut short at the end is an error there.
    for (const bool latin1 : {false, true}) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        bool comprobar = false;  // from the first byte that is not ASCII on
        FinesDeLinea fines;
        QByteArray trozo(kTrozo, Qt::Uninitialized), salida;
        salida.reserve(kTrozo + kTrozo / 8 + 2);
        if (!origen.seek(0) || !destino.seek(0) || !destino.resize(0))
            return errorEscritura();
        for (;;) {
            const qint64 n = origen.read(trozo.data(), kTrozo);
            if (n < 0) {
                entorno.mensajes->MostrarError(MensajeLectura(origen));
                return false;
            }
            salida.resize(0);  // the room stays for the next piece
            if (n == 0) {
                fines.Terminar(salida);
                salida.append(cola);
            } else {
                const QByteArrayView leido(trozo.constData(), n);
                if (latin1)
                    fines.Anadir(QString::fromLatin1(leido).toUtf8(), salida);
                else
                    fines.Anadir(leido, salida);
            }
            if (!latin1 && (comprobar = comprobar || !EsAscii(salida)))
                Comprobar(utf8, salida);
            if (destino.write(salida) != salida.size())
                return errorEscritura();
            if (n == 0)
                break;
        }
        if (latin1 || !utf8.hasError())
            break;
    }
    return true;
}
