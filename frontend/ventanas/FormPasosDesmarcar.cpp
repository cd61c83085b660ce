#include "FormPasosDesmarcar.h"

#include "Controles.h"
#include "Espera.h"
#include "Ejecutor.h"
#include "FicherosTexto.h"
#include "FormDesmarcar.h"
#include "Twips.h"
#include "VentanaAyuda.h"
#include "Veredictos.h"
#include <QPushButton>

namespace {

// The boxes by their index in Text: Text1 is 0, Text8 is 7.
enum Caja { kText1, kText2, kText3, kText4, kText5, kText6, kText7, kText8 };

struct CajaDelPaso {
    Caja caja;
    const char* caption;
    const char* fichero;
};

struct Paso {
    const char* titulo;
    const char* texto;
    QList<CajaDelPaso> cajas;
    bool flechas;  // "==>" between the left and right boxes of both rows
    bool signos;   // the mark worked out of the two zigzags: "=>" before the third box of the row
};

const char* const kInicialOriginal = "Bloque 8x8 inicial de imagen original";
const char* const kInicialMarcada = "Bloque 8x8 inicial de imagen marcada";
const char* const kItdcOriginal = "Bloque 8x8 tras ITDC de imagen original";
const char* const kItdcMarcada = "Bloque 8x8 tras ITDC de imagen marcada";
const char* const kZigzagOriginal = "Zigzag del bloque central de la imagen original con ITDC realizada";
const char* const kZigzagMarcada = "Zigzag del bloque central de la imagen marcada con ITDC realizada";

// The upper row is the original image, the lower row the marked one.
const Paso& DatosDe(int paso)
{
    static const Paso pasos[FormPasosDesmarcar::kUltimoPaso] = {
        {" Aplicar la ITDC sobre la imagen original y la marcada",
         " Se trata de aplicar la ITDC según la fórmula T = CT x I x C a cada par de bloques considerados. "
         "Uno será el de la imagen original y el otro el de la imagen marcada. ",
         {{kText2, kInicialOriginal, "bloque0e.txt"},
          {kText3, kItdcOriginal, "bloque2e.txt"},
          {kText1, kInicialMarcada, "bloque1e.txt"},
          {kText4, kItdcMarcada, "bloque3e.txt"}},
         true, false},
        {" Extraer el zigzag de los bloques",
         "Extraemos el zigzag de cada par de bloques.",
         {{kText2, kItdcOriginal, "bloque2e.txt"},
          {kText3, kZigzagOriginal, "zig0e.txt"},
          {kText1, kItdcMarcada, "bloque3e.txt"},
          {kText4, kZigzagMarcada, "zig1e.txt"}},
         true, false},
        {" Extracción de la marca",
         " En este paso, para cada par de elementos considerados (original y marcado), calculamos la marca "
         "insertada con la fórmula M = (Zm - Zo) / (Alfa x Zo), donde Zo es el elemento del zigzag original, Zm "
         "el del zigzag marcado y Alfa = 0,1.",
         {{kText5, kZigzagOriginal, "zig0e.txt"},
          {kText6, kZigzagMarcada, "zig1e.txt"},
          {kText7, "Marca extraída del bloque central de la imagen marcada", "mbloquee.txt"}},
         false, true},
        {" Comprobar la fidelidad de la marca",
         " Para cada bloque considerado, determinamos si la marca extraída se corresponde con la insertada. "
         "Para ello, hacemos un balance entre la marca insertada (que teníamos almacenada) y la extraída, "
         "según la fórmula que se muestra.",
         {{kText8, "FÓRMULA DE COMPROBACIÓN DE LA MARCA", "formula.txt"}},
         false, false},
        {" ESTADÍSTICAS OBTENIDAS",
         " Una vez procesados todos los bloques, se tienen los siguientes resultados:",
         {{kText8, "RESULTADOS", "res.txt"}},
         false, false},
    };
    return pasos[paso - 1];
}

bool EsPaso(int paso)
{
    return paso >= 1 && paso <= FormPasosDesmarcar::kUltimoPaso;
}

bool EnElPaso(const Paso& p, int caja)
{
    for (const CajaDelPaso& c : p.cajas)
        if (c.caja == caja)
            return true;
    return false;
}

} // namespace

