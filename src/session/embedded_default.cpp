/*
 * Sets up the databases a first run needs and reports each step as a line of text. The embedded
 * set-up makes the folders, opens or creates the two SQLite files, fills those without tables, and
 * then registers them as data sources and records the working folders. The shared set-up works on
 * a data source that exists already and registers nothing. Each step looks first at what is there
 * and leaves it alone, so a run that stopped halfway can be repeated. Failures are raised as
 * Error, and the steps done before them are not undone.
 */
#include "session/embedded_default.h"

#include "catalogue/configuration_settings.h"
#include "catalogue/new_catalogue.h"
#include "common/error.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "data/data_sources.h"
#include "data/database_account.h"
#include "data/db_conn.h"
#include "reference/reference_database.h"
#include "session/user_data_sources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <initializer_list>

namespace tramidoc {

namespace {

const QString kSqliteDriver = QStringLiteral("SQLite3");
const QString kCatalogueSource = QStringLiteral("DBSCAN");

// Succeeds on a folder that exists already, since mkpath answers true for one. The owner-only mode
// is applied on each call, so an existing folder gets it again; parents that mkpath creates on the
// way do not.
void makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path)) {
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + path);
    }
    ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
}

// Opens the SQLite file by path, creating an empty one first: an empty file is a new database.
void openFile(DBConn& db, const QString& file)
{
    // An existing file is opened untouched, whatever its permissions; the mode below is for a file
    // created here.
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        if (!created.open(QIODevice::WriteOnly)) {
            throw Error(QStringLiteral("No se pudo crear ") + file);
        }
        // Set while the file is still empty, before the engine writes any data into it.
        created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Only the path is filled in, with no alias or account, because the data source for this file
    // may not be registered yet.
    TDBParameters parameters;
    parameters.Path = file;
    try {
        db.open(parameters);
    } catch (const Error& e) {
        // Raised again so that the message names the file; the engine's own text follows after the
        // carriage return, and the detail is carried over unchanged.
        throw Error(QStringLiteral("No se pudo abrir la base de datos ") + file +
                        QLatin1Char('\r') + e.message(),
                    e.detail());
    }
}

// A name that is already registered keeps its driver and its file, even when it points elsewhere
// than `file`; the report then shows the existing driver's description.
void registerSource(const QString& name, const QString& file, EmbeddedDefaultReport& report)
{
    if (const auto existing = data_sources::driverDescription(name)) {
        report.lines.append(
            QStringLiteral("Fuente de datos %1: ya registrada (%2), se deja como está")
                .arg(name, *existing));
        return;
    }
    registerUserDataSource(name, kSqliteDriver, {{QStringLiteral("Database"), file}});
    report.lines.append(QStringLiteral("Fuente de datos %1: registrada en %2").arg(name, file));
}

struct Rule {
    SettingKey key;
    QString value;
    QString line;
};

// Judges each rule on its own, so one that is set does not hold back the next. A line is reported
// for the rules written here and not for those left as they were.
void setWhereEmpty(std::initializer_list<Rule> rules, EmbeddedDefaultReport& report)
{
    for (const Rule& rule : rules) {
        if (rule.key.read().isEmpty()) {
            rule.key.write(rule.value);
            report.lines.append(rule.line);
        }
    }
}

} // namespace

// Customs takes black-and-white pages at 200 dpi, and the save refuses any other: a new
// installation turns what it imports into them. A rule already set is the person's choice.
// The clean-up rules come on only where no import rule was ever set: an installation from
// before them has its colour rule and keeps importing as it did.
void setNewImportRules(EmbeddedDefaultReport& report)
{
    // Has to be worked out before the two rules below are written, as afterwards neither would be
    // empty and the clean-up rules would never come on. With colour set and resolution empty, this
    // is false: the resolution becomes "1", the colour stays, and the clean-up rules are not
    // touched.
    const bool newInstallation = setting_keys::kImportColour.read().isEmpty() &&
                                 setting_keys::kImportResolution.read().isEmpty();
    setWhereEmpty({{setting_keys::kImportColour, QStringLiteral("2"),
                    QStringLiteral("Importación: páginas en blanco y negro")},
                   {setting_keys::kImportResolution, QStringLiteral("1"),
                    QStringLiteral("Importación: páginas a 200 dpi")}},
                  report);
    if (newInstallation) {
        setWhereEmpty({{setting_keys::kImportDeskew, QStringLiteral("1"),
                        QStringLiteral("Importación: enderezar páginas")},
                       {setting_keys::kImportBlankPages, QStringLiteral("1"),
                        QStringLiteral("Importación: quitar páginas en blanco")},
                       {setting_keys::kImportCleanup, QStringLiteral("1"),
                        QStringLiteral("Importación: limpiar bordes y manchas")}},
                      report);
    }
}

