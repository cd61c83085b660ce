// The "Ataques..." panel: the families of attacks analiza knows, each with a
// check box (whether it is made) and its list of values, remembered between
// runs in the settings of the window that shows it.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>

class QCheckBox;
class QLineEdit;

// A family of attacks, in the tool's order: the option's name (jpeg, jp2,
// ruido, ...), the window's title and the tool's default values.
struct FamiliaAtaque {
    const char* opcion;
    const char* titulo;
    const char* porOmision;
};
inline constexpr FamiliaAtaque kFamiliasAtaque[] = {
    {"jpeg", "JPEG (calidades)", "90,80,70,60,50,40,30,20,10"},
    {"jp2", "JPEG 2000 (razones)", "2,5,10,20,50,100"},
    {"ruido", "Ruido (desviación)", "2,5,10"},
    {"desenfoque", "Desenfoque (sigma)", "0.5,1,2"},
    {"mediana", "Mediana (lado)", "3,5"},
    {"enfoque", "Enfoque (cantidad)", "0.5,1"},
    {"brillo", "Brillo (suma)", "-20,20"},
    {"contraste", "Contraste (factor)", "0.8,1.2"},
    {"gamma", "Gamma", "0.8,1.25"},
    {"desplazamiento", "Desplazamiento (píxeles)", "1,3,8"},
    {"recorte", "Recorte (fracción)", "0.9,0.75,0.5"},
    {"escala", "Escala (factor)", "0.5,0.75,0.9,1.1,1.5"},
    {"rotacion", "Rotación (grados)", "0.5,1,2,5,15,45"},
    {"volteo", "Volteo (h, v)", "h"},
    {"filas", "Filas quitadas", "1,5,17"},
};

// The strengths typed in a "Fuerza (Alfa)" field as analiza takes them
// ("0.05,0.1"): numbers above 0 and up to 1 with a decimal point, whatever
// the locale; "" for an empty field; nothing when the text is no such list.
std::optional<QString> ListaFuerzas(const QString& texto);
// Why the text is no list of strengths, for the window's message.
QString ErrorFuerzas(const QString& texto);

// The options for analiza of the families as remembered under `grupo`
// ("--ruido=2,5,10"; an unchecked family "--ruido=", which leaves it out).
QStringList OpcionesAtaques(const QString& grupo);

class PanelAtaques : public QDialog {
public:
    // `grupo`: where its choices are remembered ("analisis", "lote").
    PanelAtaques(const QString& grupo, QWidget* padre);
    // Shows what is remembered, not what was typed and cancelled.
    void Recordar();

    // The controls, by family (kFamiliasAtaque's order).
    QList<QCheckBox*> FamiliaActiva;
    QList<QLineEdit*> FamiliaValores;

private:
    QString grupo_;
};
