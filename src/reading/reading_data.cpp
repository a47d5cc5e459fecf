/*
 * Finds which Tesseract languages lack a data file and words the message about them. The three
 * functions build on each other: the folder gives the paths to check, the missing names give the
 * package list. Nothing is cached but the name pattern, so data installed while the program runs
 * is seen at the next call.
 */
#include "reading/reading_data.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tramidoc {

QString readingDataFolder()
{
    // As Tesseract does: an empty variable counts as none.
    QString folder = qEnvironmentVariable("TESSDATA_PREFIX");
    if (folder.isEmpty()) {
        folder = QStringLiteral(TRAMIDOC_TESSDATA_FOLDER);
    }
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

QStringList missingReadingLanguages(const QString& languages)
{
    // The names the reading takes; any other is missing too, since the reading refuses it.
    static const QRegularExpression name(QStringLiteral("^[a-z_]+$"));
    const QString folder = readingDataFolder();
    QStringList missing;
    // Empty parts are dropped, so "spa++eng" asks for two languages and an empty string reports
    // none missing.
    for (const QString& language : languages.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        // The name is matched first, so one with a slash or dots never becomes part of a path.
        if (!name.match(language).hasMatch() ||
            !QFileInfo(folder + language + QStringLiteral(".traineddata")).isFile()) {
            missing.append(language);
        }
    }
    return missing;
}

QString missingReadingDataText(const QString& languages)
{
    const QStringList missing = missingReadingLanguages(languages);
    if (missing.isEmpty()) {
        return {};
    }
    QStringList packages;
    for (const QString& language : missing) {
        // Debian's names: tesseract-ocr-spa, tesseract-ocr-chi-sim.
        packages.append(QStringLiteral("tesseract-ocr-") +
                        QString(language).replace(QLatin1Char('_'), QLatin1Char('-')));
    }
    const bool one = missing.size() == 1;
    // The texts go in through one `arg` call, so a "%1" inside the folder's path is not replaced
    // in turn.
    return QStringLiteral("Faltan los datos de lectura %1 %2 en %3: los documentos no se leerán "
                          "hasta instalar %4 %5.")
        .arg(one ? QStringLiteral("del idioma") : QStringLiteral("de los idiomas"),
             missing.join(QStringLiteral(", ")), readingDataFolder(),
             one ? QStringLiteral("el paquete") : QStringLiteral("los paquetes"),
             packages.join(QStringLiteral(", ")));
}

} // namespace tramidoc
