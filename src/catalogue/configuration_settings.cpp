/*
 * Describes each setting of the configuration dialog once, in a table that ties its key to a
 * member of `ConfigurationSettings` and to the range it takes. Reading, saving, listing the keys
 * and setting a single one all go through that table, so a setting added there takes part in each
 * of them. Saving the whole configuration also copies the import rules and the channel into the
 * catalogue record, which keeps the loaded record in step with the settings.
 */
#include "catalogue/configuration_settings.h"

#include "catalogue/configuration.h"
#include "common/formats.h"
#include "common/settings_store.h"

#include <algorithm>
#include <array>
#include <variant>

namespace tramidoc {

namespace {

using Settings = ConfigurationSettings;

// One setting of the dialog: its key, its member, and for a choice how many items it has.
struct Field {
    SettingKey key;
    // The alternative held also tells how the value is converted: as a number or as plain text.
    std::variant<int Settings::*, QString Settings::*> member;
    int choices = 0;
    int least = 0; // the smallest number taken; `choices` is one past the largest
};

// Built on the first call and kept for the whole run, so pointers to its entries stay valid. The
// size in the type must match the rows: one row too few would leave an entry with null keys and a
// null member pointer.
const std::array<Field, 15>& fields()
{
    using namespace setting_keys;
    static const std::array<Field, 15> all{{
        {kImportColour, &Settings::tratamiento_color, 3},
        {kImportResolution, &Settings::resolucion, 2},
        {kChannel, &Settings::rade, 3},
        {kScanner, &Settings::escaner},
        {kFtpUser, &Settings::usuarioFtp},
        {kIcons, &Settings::iconos, 2},
        {kWebNorvalia, &Settings::webNorvalia},
        {kWebDna, &Settings::webDna},
        {kReadingLanguages, &Settings::idiomasLectura},
        {kReadingOff, &Settings::noLeer, 2},
        {kImportDeskew, &Settings::enderezar, 2},
        {kImportBlankPages, &Settings::quitar_blancas, 2},
        {kImportCleanup, &Settings::limpiar, 2},
        {kIntakeFolder, &Settings::carpetaEntrada},
        {kIntakeInterval, &Settings::intervaloEntrada, kMaximumIntakeInterval + 1, 1},
    }};
    return all;
}

void write(const Field& field, const Settings& settings)
{
    if (const auto* number = std::get_if<int Settings::*>(&field.member)) {
        // `get_if` gives a pointer to the stored member pointer, hence the two asterisks.
        field.key.write(formats::integer(settings.**number));
    } else {
        field.key.write(settings.*std::get<QString Settings::*>(field.member));
    }
}

const Field* fieldOf(const QString& key)
{
    // Compares section and name together: "importacion/color" finds the import colour, "color"
    // alone finds nothing.
    const auto& all = fields();
    const auto* field = std::find_if(all.begin(), all.end(), [&key](const Field& f) {
        return f.key.path().compare(key, Qt::CaseInsensitive) == 0;
    });
    return field == all.end() ? nullptr : field;
}

} // namespace

QString SettingKey::read() const
{
    return leo_ini({}, QString::fromLatin1(section), QString::fromLatin1(name));
}

int SettingKey::readInteger() const
{
    return readIniInteger(QString::fromLatin1(section), QString::fromLatin1(name));
}

void SettingKey::write(const QString& value) const
{
    salvo_ini({}, QString::fromLatin1(section), QString::fromLatin1(name), value);
}

QString SettingKey::path() const
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(name);
}

ConfigurationSettings ConfigurationSettings::read()
{
    Settings settings;
    for (const Field& field : fields()) {
        if (const auto* number = std::get_if<int Settings::*>(&field.member)) {
            // Takes the stored number as it is; the range is checked only in
            // `setConfigurationSetting`.
            settings.** number = field.key.readInteger();
        } else {
            settings.*std::get<QString Settings::*>(field.member) = field.key.read();
        }
    }
    // A blank setting comes out as the default, which a later `save` then stores explicitly.
    if (settings.idiomasLectura.trimmed().isEmpty()) {
        settings.idiomasLectura = kDefaultReadingLanguages;
    }
    return settings;
}

void ConfigurationSettings::save() const
{
    for (const Field& field : fields()) {
        write(field, *this);
    }
}

QStringList configurationSettingKeys()
{
    QStringList keys;
    for (const Field& field : fields()) {
        keys << field.key.path();
    }
    return keys;
}

bool isConfigurationSettingKey(const QString& key)
{
    return fieldOf(key) != nullptr;
}

Refusable<> setConfigurationSetting(const QString& key, const QString& value)
{
    const Field* field = fieldOf(key);
    if (field == nullptr) {
        return refuse(
            QStringLiteral("%1 no es una preferencia de la ventana de configuración").arg(key));
    }
    if (std::holds_alternative<int Settings::*>(field->member)) {
        bool ok = false;
        const int number = value.toInt(&ok);
        // The colour rule has 3 choices, so 0 to 2 pass and "3" is refused; the intake interval,
        // with least 1 and choices 3601, takes 1 to 3600.
        if (!ok || number < field->least || number >= field->choices) {
            return refuse(QStringLiteral("%1 espera un número de %2 a %3: %4")
                              .arg(field->key.path(), formats::integer(field->least),
                                   formats::integer(field->choices - 1), value));
        }
        // Stores the number parsed and not the text typed, so "02" is kept as "2".
        field->key.write(formats::integer(number));
    } else {
        field->key.write(value);
    }
    return {};
}

// The record goes first: if `salvo` raises, no setting has been stored, though the record's
// members already hold the new values. The final `save` is what makes the rules and the channel
// last, since `salvo` does not write them.
void saveConfiguration(__config& record, const ConfigurationSettings& settings)
{
    record.tratamiento_color = settings.tratamiento_color;
    record.resolucion = settings.resolucion;
    record.rade = settings.rade;
    record.enderezar = settings.enderezar == 1;
    record.quitar_blancas = settings.quitar_blancas == 1;
    record.limpiar = settings.limpiar == 1;
    record.salvo();
    settings.save();
}

} // namespace tramidoc
