/*
 * Loading an image does the whole marking in one go: the picture is converted to a bitmap, the
 * embedder runs on it and leaves its dumps, and both output files are written. The step buttons
 * compute nothing; they look a step up in the table kPasos and show the dumps it names. For each
 * step DatosPasoMarcar goes first, because reading can fail, then TextosPasoMarcar puts the title
 * and explanation in estado_, and MostrarTextos copies them from there to the labels.
 * estado_.pasoMarcar holds the step that "Siguiente" shows next.
 */
#include "FormMostrarPasos.h"

#include "Controles.h"
#include "Espera.h"
#include "Ejecutor.h"
#include "FicherosTexto.h"
#include "FormMarcar.h"
#include "Reemplazar.h"
#include "Twips.h"

namespace {

// The constructor puts this text in Label1, and the first step shown overwrites it; nothing here
// puts it back.
const char* const kIntroduccion =
    "A continuación vamos a ver cómo se realiza el proceso de marcado de una imagen. Para ello, indicaremos los "
    "pasos del algoritmo que hemos seguido, el cual se basa en dividir la imagen que se va a tratar en bloques de "
    "8x8 píxeles. Para hacer el proceso más interesante, mostraremos los resultados intermedios sobre el bloque "
    "central de la imagen. Que lo disfruten.";

// A box of the matrix area in one step: its caption and the dump it shows;
// no caption means the box is hidden in that step.
struct Caja {
    // Set or leave out together with fichero: the caption's visibility follows titulo, the box's
    // own follows fichero, so setting just one would show a caption without its box or the
    // reverse.
    const char* titulo = nullptr;
    // A bare file name; null means that nothing is read for this box.
    const char* fichero = nullptr;
};

// One row of kPasos. Boxes are given by place, and a place left as {} is hidden in that step.
struct Paso {
    const char* titulo;
    const char* texto;
    Caja arriba;   // Label5 / Text2
    Caja medio;    // Label15 / Text4
    Caja abajo;    // Label6 / Text1
    Caja derecha;  // Label7 / Text3
    // Shows the formula at the upper right: its frame through DatosPasoMarcar, its four lines of
    // text through TextosPasoMarcar.
    bool formula = false;
    bool imagenes = false;  // step 7: the original and the marked image instead of boxes
};

// The boxes are named once because the result of a step comes back as the input of a later one:
// kBloque1 is on the right in step 1, in the middle in step 2 and at the lower left in step 5.
const Caja kBloque0{"Bloque central antes de aplicar ningún cambio", "bloque0i.txt"};
const Caja kBloque1{"Bloque central obtenido aplicando la TDC al anterior", "bloque1i.txt"};
const Caja kZig0{"Zigzag del bloque central antes de insertar la marca", "zig0i.txt"};
const Caja kMarca{"Marca a insertar en el bloque central", "mbloquei.txt"};
const Caja kZig1{"Zigzag del bloque central después de insertar la marca", "zig1i.txt"};
const Caja kBloque2{"Bloque central obtenido aplicando la marca al anterior", "bloque2i.txt"};
const Caja kBloque3{"Bloque central obtenido aplicando la ITDC al anterior", "bloque3i.txt"};

// Step n is at index n - 1. Steps with one input put it in the middle; steps 4 and 5 have two
// inputs and use the upper and lower places. Step 4, for instance, has the mark above, the
// unmarked zigzag below and the marked zigzag on the right. No step uses the middle place together
// with the upper or lower one, and the layout relies on that.
const Paso kPasos[7] = {
    {" Aplicar la TDC a cada bloque de 8x8",
     " La TDC es simplemente una operación o función matemática que, dado un conjunto de valores de entrada, obtiene "
     "un conjunto de valores de salida con ciertas propiedades. En forma matricial puede expresarse como T = C x "
     "I x CT, donde T es la matriz resultado, I es la matriz original, C es la matriz TDC y CT es la traspuesta de "
     "dicha matriz.",
     {}, kBloque0, {}, kBloque1},
    {" Obtener el zigzag del bloque",
     " Por zigzag del bloque entendemos el conjunto de aquellos valores del bloque sobre los que insertaremos la "
     "marca. Este conjunto de valores se elige de forma que sus elementos se distribuyan sobre las componentes de "
     "media frecuencia del bloque. Los cambios en estas componentes apenas son visibles para el ojo humano y "
     "sufren relativamente pocas alteraciones en los procesos de compresión de imágenes. Son, por tanto, ideales si "
     "buscamos una marca invisible y resistente.",
     {}, kBloque1, {}, kZig0},
    {" Generar la marca aleatoria",
     " Para cada elemento del bloque que hayamos seleccionado para marcar, generamos aleatoriamente su marca. Los "
     "valores se generan por parejas: se elige un ángulo al azar, con distribución uniforme, y la pareja son su seno "
     "y su coseno, de modo que cada valor está comprendido entre -1 y +1.",
     {}, kZig0, {}, kMarca},
    {" Marcar el zigzag", " Para marcar un elemento cualquiera del bloque, usamos la fórmula de la derecha.",
     kMarca, {}, kZig0, kZig1, true},
    {" Reintegrar el zigzag en el bloque",
     " Una vez marcados todos los elementos del zigzag del bloque, los insertamos en el bloque.",
     kZig1, {}, kBloque1, kBloque2},
    {" Aplicar la ITDC",
     " La ITDC no es más que la operación inversa de la TDC. En forma matricial es T = CT x I x C, donde T es la "
     "matriz resultado, I es la matriz sobre la que se aplica la operación, C es la matriz TDC y CT su traspuesta.",
     {}, kBloque2, {}, kBloque3},
    {" Resultado de aplicar la marca", " Tras realizar todos los pasos intermedios obtenemos la imagen marcada.",
     {}, {}, {}, {}, false, true},
};

// The caption is also the box's name for a screen reader.
void PonerCaption(QLabel* etiqueta, QWidget* caja, const Caja& contenido)
{
    // A null title becomes an empty text, so a hidden box doesn't keep the caption of the step
    // before.
    etiqueta->setText(contenido.titulo ? QString::fromUtf8(contenido.titulo) : QString());
    etiqueta->setVisible(contenido.titulo != nullptr);
    caja->setAccessibleName(etiqueta->text());
}

// Left and right columns of the boxes of numbers, in twips; the arrow lies between.
constexpr int kIzquierda = 360;
// The left column ends at 360 + 6600 = 6960 and the right one starts at 8520, which leaves 1560
// twips for the arrow.
constexpr int kAnchoIzquierda = 6600;
constexpr int kDerecha = 8520;
// The right column ends at 8520 + 6360 = 14880, inside the client width of 15240.
constexpr int kAnchoDerecha = 6360;

} // namespace

