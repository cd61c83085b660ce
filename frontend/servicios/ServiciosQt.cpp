/*
 * Carries out the service interfaces with Qt's static dialogs, which block until the user answers.
 * File and folder dialogs give an empty string on a cancel, which becomes nullopt here, so callers
 * never take an empty path for a choice. The workbench's filters pass through FiltroQt before Qt
 * sees them.
 */
#include "ServiciosQt.h"

#include "DialogoComun.h"
#include <QFileDialog>
#include <QMessageBox>

void MensajesQt::MostrarError(const QString& texto)
{
    QMessageBox::critical(padre, QStringLiteral("Error"), texto);
}

bool PreguntasQt::PreguntarSiNo(const QString& texto)
{
    // Escape or closing the box gives No, so true needs a deliberate Yes.
    return QMessageBox::question(padre, QStringLiteral("Ridaver QVE"), texto, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> DialogoQt::ElegirFichero(const QString& filtro)
{
    const QString elegido = QFileDialog::getOpenFileName(padre, QString(), QString(), FiltroQt(filtro));
    if (elegido.isEmpty())
        return std::nullopt;
    return elegido;
}

std::optional<QString> DialogoQt::ElegirFicheroGuardar(const QString& filtro, const QString& propuesto)
{
    // The caller asks about each file it would replace, in the workbench's words.
    const QString elegido = QFileDialog::getSaveFileName(padre, QString(), propuesto, FiltroQt(filtro), nullptr,
                                                         QFileDialog::DontConfirmOverwrite);
    if (elegido.isEmpty())
        return std::nullopt;
    return elegido;
}

std::optional<QString> DialogoQt::ElegirCarpeta()
{
    const QString elegida = QFileDialog::getExistingDirectory(padre);
    if (elegida.isEmpty())
        return std::nullopt;
    return elegida;
}