FormPasosDesmarcar::FormPasosDesmarcar(Principal& principal)
    : Formulario(principal, "Muestra Pasos", kDisenoTwips)
{
    const QFont caption = Fuente("Arial", 12, true);
    const QFont caja = FuenteMatriz();
    const QFont signo = Fuente("Arial", 20.25, true);

    Shape2 = CrearRectangulo(this, 360, 120, 14535, 1455);
    Shape3 = CrearRectangulo(this, 360, 600, 14535, 135);
    Label2 = CrearEtiqueta(this, "PASO 1", 480, 240, 1455, 375, Fuente("MS Sans Serif", 13.5, true), true);
    Label3 = CrearEtiqueta(this, "Aplicar la ITDC a cada Bloque de 8x8", 2400, 240, 8415, 375,
                           Fuente("MS Sans Serif", 12, true));
    Label1 = CrearEtiqueta(this, "", 1200, 720, 12855, 855, Fuente("Arial", 9, true));

    // The four boxes of the two rows and their captions take the whole width
    // of their side of the window, so that a row of eight numbers shows whole
    // (the design's boxes are 3975 twips wide: about four numbers). The
    // arrows lie between the sides.
    constexpr int izquierda = 360, anchoIzquierda = 6690, derecha = 7980, anchoDerecha = 6900;
    const struct {
        int caption[4];
        int caja[4];
        bool centrada;
    } sitio[8] = {
        {{izquierda, 5280, anchoIzquierda, 975}, {izquierda, 6360, anchoIzquierda, 2055}, false},  // Label6 / Text1
        {{izquierda, 2040, anchoIzquierda, 615}, {izquierda, 2880, anchoIzquierda, 2055}, false},  // Label5 / Text2
        {{derecha, 2040, anchoDerecha, 735}, {derecha, 3000, anchoDerecha, 2055}, false},          // Label7 / Text3
        {{derecha, 5280, anchoDerecha, 975}, {derecha, 6360, anchoDerecha, 2055}, false},          // Label8 / Text4
        {{720, 4080, 3975, 735}, {720, 5160, 3975, 2055}, false},      // Label11 / Text5
        {{5880, 4080, 3975, 975}, {5880, 5160, 3975, 2055}, false},    // Label12 / Text6
        {{10800, 4200, 3975, 735}, {10800, 5160, 3975, 2055}, false},  // Label13 / Text7
        {{4920, 2520, 4575, 735}, {4680, 3240, 5055, 4335}, true},     // Label16 / Text8
    };
    for (int i = 0; i < 8; ++i) {
        const auto& s = sitio[i];
        const bool centro = i == kText8;
        Leyenda[i] = CrearEtiqueta(this, "", s.caption[0], s.caption[1], s.caption[2], s.caption[3],
                                   centro ? Fuente("Arial", 14.25, true) : caption, s.centrada);
        altoLeyenda_[i] = Leyenda[i]->height();
        Text[i] = CrearCajaTexto(this, s.caja[0], s.caja[1], s.caja[2], s.caja[3],
                                 centro ? Fuente("MS Sans Serif", 12, true) : caja, !centro, !centro);
    }
    Label14 = CrearEtiqueta(this, "==>", 6840, 3480, 1335, 615, signo, true);
    Label15 = CrearEtiqueta(this, "==>", 6840, 7080, 1335, 615, signo, true);
    // The mark is (Zm - Zo) / (Alfa x Zo), no sum of the two zigzags: no sign
    // between them, an arrow from them to the mark (the text gives the formula).
    Label9 = CrearEtiqueta(this, "", 4920, 5880, 735, 375, signo, true);
    Label10 = CrearEtiqueta(this, "=>", 9870, 5880, 915, 495, signo, true);
    // Under the statistics, in the gap above the buttons.
    LabelVeredicto = CrearEtiqueta(this, "", 1920, 7680, 11415, 1500, Fuente("Arial", 9, false), true);
    LabelVeredicto->setTextFormat(Qt::RichText);
    LabelVeredicto->setWordWrap(true);
    LabelVeredicto->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelVeredicto->setAccessibleName(QStringLiteral("Veredicto"));
    LabelVeredicto->hide();

    Command2 = CrearBoton(this, "Al &Principio", 480, 9600, 2055, 615);
    CommandSiguiente = CrearBoton(this, "Si&guiente", 2880, 9600, 2055, 615);
    Command3 = CrearBoton(this, "Al &Final", 5400, 9600, 2055, 615);
    Command1 = CrearBoton(this, "&Salir", 12600, 9600, 2055, 615);
    connect(Command2, &QPushButton::clicked, this, ConEspera(this, [this] { IrA(1); }));
    connect(CommandSiguiente, &QPushButton::clicked, this, ConEspera(this, [this] { Siguiente(); }));
    connect(Command3, &QPushButton::clicked, this, ConEspera(this, [this] { IrA(kUltimoPaso); }));
    connect(Command1, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
    CommandAyuda = CrearBotonAyuda(this);
    CommandAyuda->setGeometry(RectTwips(11640, 9600, 615, 615));
    CommandAyuda->setFont(FuenteDefecto());
    connect(CommandAyuda, &QPushButton::clicked, this, [this] { principal_.MostrarAyuda(PaginaAyuda(kId)); });

    // The layout of step 1 with empty boxes, in case its files cannot be read
    // when the window loads.
    const Paso& primero = DatosDe(1);
    for (int i = 0; i < 8; ++i) {
        Leyenda[i]->setVisible(EnElPaso(primero, i));
        Text[i]->setVisible(EnElPaso(primero, i));
    }
    for (const CajaDelPaso& c : primero.cajas)
        PonerLeyenda(c.caja, QString::fromUtf8(c.caption));
    Label9->hide();
    Label10->hide();
}

void FormPasosDesmarcar::AlCargar()
{
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    Empezar(1);
}

void FormPasosDesmarcar::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    Hide();
    principal_.HabilitarAplicaciones();
    estado_.pasoDesmarcar = 1;
    // While the recognition window is open its results stay, to be seen
    // again ("Ver Resultados", "Por Pasos"); its own closing step deletes them.
    if (ventanas_.SiCargada<FormDesmarcar>())
        return;
    BorrarFicherosAuxiliares(estado_.entorno);
}

