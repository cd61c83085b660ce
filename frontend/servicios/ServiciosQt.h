// The real message boxes, questions and open dialog.
#pragma once

#include "Servicios.h"

// Only pointers to it are kept, so this declaration is enough.
class QWidget;

class MensajesQt : public ServicioMensajes {
public:
    void MostrarError(const QString& texto) override;
    // Parent window for the box, not owned; null shows the box without a parent. It has to be
    // alive when a box is shown.
    QWidget* padre = nullptr;
};

class PreguntasQt : public ServicioPreguntas {
public:
    bool PreguntarSiNo(const QString& texto) override;
    QWidget* padre = nullptr;
};

class DialogoQt : public ServicioDialogo {
public:
    std::optional<QString> ElegirFichero(const QString& filtro) override;
    std::optional<QString> ElegirFicheroGuardar(const QString& filtro, const QString& propuesto) override;
    std::optional<QString> ElegirCarpeta() override;
    QWidget* padre = nullptr;
};
