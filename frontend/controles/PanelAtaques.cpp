/*
 * Lets the user choose which families of attacks are run and with which values, and turns that
 * choice into command-line options. The dialog and OpcionesAtaques do not talk to each other: the
 * dialog stores the choice under its group when accepted, and OpcionesAtaques reads it back by the
 * same group. The check boxes and value fields run parallel to kFamiliasAtaque, so one index
 * serves the three. Also checks typed lists of strengths.
 */
#include "PanelAtaques.h"

#include "Preferencias.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Blank text is accepted and gives an empty string; nullopt means a wrong list. " 0.05, 0.1" gives
// "0.05,0.1", while "0.1,,0.2" fails because its empty part is not a number.
std::optional<QString> ListaFuerzas(const QString& texto)
{
    QStringList r;
    if (texto.trimmed().isEmpty())
        return QString();
    for (QString parte : texto.split(u',')) {
        parte = parte.trimmed();
        bool ok = false;
        const double a = parte.toDouble(&ok);  // a point, whatever the locale
        if (!ok || !(a > 0) || a > 1)
            return std::nullopt;
        r << parte;
    }
    return r.join(u',');
}

QString ErrorFuerzas(const QString& texto)
{
    return QStringLiteral("La fuerza \"%1\" no es una lista de números mayores que 0 y no mayores que 1 separados por "
                          "comas (con punto decimal), como 0.05, 0.1, 0.2.")
        .arg(texto);
}

QStringList OpcionesAtaques(const QString& grupo)
{
    QStringList r;
    for (const FamiliaAtaque& f : kFamiliasAtaque) {
        const QString familia = QString::fromLatin1(f.opcion);
        // A family switched off keeps its stored values, though its option goes out empty.
        const EleccionAtaque e = AtaqueGuardado(familia, QString::fromLatin1(f.porOmision), grupo);
        QString valores = e.valores;
        // "90, 50" becomes "90,50", a single value for the option.
        valores.remove(u' ');
        // An empty list leaves the family out.
        r << QStringLiteral("--%1=%2").arg(familia, e.activa ? valores : QString());
    }
    return r;
}

PanelAtaques::PanelAtaques(const QString& grupo, QWidget* padre) : QDialog(padre), grupo_(grupo)
{
    setWindowTitle(QStringLiteral("Ataques"));
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel(QStringLiteral("Familias de ataques que se hacen a la imagen marcada, cada una con su "
                                              "lista de valores separados por comas:"),
                               this));
    auto* rejilla = new QGridLayout;
    // One mnemonic per check box: the first letter of its name not taken yet.
    // Aceptar, Cancelar and Valores por omisión have theirs.
    QString usadas = QStringLiteral("acv");
    int i = 0;
    for (const FamiliaAtaque& f : kFamiliasAtaque) {
        QString titulo = QString::fromUtf8(f.titulo);
        for (qsizetype k = 0; k < titulo.size(); ++k) {
            const QChar c = titulo[k].toLower();
            // If "Ruido" has taken the r, "Rotación" becomes "R&otación". Accented letters are
            // passed over, and a title whose letters are all taken stays without a mnemonic.
            if (c.isLetter() && c.unicode() < 128 && !usadas.contains(c)) {
                usadas += c;
                titulo.insert(k, u'&');
                break;
            }
        }
        auto* activa = new QCheckBox(titulo, this);
        auto* valores = new QLineEdit(this);
        valores->setAccessibleName(QStringLiteral("Valores de ") + QString::fromUtf8(f.titulo));
        valores->setPlaceholderText(QStringLiteral("Por omisión: ") + QString::fromLatin1(f.porOmision));
        connect(activa, &QCheckBox::toggled, valores, &QLineEdit::setEnabled);
        rejilla->addWidget(activa, i, 0);
        rejilla->addWidget(valores, i, 1);
        // Appended in the order of kFamiliasAtaque; the loops below rely on the index being the
        // same.
        FamiliaActiva << activa;
        FamiliaValores << valores;
        ++i;
    }
    capa->addLayout(rejilla);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    QPushButton* omision = botones->addButton(QStringLiteral("&Valores por omisión"), QDialogButtonBox::ResetRole);
    // Fills the fields only; nothing is stored until the dialog is accepted.
    connect(omision, &QPushButton::clicked, this, [this] {
        for (qsizetype k = 0; k < FamiliaActiva.size(); ++k) {
            FamiliaActiva[k]->setChecked(true);
            FamiliaValores[k]->setText(QString::fromLatin1(kFamiliasAtaque[k].porOmision));
        }
    });
    connect(botones, &QDialogButtonBox::accepted, this, [this] {
        // Families switched off are stored as well, with their values, so these are there when the
        // family is ticked again.
        for (qsizetype k = 0; k < FamiliaActiva.size(); ++k)
            GuardarAtaque(QString::fromLatin1(kFamiliasAtaque[k].opcion),
                          {FamiliaActiva[k]->isChecked(), FamiliaValores[k]->text().trimmed()}, grupo_);
        accept();
    });
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capa->addWidget(botones);
    // Last, because it writes into the widgets created above.
    Recordar();
}

// Overwrites whatever the fields hold with the stored choice of the group.
void PanelAtaques::Recordar()
{
    for (qsizetype k = 0; k < FamiliaActiva.size(); ++k) {
        const EleccionAtaque e = AtaqueGuardado(QString::fromLatin1(kFamiliasAtaque[k].opcion),
                                                QString::fromLatin1(kFamiliasAtaque[k].porOmision), grupo_);
        FamiliaActiva[k]->setChecked(e.activa);
        FamiliaValores[k]->setText(e.valores);
    }
}
