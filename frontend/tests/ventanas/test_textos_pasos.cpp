// What the two steps viewers teach: every step's title, explanation and
// captions in written Spanish, and the statements about the mark true to what
// the tools do.
#include "Apoyo.h"
#include "FormMostrarPasos.h"
#include "FormPasosDesmarcar.h"
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The words the texts once carried without their accent or with a slip.
const QStringList kDeslices = {"formula", "Formula", "FORMULA", "despues", "ningun ", "extraida", "compresion",
                               "imagenes", " mas que", "ESTADISTICAS", "como se realiza", " se sus ",
                               "una ciertas"};

// Every text a step of either viewer shows: title, explanation, the captions shown.
struct TextoDePaso {
    std::string donde;
    QString texto;
};

QList<TextoDePaso> TextosDeLosPasos(Banco& b)
{
    QList<TextoDePaso> r;
    FormMostrarPasos* marcar = b.mdi->ventanas.Obtener<FormMostrarPasos>();
    r << TextoDePaso{"marking, introduction", marcar->Label1->text()};
    for (int paso = 1; paso <= 7; ++paso) {
        marcar->TextosPasoMarcar(paso);
        QString t = b.estado().tituloPaso + "\n" + b.estado().textoPaso;
        for (QLabel* l : marcar->findChildren<QLabel*>())
            if (l->isVisibleTo(marcar))
                t += "\n" + l->text();
        r << TextoDePaso{"marking, step " + std::to_string(paso), t};
    }
    b.mdi->ventanas.Descargar(Ventana::MostrarPasos);
    FormPasosDesmarcar* reconocer = b.mdi->ventanas.Obtener<FormPasosDesmarcar>();
    for (int paso = 1; paso <= FormPasosDesmarcar::kUltimoPaso; ++paso) {
        reconocer->TextosPasoDesmarcar(paso);
        QString t = b.estado().tituloPaso + "\n" + b.estado().textoPaso;
        for (QLabel* l : reconocer->Leyenda)
            if (l->isVisibleTo(reconocer))
                t += "\n" + l->text();
        r << TextoDePaso{"recognition, step " + std::to_string(paso), t};
    }
    return r;
}

TEST(TextosPasos, EveryStepIsWrittenWithItsAccentsAndTheMarkIsDescribedAsTheToolsMakeIt)
{
    Banco b;
    const QList<TextoDePaso> textos = TextosDeLosPasos(b);
    ASSERT_EQ(textos.size(), 1 + 7 + 5);
    for (const TextoDePaso& t : textos) {
        SCOPED_TRACE(t.donde);
        for (const QString& d : kDeslices)
            EXPECT_FALSE(t.texto.contains(d)) << "\"" << d.toStdString() << "\" in " << t.texto.toStdString();
    }
    // Marking, step 3: the mark is the sine and cosine of a uniform angle.
    const QString generar = textos[1 + 2].texto;
    EXPECT_FALSE(generar.contains("normal")) << generar.toStdString();
    for (const char* palabra : {"seno", "coseno", "ángulo", "uniforme", "entre -1 y +1"})
        EXPECT_TRUE(generar.contains(QString::fromUtf8(palabra))) << palabra;
    // Recognition, step 3: the formula is in the text, none is "on the right".
    const QString extraer = textos[1 + 7 + 2].texto;
    EXPECT_TRUE(extraer.contains("M = (Zm - Zo) / (Alfa x Zo)")) << extraer.toStdString();
    EXPECT_FALSE(extraer.contains("derecha")) << extraer.toStdString();
}

} // namespace
