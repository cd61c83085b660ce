/*
 * Puts a row's verdict into words, a colour and figures. RazonDe picks a reason and a comparison
 * of z with the threshold, and ExplicacionVeredicto and FraseVeredicto wrap that same pair in
 * different sentences, so both agree. Numbers pass through TextoDecimal; nothing here keeps state
 * or changes the row.
 */
#include "Veredictos.h"

#include <cmath>

using namespace Veredictos;

namespace {

// Why a row has its verdict, as a clause, and the comparison of its z with
// the threshold.
struct Razon {
    QString porque;
    QString condicion;
};

// Goes by the verdict's word and does not judge z again; a word that matches no case is explained
// as no detectada. porque starts in lower case and has no full stop because FraseVeredicto sets it
// inside a sentence.
Razon RazonDe(const FilaAnalisis& f)
{
    const QString z = QStringLiteral("z = ") + TextoDecimal(f.z, 2);
    // Shown without decimals, so a fractional kUmbralZ would appear rounded.
    const QString umbral = TextoDecimal(kUmbralZ, 0);
    if (f.veredicto == kPresente)
        return {QStringLiteral("el porcentaje está muy por encima de lo que dan marcas que nunca se insertaron"),
                z + QStringLiteral(" ≥ ") + umbral};
    if (f.veredicto == kBajoAzar)
        return {QStringLiteral("el porcentaje está muy por debajo de lo que dan marcas que nunca se insertaron "
                               "(una marca invertida, o la de otra imagen)"),
                z + QStringLiteral(" ≤ -") + umbral};
    if (f.veredicto == kIndetectable)
        return {QStringLiteral("ningún bloque puede llevar una marca: ni esta ni las que nunca se insertaron se "
                               "detectan en ninguno"),
                z};
    // no detectada: between the two thresholds, or a z that cannot be told.
    QString condicion;
    // nan is tested first because it also fails f.z < 0 and would end up as "< 4". Otherwise the
    // nearer threshold is named: -1.5 gives "z = -1,50 > -4".
    if (std::isnan(f.z))
        condicion = QStringLiteral("z no calculable");
    else if (f.z < 0)
        condicion = z + QStringLiteral(" > -") + umbral;
    else
        condicion = z + QStringLiteral(" < ") + umbral;
    return {QStringLiteral("el porcentaje está dentro de lo que dan marcas que nunca se insertaron"), condicion};
}

} // namespace

// With 2 decimals the limit is 0.005: -0.004 becomes 0 and prints 0,00, while -0.006 prints -0,01.
QString TextoDecimal(double valor, int decimales)
{
    if (std::isnan(valor))
        return QStringLiteral("no calculable");
    if (std::isinf(valor))
        return valor > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    // -0,00 is 0,00 to a reader.
    if (std::abs(valor) < 0.5 * std::pow(10.0, -decimales))
        valor = 0;
    QString texto = QString::number(valor, 'f', decimales);
    texto.replace(QLatin1Char('.'), QLatin1Char(','));
    return texto;
}

QString TituloVeredicto(const QString& veredicto)
{
    if (veredicto.isEmpty())
        return {};
    return veredicto.left(1).toUpper() + veredicto.mid(1);
}

QColor ColorVeredicto(const QString& veredicto)
{
    if (veredicto == kPresente)
        return QColor(0x1a, 0x7f, 0x37);
    if (veredicto == kBajoAzar)
        return QColor(0x6a, 0x3d, 0x9a);
    if (veredicto == kIndetectable)
        return QColor(0x5f, 0x63, 0x68);
    // Also the colour of a word that matches none of the above.
    return QColor(0xa8, 0x4b, 0x00);  // no detectada
}

QString ExplicacionVeredicto(const FilaAnalisis& fila)
{
    const Razon r = RazonDe(fila);
    return r.porque.left(1).toUpper() + r.porque.mid(1) + QStringLiteral(": ") + r.condicion;
}

QString CifrasVeredicto(const FilaAnalisis& fila)
{
    return QStringLiteral("%1 % de los bloques (%2 de %3); nunca insertadas: media %4 %; z = %5")
        .arg(TextoDecimal(fila.porcentaje, 2))
        .arg(fila.detectados)
        .arg(fila.bloques)
        .arg(TextoDecimal(fila.nuloMedia, 2), TextoDecimal(fila.z, 2));
}

QString FraseVeredicto(const FilaAnalisis& fila)
{
    const Razon r = RazonDe(fila);
    return QStringLiteral("El veredicto es «%1»: %2 (%3).").arg(TituloVeredicto(fila.veredicto), r.porque, r.condicion);
}