void FormPasosDesmarcar::TextosPasoDesmarcar(int paso)
{
    if (!EsPaso(paso))
        return;
    const Paso& p = DatosDe(paso);
    estado_.tituloPaso = QString::fromUtf8(p.titulo);
    estado_.textoPaso = QString::fromUtf8(p.texto);
    for (int i = 0; i < 8; ++i)
        Leyenda[i]->setVisible(EnElPaso(p, i));
    for (const CajaDelPaso& c : p.cajas)
        PonerLeyenda(c.caja, QString::fromUtf8(c.caption));
    Label14->setVisible(p.flechas);
    Label15->setVisible(p.flechas);
    Label9->hide();
    Label10->setVisible(p.signos);
}

bool FormPasosDesmarcar::DatosPasoDesmarcar(int paso)
{
    if (!EsPaso(paso))
        return true;
    const Paso& p = DatosDe(paso);
    // Every file is read before any box changes, so a missing one leaves the
    // step on screen whole.
    QStringList textos;
    for (const CajaDelPaso& c : p.cajas) {
        const std::optional<QString> texto = LeerFicheroTexto(estado_.entorno, c.fichero);
        if (!texto)
            return false;
        textos << *texto;
    }
    for (qsizetype i = 0; i < p.cajas.size(); ++i) {
        CajaTexto* t = Text[p.cajas[i].caja];
        if (p.cajas[i].caja == kText8)
            t->SetText(textos[i]);
        else
            MostrarNumeros(t, textos[i], FuenteMatriz());
    }
    for (int i = 0; i < 8; ++i)
        Text[i]->setVisible(EnElPaso(p, i));
    return true;
}

