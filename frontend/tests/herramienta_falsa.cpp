// A stand-in for convertir and jasper, chosen by the name it is called by.
// It appends its arguments, one per line, to <its own path>.args, so that a
// test can see exactly what the script passed.
//   convertir -i IN -o OUT           converts by Qt's image plugins (BMP, JPEG)
//   jasper -f IN -F OUT -T jp2|bmp   writes a bitmap under either name
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>

namespace {

QString Valor(const QStringList& args, const QString& opcion)
{
    const qsizetype i = args.indexOf(opcion);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

int Fallo(const QString& texto)
{
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QFile registro(QString::fromLocal8Bit(argv[0]) + ".args");
    if (registro.open(QIODevice::Append))
        registro.write((args.join('\n') + '\n').toLocal8Bit());

    const bool jasper = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == "jasper";
    const QString entrada = Valor(args, jasper ? "-f" : "-i");
    const QString salida = Valor(args, jasper ? "-F" : "-o");
    if (entrada.isEmpty() || salida.isEmpty())
        return Fallo("uso: -i ENTRADA -o SALIDA");
    QImage imagen(entrada);
    if (imagen.isNull())
        return Fallo("no se puede leer " + entrada);
    const char* formato = jasper || salida.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "JPG";
    if (!imagen.save(salida, formato))
        return Fallo("no se puede escribir " + salida);
    return 0;
}
