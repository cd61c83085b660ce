/*
 * Checks which output files are already on disk and lets a command go on only with the user's
 * agreement, asked file by file or once for a whole set. Nothing is deleted or written here.
 */
#include "Reemplazar.h"

#include <QFileInfo>

bool PermitirReemplazo(ServicioPreguntas& preguntas, const QStringList& ficheros)
{
    for (const QString& fichero : ficheros) {
        // A link whose target is gone is still something of the user's.
        const QFileInfo info(fichero);
        // exists() follows a link to its target, so a dangling link needs isSymLink() to be
        // noticed.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!preguntas.PreguntarSiNo(QStringLiteral("El fichero \"%1\" ya existe. ¿Reemplazarlo?").arg(fichero)))
            return false;
    }
    return true;
}

bool PermitirReemplazoJuntos(ServicioPreguntas& preguntas, const QStringList& ficheros)
{
    QStringList existen;
    for (const QString& fichero : ficheros) {
        const QFileInfo info(fichero);
        if (info.exists() || info.isSymLink())
            existen << fichero;
    }
    // An empty list passes straight through and returns true without a question.
    if (existen.size() <= 1)
        return PermitirReemplazo(preguntas, existen);
    return preguntas.PreguntarSiNo(QStringLiteral("Ya existen estos ficheros:\n\n%1\n\n¿Reemplazarlos todos?")
                                       .arg(existen.join(u'\n')));
}