bool setUpWhereNoCatalogue(const QString& alias, const std::function<void(const QString&)>& status)
{
    // Only the default names the embedded default's catalogue; a data source chosen by name,
    // or one registered but unreachable, is the person's and stays as it is.
    if (alias != kCatalogueSource || data_sources::driverDescription(alias)) {
        return false;
    }
    if (status) {
        status(QStringLiteral("Creando la base de datos de trabajo ..."));
    }
    // The import rules follow only once the databases stand: an error raised here goes to the
    // caller and leaves the rules unwritten.
    EmbeddedDefaultReport report = setUpEmbeddedDefault(defaultWorkingFolder());
    setNewImportRules(report);
    return true;
}

// Connects with the program's database account rather than by file path, so the alias must already
// be known. `imageDirectory` matters only when the catalogue is created; for an existing one it is
// ignored.
EmbeddedDefaultReport setUpSharedCatalogue(const QString& alias, const QString& imageDirectory)
{
    EmbeddedDefaultReport report;
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = alias;
    parameters.Username = database_account::user();
    parameters.Password = database_account::password();
    try {
        db.open(parameters);
    } catch (const Error& e) {
        throw Error(QStringLiteral("No se pudo conectar a la fuente de datos ") + alias +
                        QLatin1Char('\r') + e.message(),
                    e.detail());
    }
    if (catalogueExists(db)) {
        report.lines.append(QStringLiteral("Catálogo: ya existe en ") + alias);
    } else {
        createCatalogue(db, imageDirectory);
        report.lines.append(
            QStringLiteral("Catálogo: creado en %1 (%2)").arg(alias, db.TipoMotor()));
    }
    return report;
}

QString defaultWorkingFolder()
{
    return program::workingFolder();
}

EmbeddedDefaultReport setUpEmbeddedDefault(const QString& folder)
{
    EmbeddedDefaultReport report;
    // Made absolute because the paths built from it are kept in the data sources and the settings,
    // and later runs may start in another directory. From "/srv", the folder "datos" gives
    // "/srv/datos/tramidoc.db".
    const QString root = QFileInfo(folder).absoluteFilePath();
    makePrivateFolder(root);
    const QString images = root + QStringLiteral("/imagenes");
    makePrivateFolder(images);

    const QString catalogueFile = root + QStringLiteral("/tramidoc.db");
    {
        // The block ends this connection before the customs file is opened and before the
        // catalogue is registered as a data source.
        DBConn db;
        openFile(db, catalogueFile);
        // Tests for the catalogue's own objects, not for the file, which exists by now in either
        // case. A file left empty by an interrupted run is therefore filled here.
        if (catalogueExists(db)) {
            report.lines.append(QStringLiteral("Catálogo: ya existe en ") + catalogueFile);
        } else {
            createCatalogue(db, images);
            report.lines.append(QStringLiteral("Catálogo: creado en ") + catalogueFile);
        }
    }
    const QString customsFile = root + QStringLiteral("/aduana.db");
    {
        DBConn db;
        openFile(db, customsFile);
        if (referenceDatabaseExists(db)) {
            report.lines.append(QStringLiteral("Base de Aduana: ya existe en ") + customsFile);
        } else {
            createReferenceDatabase(db);
            report.lines.append(QStringLiteral("Base de Aduana: creada en ") + customsFile);
        }
    }
    // Registered last, so that a failure while creating either database leaves no new data source
    // pointing at it.
    registerSource(kCatalogueSource, catalogueFile, report);
    registerSource(QStringLiteral("ADUANA"), customsFile, report);
    // The working folders the program asks for at every start.
    for (const QString& key :
         {QStringLiteral("TEMP"), QStringLiteral("IN"), QStringLiteral("OUT")}) {
        // A folder already recorded is kept, wherever it lies. Otherwise, with the root
        // "/srv/datos", the key TEMP records "/srv/datos/TEMP", and the folder is made before its
        // path is saved.
        if (!leo_ini({}, QStringLiteral("DIRECTORIOS"), key).isEmpty()) {
            continue;
        }
        const QString path = root + QLatin1Char('/') + key;
        makePrivateFolder(path);
        salvo_ini({}, QStringLiteral("DIRECTORIOS"), key, path);
        report.lines.append(QStringLiteral("Directorio %1: %2").arg(key, path));
    }
    return report;
}

} // namespace tramidoc