// Builds every control at its place and then hides what needs a loaded image. What stays is the
// heading, the empty original picture with its hint, "Cargar..." and "Salir".
FormMostrarPasos::FormMostrarPasos(Principal& principal) : Formulario(principal, "Muestra Pasos", kDisenoTwips)
{
    const QFont caption = Fuente("Arial", 12, true);
    const QFont matriz = FuenteMatriz();
    Shape2 = CrearRectangulo(this, 360, 120, 14535, 1575);
    Shape3 = CrearRectangulo(this, 360, 600, 14535, 135);
    Label2 = CrearEtiqueta(this, "PASO 0", 480, 240, 1455, 375, Fuente("MS Sans Serif", 13.5, true), true);
    Label3 = CrearEtiqueta(this, "Cargar la Imagen a marcar", 3840, 240, 8415, 375, Fuente("MS Sans Serif", 12, true));
    Label1 = CrearEtiqueta(this, QString::fromUtf8(kIntroduccion), 1200, 720, 12855, 975, Fuente("Arial", 9, true));
    Label8 = CrearEtiqueta(this, "IMAGEN ORIGINAL", 2040, 1920, 3495, 495, caption, true);
    Picture1 = CrearCajaImagen(this, 1320, 2640, 5055, 5055);
    Label9 = CrearEtiqueta(this, "IMAGEN MARCADA", 9840, 1920, 3615, 615, caption, true);
    Picture2 = CrearCajaImagen(this, 8880, 2640, 5055, 5055);
    // The boxes of numbers and their captions take the whole width of their
    // side of the window, so that a row of eight numbers shows whole (the
    // design's boxes are 3975 twips wide: about four numbers).
    Label5 = CrearEtiqueta(this, "", kIzquierda, 2160, kAnchoIzquierda, 615, caption);
    Text2 = CrearCajaTexto(this, kIzquierda, 2880, kAnchoIzquierda, 2055, matriz, true, false);
    // The middle caption and box share space with the other two: the upper box reaches 2880 + 2055
    // = 4935 while the middle one starts at 4560 and ends at 6615, past the 6240 where the lower
    // one starts. This works only while no row of kPasos fills the middle place along with another
    // on the left.
    Label15 = CrearEtiqueta(this, "", kIzquierda, 3600, kAnchoIzquierda, 735, caption);
    Text4 = CrearCajaTexto(this, kIzquierda, 4560, kAnchoIzquierda, 2055, matriz, true, true);
    Label6 = CrearEtiqueta(this, "", kIzquierda, 5400, kAnchoIzquierda, 735, caption);
    Text1 = CrearCajaTexto(this, kIzquierda, 6240, kAnchoIzquierda, 2055, matriz, true, true);
    // The label is wider than the gap and reaches over both columns, but its centred text falls in
    // the gap: its middle is near 7747, the gap's is 7740.
    Label10 = CrearEtiqueta(this, "====>", 6600, 5400, 2295, 615, Fuente("Arial", 20.25, true), true);
    // The formula frame ends at 1800 + 1815 = 3615, just above the right caption at 3720. It
    // covers part of the place of the marked picture, so a step can't show both.
    Shape4 = CrearRectangulo(this, 8880, 1800, 5175, 1815);
    Label11 = CrearEtiqueta(this, "C' = C + Alfa*C*M", 9240, 1920, 3495, 375, caption);
    Label12 = CrearEtiqueta(this, "Alfa= 0,1", 9240, 2280, 3735, 375, caption);
    Label13 = CrearEtiqueta(this, "C =  Elemento Original", 9240, 2640, 3735, 375, caption);
    Label14 = CrearEtiqueta(this, "M = Marca", 9240, 3000, 3855, 375, caption);
    Label7 = CrearEtiqueta(this, "", kDerecha, 3720, kAnchoDerecha, 735, caption);
    Text3 = CrearCajaTexto(this, kDerecha, 4680, kAnchoDerecha, 2055, matriz, true, false);
    Command4 = CrearBoton(this, "&Cargar...", 1560, 7920, 1935, 615);
    Command2 = CrearBoton(this, "Al &Principio", 600, 9600, 1935, 615);
    CommandSiguiente = CrearBoton(this, "Si&guiente", 3240, 9600, 1935, 615);
    Command3 = CrearBoton(this, "Al &Final", 6120, 9600, 1935, 615);
    Command1 = CrearBoton(this, "&Salir", 12000, 9600, 1935, 615);
    Picture1->setAccessibleName(Label8->text());
    // Hidden in steps 1 to 6, the original shows again in step 7 as "Cargar..."
    // read it (its JPEG 2000 display copy is gone by then).
    Picture1->ConservarOculta(true);
    Picture2->setAccessibleName(Label9->text());
    Picture1->SetIndicacion(QStringLiteral("Cargar...: elija la imagen que quiere marcar paso a paso."));

    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label9, Picture2, Label5, Text2, Label15, Text4,
                                                      Label6, Text1, Label10, Shape4, Label11, Label12, Label13,
                                                      Label14, Label7, Text3, Command2, CommandSiguiente, Command3})
        w->hide();

    connect(Command4, &QPushButton::clicked, this, ConEspera(this, [this] { Cargar(); }));
    connect(CommandSiguiente, &QPushButton::clicked, this, ConEspera(this, [this] { Siguiente(); }));
    connect(Command2, &QPushButton::clicked, this, ConEspera(this, [this] { IrAPaso(1); }));
    connect(Command3, &QPushButton::clicked, this, ConEspera(this, [this] { IrAPaso(7); }));
    connect(Command1, &QPushButton::clicked, this, ConEspera(this, [this] { Unload(); }));
}

