// The help window: F1 from any window and the "?" buttons open it at the page
// of the window in use; every page is there, and every link between them
// leads to a page that is.
#include "Apoyo.h"
#include "FormAnalisis.h"
#include "FormLote.h"
#include "FormDesmarcar.h"
#include "FormPasosDesmarcar.h"
#include "VentanaAyuda.h"
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

void Activar(Banco& b)
{
    b.mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.mdi.get()));
}

// F1 in the recognition window, in the analysis window and with no work
// window: the help opens beside it at that window's page, and closes nothing.
TEST(Ayuda, F1OpensTheHelpAtThePageOfTheWindowInUse)
{
    Banco b;
    Activar(b);
    const struct {
        QAction* menu;
        const char* pagina;
        const char* dice;
    } casos[] = {{b.mdi->MnuItemDesmarcarJPG, "veredicto.html", "Por debajo del azar"},
                 {b.mdi->mnuItemAnalizar, "preguntas.html", "¿Se ve?"},
                 {b.mdi->mnuItemAnalizarCarpeta, "ventanas.html#lote", "marcas nulas"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pagina);
        b.Menu(c.menu);
        Activar(b);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : b.mdi.get(), Qt::Key_F1);
        VentanaAyuda* ayuda = b.mdi->Ayuda();
        ASSERT_NE(ayuda, nullptr);
        EXPECT_TRUE(ayuda->isVisible());
        EXPECT_EQ(ayuda->Pagina(), c.pagina);
        EXPECT_TRUE(ayuda->Texto->toPlainText().contains(QString::fromUtf8(c.dice)))
            << ayuda->Texto->toPlainText().toStdString();
        EXPECT_TRUE(ayuda->windowTitle().startsWith("Ayuda: ")) << ayuda->windowTitle().toStdString();
        EXPECT_EQ(NombreLeido(ayuda->Texto), "Página de ayuda");
        for (QPushButton* boton : {ayuda->Indice, ayuda->Atras, ayuda->Cerrar})
            EXPECT_FALSE(NombreLeido(boton).isEmpty());
    }
    EXPECT_NE(b.mdi->ventanas.SiCargada<FormLote>(), nullptr) << "the help closes no window";

    // The index, a link followed, and back.
    VentanaAyuda* ayuda = b.mdi->Ayuda();
    ayuda->Indice->click();
    EXPECT_EQ(ayuda->Pagina(), "indice.html");
    ayuda->Texto->setSource(QUrl("transformadas.html"));
    EXPECT_TRUE(ayuda->Texto->toPlainText().contains("traspuesta"));
    ASSERT_TRUE(ayuda->Atras->isEnabled());
    ayuda->Atras->click();
    EXPECT_EQ(ayuda->Pagina(), "indice.html");
}

// The "?" of each window with results opens its page.
TEST(Ayuda, TheQuestionMarkButtonsOpenTheirWindowsPage)
{
    Banco b;
    b.Menu(b.mdi->MnuItemDesmarcarJP2);
    b.mdi->ventanas.SiCargada<FormDesmarcar>()->CommandAyuda->click();
    ASSERT_NE(b.mdi->Ayuda(), nullptr);
    EXPECT_EQ(b.mdi->Ayuda()->Pagina(), "veredicto.html");
    b.Menu(b.mdi->mnuItemAnalizar);
    b.mdi->ventanas.SiCargada<FormAnalisis>()->Ayuda->click();
    EXPECT_EQ(b.mdi->Ayuda()->Pagina(), "preguntas.html");
    b.Menu(b.mdi->mnuItemAnalizarCarpeta);
    b.mdi->ventanas.SiCargada<FormLote>()->Ayuda->click();
    EXPECT_EQ(b.mdi->Ayuda()->Pagina(), "ventanas.html#lote");
    EXPECT_EQ(PaginaAyuda(Ventana::Convertir1), "ventanas.html#convertir");
}

// Every page shipped has a title and a body, and every link of a page leads
// to a page (and an anchor) that is there.
TEST(Ayuda, EveryLinkLeadsToAPageThatIsThere)
{
    CarpetaAplicacion c;
    const QDir carpeta(c.Ruta() + "/ayuda");
    const QStringList paginas = carpeta.entryList({"*.html"}, QDir::Files);
    for (const char* p : {"indice.html", "preguntas.html", "veredicto.html", "transformadas.html", "fuerza.html",
                          "ventanas.html"})
        EXPECT_TRUE(paginas.contains(p)) << p;
    VentanaAyuda ayuda(carpeta.path(), nullptr);
    static const QRegularExpression enlace(QStringLiteral("href=\"([^\"#]+)(#([^\"]+))?\""));
    for (const QString& pagina : paginas) {
        SCOPED_TRACE(pagina.toStdString());
        ASSERT_TRUE(ayuda.MostrarPagina(pagina));
        EXPECT_FALSE(ayuda.Texto->documentTitle().isEmpty());
        EXPECT_GT(ayuda.Texto->toPlainText().size(), 200);
        QFile f(carpeta.filePath(pagina));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = enlace.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_TRUE(paginas.contains(m.captured(1))) << m.captured(0).toStdString();
        }
    }
    for (const char* ancla : {"ver", "convertir", "marcar", "pasos-marcar", "reconocer", "pasos-reconocer", "analisis"}) {
        QFile f(carpeta.filePath("ventanas.html"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(QByteArray("name=\"") + ancla + "\"")) << ancla;
    }
    // A workbench installed without its pages says which file is missing.
    QDir(carpeta).removeRecursively();
    EXPECT_FALSE(ayuda.MostrarPagina("veredicto.html"));
    EXPECT_TRUE(ayuda.Texto->toPlainText().contains(carpeta.filePath("veredicto.html")));
}

} // namespace