bool FormPasosDesmarcar::MostrarPaso(int paso)
{
    if (!DatosPasoDesmarcar(paso))
        return false;
    TextosPasoDesmarcar(paso);
    Label2->setText("PASO " + QString::number(paso));
    Label3->setText(estado_.tituloPaso);
    Label1->setText(estado_.textoPaso);
    pasoMostrado_ = paso;
    ActualizarVeredicto();
    HabilitarBotones();
    return true;
}

void FormPasosDesmarcar::ActualizarVeredicto()
{
    const FormDesmarcar* reconocer = ventanas_.SiCargada<FormDesmarcar>();
    const FilaAnalisis* v = reconocer ? reconocer->Veredicto() : nullptr;
    const bool estadisticas = pasoMostrado_ == kUltimoPaso;
    QString linea;
    if (v)
        linea = QStringLiteral("<span style=\"font-size:12pt; font-weight:bold; color:%1\">%2</span><br>%3<br>%4")
                    .arg(ColorVeredicto(v->veredicto).name(), TituloVeredicto(v->veredicto).toHtmlEscaped(),
                         CifrasVeredicto(*v).toHtmlEscaped(), ExplicacionVeredicto(*v).toHtmlEscaped());
    else if (reconocer && reconocer->CalculandoVeredicto())
        linea = QStringLiteral("Veredicto: calculando...");
    LabelVeredicto->setText(linea);
    LabelVeredicto->setAccessibleName(QStringLiteral("Veredicto: ") + (v ? TituloVeredicto(v->veredicto) : QString()));
    LabelVeredicto->setVisible(estadisticas && !linea.isEmpty());
    // The statistics step says the verdict in one sentence after its own text.
    if (estadisticas)
        Label1->setText(v ? estado_.textoPaso + QLatin1Char(' ') + FraseVeredicto(*v) : estado_.textoPaso);
}

void FormPasosDesmarcar::Empezar(int paso)
{
    estado_.pasoDesmarcar = static_cast<qint16>(paso);
    MostrarPaso(paso);
    Command1->setEnabled(true);
    CommandSiguiente->setEnabled(true);
}

// pasoDesmarcar names the step that "Siguiente" shows next; above the last
// step it only comes back to the last one, so the next press shows it again.
void FormPasosDesmarcar::Siguiente()
{
    const int paso = estado_.pasoDesmarcar;
    if (paso > kUltimoPaso) {
        HabilitarBotones();
        estado_.pasoDesmarcar = kUltimoPaso;
    } else if (MostrarPaso(paso)) {
        estado_.pasoDesmarcar = static_cast<qint16>(paso + 1);
    }
    Label1->show();
    Label2->show();
    Label3->show();
}

// "Al Principio" and "Al Final" leave pasoDesmarcar on the step they show.
void FormPasosDesmarcar::IrA(int paso)
{
    if (MostrarPaso(paso))
        estado_.pasoDesmarcar = static_cast<qint16>(paso);
}

// The longest captions take three lines at their width, one more than their
// design height holds; they grow down into the gap above their box, so that
// no word is cut.
void FormPasosDesmarcar::PonerLeyenda(int caja, const QString& texto)
{
    QLabel* l = Leyenda[caja];
    l->setText(texto);
    Text[caja]->setAccessibleName(texto);
    l->resize(l->width(), qMax(altoLeyenda_[caja], l->heightForWidth(l->width())));
}

void FormPasosDesmarcar::HabilitarBotones()
{
    for (QPushButton* b : {Command1, CommandSiguiente, Command2, Command3})
        b->setEnabled(true);
}