void FormMostrarPasos::AlCargar()
{
    // The first press of "Siguiente" after a load has to show step 1.
    estado_.pasoMarcar = 1;
    principal_.HabilitarAbrir(false);
    principal_.HabilitarCerrar(false);
    // FormMarcar deletes the auxiliary files in its own AlDescargar, so the other windows go now,
    // before "Cargar..." makes the dumps this viewer needs.
    ventanas_.Descargar({Ventana::Desmarcar, Ventana::Convertir1, Ventana::Imagen, Ventana::Salida,
                         Ventana::Marcar, Ventana::PasosDesmarcar});
}

// Drops the chosen file and the dumps along with the window, so the steps can't be shown again
// until another image is marked.
void FormMostrarPasos::AlDescargar()
{
    principal_.SetCaption("Ridaver QVE");
    estado_.CommonDialog1.FileName.clear();
    Hide();
    principal_.HabilitarAplicaciones();
    estado_.pasoMarcar = 1;
    BorrarFicherosAuxiliares(estado_.entorno);
}

void FormMostrarPasos::Cargar()
{
    // Any format but 1 (JPEG) and 2 (JPEG 2000) ends here, before the dialog opens.
    const qint16 formato = estado_.formatoImagen;
    if (formato != 1 && formato != 2)
        return;
    DialogoComun& dialogo = estado_.CommonDialog1;
    // Kept so that a cancel, a refusal or a failure can put back the file name that was current
    // before.
    const QString anterior = dialogo.FileName;
    dialogo.Filter = formato == 1 ? "JPG (*.jpg)|*.jpg" : "JPG2000 (*.jp2)|*.jp2";
    // A cancel must not go on with a file chosen earlier for another command.
    dialogo.FileName.clear();
    dialogo.ShowOpen();
    const QString fichero = dialogo.FileName;
    // The order counts: a cancel asks nothing more, and leave to replace existing outputs is asked
    // before the marking starts. For foto.jpg those are foto_Marcada.jpg and
    // foto_Marca_Generada.txt. FileName must still hold the new file during the load, because
    // GenerarSalidaMarcada takes the path from there and not from a parameter.
    if (fichero.isEmpty() || !PermitirReemplazo(*estado_.preguntas, SalidasMarcado(fichero, formato).Ambas()) ||
        !(formato == 1 ? CargarJpg(fichero) : CargarJp2(fichero))) {
        dialogo.FileName = anterior;
        return;
    }
    Command2->show();
    Command3->show();
    CommandSiguiente->show();
    // Nothing here shows this button again, so a window marks one image; after a failure it is
    // still there for another try.
    Command4->hide();
    CommandSiguiente->setFocus();  // what comes next
    Picture1->SetIndicacion({});
    // With JPEG 2000 the introduction stays hidden until the first step replaces it.
    if (formato == 1)
        Label1->show();
}

