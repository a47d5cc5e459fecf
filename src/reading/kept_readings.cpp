/*
 * Stores each reading as a JSON file named by a digest of the document's bytes and the reading
 * languages. find, keep and forget work out that path anew, so an entry is reached only with the
 * same bytes and the same languages string. The entries live in the folder alone, and the object
 * holds just its path.
 */
#include "reading/kept_readings.h"

#include "common/private_json_file.h"
#include "reading/proposals_json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <exception>
#include <utility>

namespace tramidoc {

namespace {

Q_LOGGING_CATEGORY(lcKept, "tramidoc.lectura")

// Enough for the files of a working day refused and taken again.
constexpr qsizetype kMostKept = 300;

} // namespace

KeptReadings::KeptReadings(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                  QStringLiteral("/tramidoc/lecturas");
    }
}

QString KeptReadings::pathOf(const QByteArray& content, const QString& languages) const
{
    // The same bytes read in other languages may give another text, so a change of languages leads
    // to another entry.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(content);
    hash.addData(languages.toUtf8());
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) +
           QStringLiteral(".json");
}

std::optional<KeptReading> KeptReadings::find(const QByteArray& content,
                                              const QString& languages) const
{
    const QString path = pathOf(content, languages);
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    const PrivateJsonFile::Content kept = PrivateJsonFile(path).read();
    // A damaged entry counts as not found: the caller reads the pages again and the reason goes to
    // the log.
    if (!kept.problem.isEmpty()) {
        qCWarning(lcKept).noquote() << kept.problem;
        return std::nullopt;
    }
    return KeptReading{
        .text = kept.object.value(QStringLiteral("texto")).toString(),
        .proposals = proposalsFromJson(kept.object.value(QStringLiteral("propuestas")).toObject()),
        .firstPage = pageWordsFromJson(kept.object.value(QStringLiteral("palabras")).toObject())};
}

void KeptReadings::keep(const QByteArray& content, const QString& languages,
                        const KeptReading& reading)
{
    try {
        PrivateJsonFile(pathOf(content, languages)).update([&reading](QJsonObject& object) {
            // Replaces the whole object, so nothing of an earlier entry remains. The three keys
            // must match those in find.
            object = QJsonObject{{QStringLiteral("texto"), reading.text},
                                 {QStringLiteral("propuestas"), proposalsJson(reading.proposals)},
                                 {QStringLiteral("palabras"), pageWordsJson(reading.firstPage)}};
        });
        dropOldest();
    } catch (const std::exception& e) {
        qCWarning(lcKept).noquote() << QString::fromUtf8(e.what());
    }
}

void KeptReadings::forget(const QByteArray& content, const QString& languages)
{
    QFile::remove(pathOf(content, languages));
}

void KeptReadings::dropOldest()
{
    // QDir::Time lists the newest first, so with 302 files those at indexes 300 and 301, the
    // oldest, are removed.
    const QFileInfoList kept =
        QDir(folder_).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
    for (qsizetype i = kMostKept; i < kept.size(); ++i) {
        QFile::remove(kept.at(i).filePath());
    }
}

} // namespace tramidoc
