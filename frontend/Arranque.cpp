/*
 * Works in two stages: AtenderOpciones scans the raw arguments, and PrepararAplicacion later
 * configures the QApplication it is given. The scan ends at the first option it knows, and the
 * status it returns tells the caller to stop. PrepararAplicacion sets names, style and locale
 * before it looks for translations, so these stay in force even when it returns false.
 */
#include "Arranque.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

const char kUso[] =
    "Uso: trabajo-qve [OPCIONES DE QT]\n"
    "     trabajo-qve --help | --version\n"
    "\n"
    "Abre el banco de trabajo Ridaver QVE: convierte imágenes entre BMP, JPEG y\n"
    "JPEG 2000, marca una imagen con una marca de agua invisible, reconoce la\n"
    "marca y la analiza. Las órdenes están en los menús de su ventana.\n"
    "\n"
    "  --help     muestra este texto y termina\n"
    "  --version  muestra la versión y termina\n"
    "\n"
    "Las demás opciones son las de Qt (por ejemplo, -platform offscreen).\n"
    "Las herramientas convertir, marca, desmarca y analiza se usan también solas\n"
    "desde la consola; véase trabajo-qve(1).\n";

// The platform's style, with a frame in the highlight colour inside the
// button that has the focus, wherever the focus came from.
class EstiloBanco : public QProxyStyle {
public:
    void drawControl(ControlElement elemento, const QStyleOption* opcion, QPainter* p,
                     const QWidget* w) const override
    {
        // The base draws the button first, since it would paint over a frame drawn before it.
        QProxyStyle::drawControl(elemento, opcion, p, w);
        if (elemento != CE_PushButton || !(opcion->state & State_HasFocus))
            return;
        p->save();
        p->setPen(QPen(opcion->palette.color(QPalette::Highlight), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(opcion->rect).adjusted(4, 4, -4, -4));
        p->restore();
    }
};

} // namespace

std::optional<int> AtenderOpciones(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const bool uso = std::strcmp(argv[i], "--help") == 0;
        if (!uso && std::strcmp(argv[i], "--version") != 0)
            continue;
        if (uso)
            std::fputs(kUso, stdout);
        else
            std::printf("trabajo-qve (Ridaver QVE) %s\n", QVE_VERSION);
        // Flushing here brings out a write error that buffering would hide until exit; ferror
        // catches one from before the flush.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    return std::nullopt;
}

bool PrepararAplicacion(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ridaver"));
    QCoreApplication::setApplicationName(QStringLiteral("Trabajo_QVE"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QVE_VERSION));
    QApplication::setStyle(new EstiloBanco);

    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(espanol);
    // installTranslator takes no ownership, so the application is made the parent to keep the
    // translator alive after this function.
    auto* traductor = new QTranslator(&app);
    if (!traductor->load(espanol, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traductor;
        return false;
    }
    return QCoreApplication::installTranslator(traductor);
}
