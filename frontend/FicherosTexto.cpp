/*
 * Turns the bytes of a text file into lines ending in CR LF. Both public readers only settle the
 * path and share Leer, which reports a failed open and passes the bytes to LineasConCrLf; that
 * decodes them first and then splits them.
 */
#include "FicherosTexto.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The tools write ASCII; a text of ours may be UTF-8 and an old one Latin-1.
QString Decodificar(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    // The whole text is decoded again, not just the bad bytes: "año" in Latin-1 is invalid UTF-8
    // and comes out right here.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return texto;
}

std::optional<QString> Leer(const Entorno& entorno, const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        entorno.mensajes->MostrarError(
            QStringLiteral("No se puede leer el fichero \"%1\": %2.").arg(ruta, f.errorString()));
        return std::nullopt;
    }
    return LineasConCrLf(f.readAll());
}

} // namespace

QString LineasConCrLf(const QByteArray& bytes)
{
    const QString texto = Decodificar(bytes);
    QString r;
    r.reserve(texto.size() + texto.size() / 8);
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\r')
            continue;
        r += QStringView(texto).mid(inicio, i - inicio);
        r += QStringLiteral("\r\n");
        // Skips the LF of a CR LF pair, which would otherwise begin the next line. A lone LF stays
        // inside its line.
        if (i + 1 < texto.size() && texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    // Ends a last line that had no line end: "a\rb" gives "a\r\nb\r\n". Empty input stays empty.
    if (inicio < texto.size()) {
        r += QStringView(texto).mid(inicio);
        r += QStringLiteral("\r\n");
    }
    return r;
}

std::optional<QString> LeerFicheroTexto(const Entorno& entorno, const QString& fichero)
{
    return Leer(entorno, EsFicheroInstalado(fichero) ? RutaInstalada(entorno, fichero) : RutaAuxiliar(entorno, fichero));
}

std::optional<QString> CargarTextoMarca(const Entorno& entorno, const QString& fichero)
{
    return Leer(entorno, fichero);
}
