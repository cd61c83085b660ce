/*
 * Shows the program's help pages, HTML files in one folder, in a modeless dialog with index, back
 * and close buttons. MostrarPagina turns a name such as "ventanas.html#lote" into a file and an
 * anchor, and Pagina does the reverse for the page on screen. The title and the back button follow
 * the browser's signals, so they stay right when the user moves by links. PaginaAyuda picks the
 * page that suits each work window, and CrearBotonAyuda makes the "?" button for them.
 */
#include "VentanaAyuda.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kIndice = QStringLiteral("indice.html");

} // namespace

VentanaAyuda::VentanaAyuda(const QString& carpeta, QWidget* padre) : QDialog(padre), carpeta_(carpeta)
{
    setWindowTitle(QStringLiteral("Ayuda"));
    setModal(false);
    auto* capa = new QVBoxLayout(this);
    Texto = new QTextBrowser(this);
    Texto->setAccessibleName(QStringLiteral("Página de ayuda"));
    // Relative names inside the pages, such as images, are looked up in this folder.
    Texto->setSearchPaths({carpeta_});
    Texto->setOpenExternalLinks(false);
    capa->addWidget(Texto, 1);
    auto* botones = new QHBoxLayout;
    Indice = new QPushButton(QStringLiteral("Í&ndice"), this);
    Atras = new QPushButton(QStringLiteral("A&trás"), this);
    Cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    botones->addWidget(Indice);
    botones->addWidget(Atras);
    botones->addStretch(1);
    botones->addWidget(Cerrar);
    capa->addLayout(botones);
    // There is no history yet; from here on backwardAvailable switches the button.
    Atras->setEnabled(false);
    connect(Indice, &QPushButton::clicked, this, [this] { MostrarPagina(kIndice); });
    connect(Atras, &QPushButton::clicked, Texto, &QTextBrowser::backward);
    connect(Texto, &QTextBrowser::backwardAvailable, Atras, &QPushButton::setEnabled);
    connect(Cerrar, &QPushButton::clicked, this, &QDialog::close);
    // The page's own title heads the window.
    connect(Texto, &QTextBrowser::sourceChanged, this, [this] {
        const QString titulo = Texto->documentTitle();
        setWindowTitle(titulo.isEmpty() ? QStringLiteral("Ayuda") : QStringLiteral("Ayuda: ") + titulo);
    });
    resize(640, 560);
}

// Returns false, with a message in place of the page, when the file does not exist.
bool VentanaAyuda::MostrarPagina(const QString& pagina)
{
    const QUrl url(pagina);
    // Only the path goes into the file name: the anchor after "#" is not part of it, and the check
    // on disk would fail with it.
    const QString fichero = QDir(carpeta_).filePath(url.path());
    if (!QFileInfo(fichero).isFile()) {
        // The file name is escaped because a folder may contain characters such as "&" that HTML
        // would interpret.
        Texto->setHtml(QStringLiteral("<p>No se encuentra la página de ayuda \"%1\": el programa está instalado "
                                      "sin sus páginas de ayuda.</p>")
                           .arg(fichero.toHtmlEscaped()));
        // setHtml does not emit sourceChanged, so the title has to be reset here.
        setWindowTitle(QStringLiteral("Ayuda"));
        return false;
    }
    // fromLocalFile would take a "#" as part of the file name, so the anchor is added afterwards
    // with setFragment.
    QUrl fuente = QUrl::fromLocalFile(fichero);
    if (url.hasFragment())
        fuente.setFragment(url.fragment());
    Texto->setSource(fuente, QTextDocument::HtmlResource);
    return true;
}

// Reads the browser's source rather than the last name requested, so a page reached by a link or
// by "Atrás" counts too. The folder is dropped: only the file name and its anchor come back.
QString VentanaAyuda::Pagina() const
{
    const QUrl fuente = Texto->source();
    QString pagina = QFileInfo(fuente.toLocalFile()).fileName();
    if (fuente.hasFragment())
        pagina += QStringLiteral("#") + fuente.fragment();
    return pagina;
}

QString PaginaAyuda(Ventana ventana)
{
    // With no default case, compilers can warn when a new Ventana has no page here; such a value
    // would get the index, as Salida does.
    switch (ventana) {
    case Ventana::Desmarcar:
    case Ventana::PasosDesmarcar:
        return QStringLiteral("veredicto.html");
    case Ventana::Analisis:
        return QStringLiteral("preguntas.html");
    case Ventana::Lote:
        return QStringLiteral("ventanas.html#lote");
    case Ventana::Imagen:
        return QStringLiteral("ventanas.html#ver");
    case Ventana::Convertir1:
        return QStringLiteral("ventanas.html#convertir");
    case Ventana::Marcar:
        return QStringLiteral("ventanas.html#marcar");
    case Ventana::MostrarPasos:
        return QStringLiteral("ventanas.html#pasos-marcar");
    case Ventana::Salida:
        break;
    }
    return kIndice;
}

// Only builds the button; its position and what a click does are left to the caller.
QPushButton* CrearBotonAyuda(QWidget* padre)
{
    auto* boton = new QPushButton(QStringLiteral("?"), padre);
    boton->setObjectName(QStringLiteral("botonAyuda"));
    boton->setAccessibleName(QStringLiteral("Ayuda"));
    boton->setAccessibleDescription(QStringLiteral("Abre la ayuda de esta ventana (F1)"));
    boton->setToolTip(QStringLiteral("Ayuda (F1)"));
    return boton;
}
