// The analysis window "Análisis de la marca": the user picks the original
// image, the marked image and the mark file; "Analizar" runs analiza in the
// background and shows on one screen the verdict under both transforms, how
// visible the mark is, the original, the amplified difference and the block
// map at one scale, and how the detection falls under JPEG and JPEG 2000
// compression, under the edits (as they are and registered) and, with a
// list of strengths, how visibility trades against survival. "Ataques..."
// chooses the families and their values; "Guardar..." keeps the table and
// the charts.
#pragma once

#include "EjecucionAsincrona.h"
#include "Formulario.h"
#include "PanelAtaques.h"
#include "ResultadosAnalisis.h"
#include "TrabajoVentana.h"
#include <QLabel>
#include <functional>
#include <memory>

class GraficoEdiciones;
class GraficoFuerza;
class GraficoRobustez;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTemporaryDir;

// A picture of the results: scaled to fit, it shows the whole picture at
// full size in the image window when clicked (or on Enter or the space bar).
class ImagenAnalisis : public QLabel {
public:
    ImagenAnalisis(const QString& nombre, QWidget* padre);
    std::function<void()> alPulsar;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class FormAnalisis : public Formulario {
public:
    static constexpr Ventana kId = Ventana::Analisis;
    static constexpr QSize kDisenoTwips{15480, 10680};  // the client area
    explicit FormAnalisis(Principal& principal);
    ~FormAnalisis() override;
    Ventana Id() const override { return kId; }
    bool Desplazable() const override { return true; }
    void AlCargar() override;
    void AlDescargar() override;

    // Ends a running analysis and waits for its tools (the workbench is ending).
    void Detener();
    // Whether a run or the loading of its results is under way.
    bool Ocupada() const;

    // The three choices, full paths; empty = none.
    QString RutaOriginal() const { return rutas_[0]; }
    QString RutaMarcada() const { return rutas_[1]; }
    QString RutaMarca() const { return rutas_[2]; }

    // Puts results on screen (the last step of a run; the benchmark calls it).
    void MostrarResultados(const ResultadosAnalisis& r);
    // The size the pictures are fitted into.
    QSize TamanoImagenes() const;

    // The families of attacks the tool knows, with its default values, in
    // its order: the option's name (jpeg, jp2, ruido, ...) and the window's.
    using FamiliaAtaque = ::FamiliaAtaque;
    static const QList<FamiliaAtaque> kFamilias;
    // The options for analiza of the families as chosen ("--ruido=2,5,10";
    // an unchecked family "--ruido=", which leaves it out).
    QStringList OpcionesAtaques() const;
    // The strengths of "Fuerza (Alfa)" as analiza takes them ("0.05,0.1"),
    // empty for the marked file as given; nothing when the text is no list.
    std::optional<QString> Alfas() const;
    // The "Ataques..." panel (made when first asked for).
    QDialog* PanelAtaques();

    QLineEdit* RutaOriginalTexto;  // the chosen files' full paths
    QLineEdit* RutaMarcadaTexto;
    QLineEdit* RutaMarcaTexto;
    QPushButton* CargarOriginal;
    QPushButton* CargarMarcada;
    QPushButton* CargarMarca;
    QPushButton* Analizar;
    QPushButton* Cancelar;
    QPushButton* Guardar;
    QPushButton* Salir;
    QPushButton* Ayuda;  // "?": the help on the three questions (F1 too)
    QPushButton* Ataques;  // "Ataques...": the families and their values
    QLineEdit* Fuerza;     // "Fuerza (Alfa)": a list of strengths, or empty
    QProgressBar* Progreso;
    QLabel* VeredictoInversa;  // large: "Marca presente", "No detectada", ... (Veredictos.h)
    QLabel* VeredictoDirecta;
    QLabel* ExplicacionInversa;  // the verdict's one line of why
    QLabel* ExplicacionDirecta;
    QLabel* NumerosInversa;    // percentage, null mean and deviation, z
    QLabel* NumerosDirecta;
    QLabel* PsnrColor;
    QLabel* PsnrLuminancia;
    QLabel* Ssim;
    QLabel* DiferenciaMaxima;
    QLabel* TituloDiferencia;  // "Diferencia" and its factor
    ImagenAnalisis* Original;
    ImagenAnalisis* Diferencia;
    ImagenAnalisis* Mapa;
    QLabel* Anteriores;        // "Resultados anteriores", while a new run goes on
    QLabel* Leyenda;           // the block map's colours
    QComboBox* CopiaMapa;      // "Copia del mapa": the pair, or the copy whose detection the map shows
    QCheckBox* VerPorcentaje;  // the charts in percentage rather than z
    QTabWidget* Graficos;
    GraficoRobustez* GraficoJpeg;
    GraficoRobustez* GraficoJp2;
    GraficoEdiciones* GraficoEdicion;  // "Ediciones"
    GraficoFuerza* GraficoFuerzas;     // "Fuerza"
    QComboBox* AtaqueFuerza;           // the copy whose z the strength chart shows
    // The panel's controls, by family (kFamilias's order).
    QList<QCheckBox*> FamiliaActiva;
    QList<QLineEdit*> FamiliaValores;

private:
    void CrearControles();
    // Sets the three choices (an empty path leaves that one unchosen).
    void Elegir(const QStringList& rutas);
    void Cargar(int eleccion);
    void ActualizarBotones();
    void Iniciar();
    void AlProgresar(int k, int n);
    void AlEmpezarPaso(int paso, bool conversion);
    void Etapa(const QString& nombre);
    // Dims the results on screen (a new run goes on), or shows them plainly again.
    void Atenuar(bool atenuar);
    void AlTerminar(const EjecucionAsincrona::Resultado& r);
    // The results read, or why not; `original` is the picture of the original.
    void AlCargarResultados(const QString& original);
    // Leaves the run: the window as it was before it, except for new results.
    void Terminar();
    void CancelarAnalisis();
    void GuardarResultados();
    void VerEntera(int imagen);
    void MostrarVeredicto(QLabel* veredicto, QLabel* explicacion, QLabel* numeros, const FilaAnalisis* fila);
    // Fills the attack selector of the strength chart from the table, keeping the choice.
    void LlenarAtaquesFuerza();
    void DibujarFuerza();
    // Fills the map's copy selector from the block states, keeping the choice.
    void LlenarCopiasMapa();
    // The map of the copy chosen: the tool's own picture for the pair.
    void DibujarMapa();

    QString rutas_[3];
    using Carga = std::pair<std::optional<ResultadosAnalisis>, QString>;  // the results, or why not
    TrabajoVentana<Carga> trabajo_;
    std::unique_ptr<QTemporaryDir> carpetaCargando_;  // the run whose results are being read
    // What is on screen: the run's folder, the picture of the original, the table.
    std::unique_ptr<QTemporaryDir> carpetaMostrada_;
    QString originalMostrado_;
    QByteArray bytesCsv_;
    // The map as the tool drew it (the pair), the original it is drawn over
    // and its own size, and every copy's block states.
    QImage mapaPar_, fondoMapa_;
    QSize tamanoMapa_;
    std::shared_ptr<const BloquesAnalisis> bloques_;
    TablaAnalisis tabla_;
    QDialog* panel_ = nullptr;
    double factor_ = 0;
    // The progress bar before the run, to be put back when it is cancelled.
    int progresoMaximo_ = 0, progresoValor_ = 0;
    QString progresoFormato_;
    QList<QWidget*> resultados_;  // what dims during a run
};
