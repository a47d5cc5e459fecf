#pragma once

#include "common/refusal.h"

#include <QString>
#include <QStringList>

namespace tramidoc {

class __config;

// A value of the user's settings store, by its section and name.
struct SettingKey {
    const char* section;
    const char* name;

    [[nodiscard]] QString read() const;
    // Empty or not a number gives 0.
    [[nodiscard]] int readInteger() const;
    void write(const QString& value) const;
    // "SECCION/CLAVE", as `tramidocctl config` names it.
    [[nodiscard]] QString path() const;
};

// The settings the configuration dialog shows, each under its one key.
namespace setting_keys {
constexpr SettingKey kImportColour{"IMPORTACION", "COLOR"};
constexpr SettingKey kImportResolution{"IMPORTACION", "RESOLUCION"};
constexpr SettingKey kChannel{"TIPO_ENVIO", "VAN"};
constexpr SettingKey kScanner{"CONFIG", "ESCANER"};
constexpr SettingKey kFtpUser{"CONFIGURACION", "USERFTP"};
constexpr SettingKey kIcons{"CONFIGURACION", "ICONOS"};
constexpr SettingKey kWebNorvalia{"CONFIGURACION", "WEB_NORVALIA"};
constexpr SettingKey kWebDna{"CONFIGURACION", "WEB_DNA"};
constexpr SettingKey kReadingLanguages{"LECTURA", "IDIOMAS"};
constexpr SettingKey kReadingOff{"LECTURA", "NO_LEER"};
// The clean-up rules of import, 1 on: "Enderezar paginas", "Quitar paginas en blanco", "Limpiar
// bordes y manchas". Absent is off, as an installation older than them has them.
constexpr SettingKey kImportDeskew{"IMPORTACION", "ENDEREZAR"};
constexpr SettingKey kImportBlankPages{"IMPORTACION", "QUITAR_BLANCAS"};
constexpr SettingKey kImportCleanup{"IMPORTACION", "LIMPIAR"};
constexpr SettingKey kIntakeFolder{"IMPORTACION", "CARPETA_ENTRADA"};
constexpr SettingKey kIntakeInterval{"IMPORTACION", "INTERVALO_ENTRADA"};
} // namespace setting_keys

// The languages documents are read in when the setting is empty.
inline const QString kDefaultReadingLanguages = QStringLiteral("spa+eng");

// The per-user part of the configuration as the dialog edits it: the record's import rules and
// channel, and the settings beside the record. Choices are item numbers, texts as typed.
struct ConfigurationSettings {
    int tratamiento_color = 0; // 0 keep, 1 grey scale, 2 black and white
    int resolucion = 0;        // 0 keep, 1 200 dpi
    int rade = 0;              // 0 none, 1 "Via Rade", 2 "Via WS DNA"
    QString escaner;
    QString usuarioFtp;
    int iconos = 0; // 0 "Medianos", 1 "Pequeños"
    QString webNorvalia;
    QString webDna;
    QString idiomasLectura = kDefaultReadingLanguages; // Tesseract's names, "spa+eng"
    int noLeer = 0;                                    // 0 documents are read, 1 they are not
    int enderezar = 0;                                 // 0 off, 1 on
    int quitar_blancas = 0;                            // 0 off, 1 on
    int limpiar = 0;                                   // 0 off, 1 on
    QString carpetaEntrada;                            // the intake folder; empty: none
    int intervaloEntrada = 0; // seconds between looks at it; 0: kDefaultIntakeInterval

    [[nodiscard]] static ConfigurationSettings read();
    // Every value under its key, numbers in plain decimal.
    void save() const;
};

// Seconds between two looks at the intake folder when the setting holds none, and the most it
// takes.
inline constexpr int kDefaultIntakeInterval = 10;
inline constexpr int kMaximumIntakeInterval = 3600;

// The keys of `ConfigurationSettings`, in its order.
[[nodiscard]] QStringList configurationSettingKeys();

// Whether `key` (any case) is one of those keys.
[[nodiscard]] bool isConfigurationSettingKey(const QString& key);

// `tramidocctl config set` of one of those keys (any case): the text checked as the dialog's
// control would give it, then stored alone. A value that the dialog could not give, or a key
// that is not one of them, is refused and nothing is stored.
Refusable<> setConfigurationSetting(const QString& key, const QString& value);

// The dialog's "&Aceptar": the import rules and channel into the record, the record's catalogue
// part (`salvo`), then every setting.
void saveConfiguration(__config& record, const ConfigurationSettings& settings);

} // namespace tramidoc