// Takes a picture already in memory, so it doesn't matter whether the file it was read from still
// exists.
void FormMostrarPasos::MostrarOriginal(const ImagenLeida& original)
{
    Picture1->Cls();
    Picture1->MostrarImagen(original);
    Picture1->show();
    Label8->show();
    Picture1->Recortar5000();
}

// The original is shown only once the marking is done and its outputs are
// written, so that a failure leaves the viewer as it was, ready for another try.
bool FormMostrarPasos::CargarJpg(const QString& fichero)
{
    const Entorno& e = estado_.entorno;
    // Reading the original first means that an unreadable file stops the load before any script
    // runs.
    const std::optional<ImagenLeida> original = LeerImagen(fichero, *e.mensajes, TamanoRecorte());
    if (!original || !EjecutarYComprobar(e, GuionCambios(fichero), {RutaAuxiliar(e, "nom_fich_correcto.bmp")}))
        return false;
    e.procesos->Dormir(200);
    if (!EjecutarMarca(e, "nom_fich_correcto.bmp", fichero))
        return false;
    estado_.pasoMarcar = 1;
    Show();
    // Comes after the embedder because it builds the two outputs from out.bmp and mtotal.txt.
    if (!GenerarSalidaMarcada(estado_, 1))
        return false;
    MostrarOriginal(*original);
    return true;
}

bool FormMostrarPasos::CargarJp2(const QString& fichero)
{
    const Entorno& e = estado_.entorno;
    if (!ConvertirParaMostrar(e, fichero, estado_.rutaImgCorrecta))
        return false;
    // The picture to show is taken into memory here, before the scripts and the deletion below
    // touch the bitmap copies.
    const std::optional<ImagenLeida> original = LeerImagen(estado_.rutaImgCorrecta, *e.mensajes, TamanoRecorte());
    if (!original || !EjecutarYComprobar(e, GuionMarcarJp2Pasos(fichero), {RutaAuxiliar(e, "ImgCorrecta.bmp")}))
        return false;
    e.procesos->Dormir(200);
    if (!EjecutarMarca(e, "ImgCorrecta.bmp", fichero))
        return false;
    estado_.pasoMarcar = 1;
    Show();
    if (!GenerarSalidaMarcada(estado_, 2))
        return false;
    // The marking is done; a copy that could not be deleted goes with the clean-up.
    BorrarImgCorrecta(e);
    MostrarOriginal(*original);
    return true;
}

