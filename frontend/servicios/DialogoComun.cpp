/*
 * Keeps the chosen input file and its title in step, leaves the asking to the service, and
 * converts filter strings.
 */
#include "DialogoComun.h"

#include <QFileInfo>
#include <QStringList>

void DialogoComun::ShowOpen()
{
    const std::optional<QString> elegido = servicio_->ElegirFichero(Filter);
    if (!elegido || elegido->isEmpty())
        return;
    Elegir(*elegido);
}

void DialogoComun::Elegir(const QString& fichero)
{
    FileName = fichero;
    titulo_ = QFileInfo(fichero).fileName();
}

std::optional<QString> DialogoComun::ElegirDondeGuardar(const QString& filtro, const QString& propuesto) const
{
    return servicio_->ElegirFicheroGuardar(filtro, propuesto);
}

// Takes name and pattern in pairs, ignoring an unpaired last part: "BMP
// (*.bmp)|*.bmp|Fotos|*.jpg;*.png" gives "BMP (*.bmp);;Fotos (*.jpg *.png)".
QString FiltroQt(const QString& filtro)
{
    const QStringList partes = filtro.split('|');
    QStringList filtros;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString nombre = partes[i];
        if (const qsizetype p = nombre.indexOf('('); p >= 0)
            nombre = nombre.left(p);
        filtros << nombre.trimmed() + " (" + QString(partes[i + 1]).replace(';', ' ') + ")";
    }
    return filtros.join(";;");
}
