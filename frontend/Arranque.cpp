#include "Arranque.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

namespace {

// The platform's style, with a frame in the highlight colour inside the
// button that has the focus, wherever the focus came from.
class EstiloBanco : public QProxyStyle {
public:
    void drawControl(ControlElement elemento, const QStyleOption* opcion, QPainter* p,
                     const QWidget* w) const override
    {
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

bool PrepararAplicacion(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ridaver"));
    QCoreApplication::setApplicationName(QStringLiteral("Trabajo_QVE"));
    QApplication::setStyle(new EstiloBanco);

    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(espanol);
    auto* traductor = new QTranslator(&app);
    if (!traductor->load(espanol, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traductor;
        return false;
    }
    return QCoreApplication::installTranslator(traductor);
}