// Shows step pasoMarcar and moves it on by one. Showing step 7 leaves 8; the next press only sets
// it back to 7, and the one after that shows step 7 again.
void FormMostrarPasos::Siguiente()
{
    const int paso = estado_.pasoMarcar;
    if (paso > 7) {
        HabilitarBotones();
        estado_.pasoMarcar = 7;
    } else {
        // When a dump can't be read, pasoMarcar stays as it is, so the next press tries the same
        // step again.
        if (!DatosPasoMarcar(paso))
            return;
        TextosPasoMarcar(paso);
        MostrarTextos(paso);
        estado_.pasoMarcar = static_cast<qint16>(paso + 1);
    }
    // After a JPEG 2000 load the explanation label is still hidden, and this is where it appears.
    Label1->show();
    Label2->show();
    Label3->show();
}

void FormMostrarPasos::IrAPaso(int paso)
{
    if (!DatosPasoMarcar(paso))
        return;
    // The step isn't advanced here, so "Siguiente" pressed after "Al Principio" shows step 1 once
    // more before going on to step 2.
    estado_.pasoMarcar = static_cast<qint16>(paso);
    TextosPasoMarcar(paso);
    MostrarTextos(paso);
}

// Reads the title and explanation from estado_, so TextosPasoMarcar must have run for the same
// step.
void FormMostrarPasos::MostrarTextos(int paso)
{
    Label2->setText(QStringLiteral("PASO %1").arg(paso));
    Label3->setText(estado_.tituloPaso);
    Label1->setText(estado_.textoPaso);
    HabilitarBotones();
}

void FormMostrarPasos::HabilitarBotones()
{
    for (QPushButton* b : {Command1, CommandSiguiente, Command2, Command3})
        b->setEnabled(true);
}

void FormMostrarPasos::TextosPasoMarcar(int paso)
{
    if (paso < 1 || paso > 7)
        return;
    const Paso& p = kPasos[paso - 1];
    estado_.tituloPaso = QString::fromUtf8(p.titulo);
    estado_.textoPaso = QString::fromUtf8(p.texto);
    PonerCaption(Label5, Text2, p.arriba);
    PonerCaption(Label15, Text4, p.medio);
    PonerCaption(Label6, Text1, p.abajo);
    PonerCaption(Label7, Text3, p.derecha);
    // The arrow leads from the inputs to the result; step 7 has pictures in place of boxes and
    // goes without it.
    Label10->setVisible(!p.imagenes);
    for (QLabel* l : {Label11, Label12, Label13, Label14})
        l->setVisible(p.formula);
    Label8->setVisible(p.imagenes);
    Label9->setVisible(p.imagenes);
}

bool FormMostrarPasos::DatosPasoMarcar(int paso)
{
    // An unknown step counts as success, so a caller that goes on finds TextosPasoMarcar ignoring
    // it too.
    if (paso < 1 || paso > 7)
        return true;
    const Paso& p = kPasos[paso - 1];
    const Entorno& e = estado_.entorno;
    // Pairs each text box with its place in the step; the indexes of this array and of textos must
    // match.
    const std::pair<CajaTexto*, Caja> cajas[] = {{Text2, p.arriba}, {Text4, p.medio}, {Text1, p.abajo},
                                                 {Text3, p.derecha}};
    // Every file of the step is read before anything changes on screen.
    QString textos[4];
    for (int i = 0; i < 4; ++i) {
        if (!cajas[i].second.fichero)
            continue;
        const std::optional<QString> texto = LeerFicheroTexto(e, QString::fromUtf8(cajas[i].second.fichero));
        if (!texto)
            return false;
        textos[i] = *texto;
    }
    std::optional<ImagenLeida> marcada;
    // The assignment is part of the test: out.bmp is read only in step 7, and marcada stays empty
    // in the others, which later decides whether Picture2 shows.
    if (p.imagenes && !(marcada = LeerImagen(RutaAuxiliar(e, "out.bmp"), *e.mensajes, TamanoRecorte())))
        return false;

    // From here on nothing can return false, so the screen changes as a whole or not at all.
    for (int i = 0; i < 4; ++i) {
        if (cajas[i].second.fichero)
            MostrarNumeros(cajas[i].first, textos[i], FuenteMatriz());
        cajas[i].first->setVisible(cajas[i].second.fichero != nullptr);
    }
    Shape4->setVisible(p.formula);
    // The original was drawn once by MostrarOriginal, so only its visibility changes here.
    Picture1->setVisible(p.imagenes);
    if (marcada) {
        Picture2->Cls();
        Picture2->MostrarImagen(*marcada);
        Picture2->show();
        Picture2->Recortar5000();
    } else {
        Picture2->hide();
    }
    return true;
}
