#include "Arranque.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool PrepararAplicacion(QCoreApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ridaver"));
    QCoreApplication::setApplicationName(QStringLiteral("Trabajo_QVE"));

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
