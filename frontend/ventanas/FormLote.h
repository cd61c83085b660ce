// The set window "Análisis de una carpeta": the user picks a folder of
// pictures, the strengths, the attacks ("Ataques...") and how many marks
// never inserted each copy is checked against; "Analizar" runs analiza --lote
// in the background, picture by picture with the time left, and shows the
// summary (detection and false-alarm rates with their intervals, AUC,
// detection at 1 % false alarms) and the ROC curve of a chosen attack.
// "Cancelar" stops the run; a later run with the same choices goes on where
// it stopped: each set of choices keeps its CSV in a folder of the
// application's data, never beside the user's pictures.
#pragma once

#include "EjecucionAsincrona.h"
#include "Formulario.h"
#include "ResultadosLote.h"
#include "TrabajoVentana.h"
#include <QElapsedTimer>
#include <optional>

class GraficoRoc;
class PanelAtaques;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class FormLote : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Lote;
    static constexpr QSize kDisenoTwips{15480, 10680};  // the client area, as the analysis window's
    explicit FormLote(Principal& principal);
    ~FormLote() override;
    Ventana Id() const override { return kId; }
    bool Desplazable() const override { return true; }
    void AlCargar() override;
    void AlDescargar() override;

    // Ends a running analysis and waits for its tool (the workbench is ending).
    void Detener();
    // Whether a run or the reading of its results is under way.
    bool Ocupada() const;

    // Sets the folder as the dialog would.
    void ElegirCarpeta(const QString& carpeta);
    // The folder where the set's CSV and summary for the choices on screen
    // are kept (made on the first run); empty when the choices are not valid.
    QString CarpetaDatos() const;
    // The strengths as analiza takes them ("0.05,0.1"); nothing when the text is no list.
    std::optional<QString> Alfas() const;
    // The "Ataques..." panel (made when first asked for).
    PanelAtaques* Panel();

    QLineEdit* Carpeta;        // the chosen folder
    QPushButton* CargarCarpeta;  // "Carpeta..."
    QLineEdit* Fuerza;         // "Fuerza (Alfa)": a list of strengths
    QSpinBox* Nulas;           // marks never inserted per copy
    QPushButton* Ataques;
    QPushButton* Analizar;
    QPushButton* Cancelar;
    QPushButton* Salir;
    QPushButton* Ayuda;
    QProgressBar* Progreso;    // pictures done of the set
    QLabel* Restante;          // "Tiempo restante: ..."
    QLabel* Anteriores;        // "Resultados anteriores", while a new run goes on
    QLabel* Estado;            // pictures analysed and left out
    QListWidget* Omitidas;     // the pictures left out, with the tool's cause
    QTableWidget* Tabla;       // "Tabla lote"
    QComboBox* AtaqueRoc;      // the group the chart shows
    GraficoRoc* Roc;           // "Gráfico ROC"

private:
    struct Carga {
        std::optional<QList<FilaResumenLote>> resumen;
        std::optional<TablaLote> tabla;
        QString error;
    };
    void CrearControles();
    void ElegirConDialogo();
    void ActualizarBotones();
    void Iniciar();
    void AlProgresar(int k, int n);
    void AlTerminar(const EjecucionAsincrona::Resultado& r);
    void AlCargarResultados();
    void Terminar();
    // Dims the results on screen (a new run goes on), or shows them plainly again.
    void Atenuar(bool atenuar);
    void CancelarLote();
    void Mostrar(const QList<FilaResumenLote>& resumen, const TablaLote& tabla);
    void DibujarRoc();
    // The keyed folders beyond the latest few go (they may be large).
    void PodarDatos(const QString& conservar) const;

    QString carpeta_;
    TrabajoVentana<Carga> trabajo_;
    QString datosEnMarcha_;  // the keyed folder of the run under way
    PanelAtaques* panel_ = nullptr;
    QElapsedTimer reloj_;    // since the run started
    int primera_ = -1;       // the first picture this run reported
    TablaLote tabla_;
    QList<FilaResumenLote> resumen_;
};
