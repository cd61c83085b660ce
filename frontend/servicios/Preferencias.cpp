/*
 * Stores window geometry, recent files and attack choices through QSettings, opened anew in each
 * call. The default constructor uses the application's organization and name, so these must be set
 * first.
 */
#include "Preferencias.h"

#include <QSettings>

namespace {
const QString kGeometria = QStringLiteral("ventana/geometria");
const QString kRecientes = QStringLiteral("recientes");
} // namespace

QByteArray GeometriaGuardada()
{
    return QSettings().value(kGeometria).toByteArray();
}

void GuardarGeometria(const QByteArray& geometria)
{
    QSettings().setValue(kGeometria, geometria);
}

QStringList FicherosRecientes()
{
    // Cut on reading too, so a longer stored list is not passed on.
    return QSettings().value(kRecientes).toStringList().mid(0, kMaximoRecientes);
}

void AnadirReciente(const QString& fichero)
{
    QStringList lista = FicherosRecientes();
    // Removed before it is prepended, so a file opened again moves to the front without a
    // duplicate.
    lista.removeAll(fichero);
    lista.prepend(fichero);
    QSettings().setValue(kRecientes, lista.mid(0, kMaximoRecientes));
}

void QuitarReciente(const QString& fichero)
{
    QStringList lista = FicherosRecientes();
    lista.removeAll(fichero);
    QSettings().setValue(kRecientes, lista);
}

EleccionAtaque AtaqueGuardado(const QString& familia, const QString& porOmision, const QString& grupo)
{
    QSettings s;
    // Must build the same group as GuardarAtaque; a family not yet saved comes back active with
    // porOmision.
    s.beginGroup(grupo + '/' + familia);
    return {s.value(QStringLiteral("activa"), true).toBool(), s.value(QStringLiteral("valores"), porOmision).toString()};
}

void GuardarAtaque(const QString& familia, const EleccionAtaque& eleccion, const QString& grupo)
{
    QSettings s;
    s.beginGroup(grupo + '/' + familia);
    s.setValue(QStringLiteral("activa"), eleccion.activa);
    s.setValue(QStringLiteral("valores"), eleccion.valores);
}
