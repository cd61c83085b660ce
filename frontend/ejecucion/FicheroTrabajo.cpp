/*
 * Replaces a work file in one step: the pieces go into a temporary file beside the target, and a
 * rename then puts it in the target's place.
 */
#include "FicheroTrabajo.h"

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool EscribirFicheroTrabajo(const QString& ruta, std::initializer_list<QByteArrayView> trozos, QString& error)
{
    const auto escribir = [&trozos](QFile& f) {
        for (QByteArrayView t : trozos)
            if (f.write(t.data(), t.size()) != t.size())
                return false;
        // Buffered bytes go out here, so that a write error such as a full disk shows before the
        // rename.
        return f.flush();
    };
    QTemporaryFile temporal(ruta + QStringLiteral(".XXXXXX"));
    if (temporal.open()) {
        if (!escribir(temporal)) {
            error = temporal.errorString();
            // Auto-removal is still on, so leaving here deletes the temporary file.
            return false;
        }
        temporal.close();
        if (std::rename(QFile::encodeName(temporal.fileName()).constData(), QFile::encodeName(ruta).constData()) !=
            0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        temporal.setAutoRemove(false);
        return true;
    }
    QFile directo(ruta);
    if (directo.open(QIODevice::WriteOnly | QIODevice::Truncate) && escribir(directo))
        return true;
    error = directo.errorString();
    return false;
}
