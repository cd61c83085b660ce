/*
 * Shows error messages and asks for an existing file through Qt's modal dialogs, which block the
 * caller until the user answers.
 */
#include "ServiciosQt.h"

#include "DialogoComun.h"
#include <QFileDialog>
#include <QMessageBox>

void MensajesQt::MostrarError(const QString& texto)
{
    QMessageBox::critical(padre, QStringLiteral("Error"), texto);
}

std::optional<QString> DialogoQt::ElegirFichero(const QString& filtro)
{
    const QString elegido = QFileDialog::getOpenFileName(padre, QString(), QString(), FiltroQt(filtro));
    // Cancelling the dialog yields an empty string.
    if (elegido.isEmpty())
        return std::nullopt;
    return elegido;
}
