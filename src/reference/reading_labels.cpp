/*
 * Hands out label phrases by table and kind from a cache shared by the whole process. The first
 * request for a table parses and folds its resource; later ones only look up the kind.
 */
#include "reference/reading_labels.h"

#include "common/error.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace tramidoc {

namespace {

// Kind to phrases, for one table.
using LabelTable = QHash<QString, QStringList>;

// Upper case without accents, one character for each, as the reading folds what it read.
QString folded(const QString& phrase)
{
    QString folded = phrase.trimmed();
    for (QChar& c : folded) {
        // "É" becomes "E", but "º" has a compatibility decomposition, not a canonical one, and
        // stays, so "Nº" keeps its mark.
        if (c.decompositionTag() == QChar::Canonical) {
            c = c.decomposition().at(0);
        }
        c = c.toUpper();
    }
    return folded;
}

LabelTable readTable(const QString& table)
{
    QFile file(QStringLiteral(":/reference/") + table);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Falta la tabla de referencia ") + table);
    }
    LabelTable kinds;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList columns = line.split(QLatin1Char('\t'));
        if (line.startsWith(QLatin1Char('#')) || columns.size() < 3) {
            continue;
        }
        // Rows of the same kind add to one list, which is how the languages come together.
        QStringList& phrases = kinds[columns.at(0).trimmed()];
        for (const QString& phrase : columns.at(2).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (!phrase.trimmed().isEmpty()) {
                phrases << folded(phrase);
            }
        }
    }
    return kinds;
}

} // namespace

QStringList readingLabels(const QString& table, const QString& kind)
{
    static std::mutex mutex;
    static QHash<QString, LabelTable> tables;
    // Held while the file is read too, so two threads cannot load or insert at once. A failed read
    // stores nothing.
    const std::scoped_lock lock(mutex);
    auto found = tables.find(table);
    if (found == tables.end()) {
        found = tables.insert(table, readTable(table));
    }
    // A kind the table lacks gives an empty list, not an error.
    return found->value(kind);
}

} // namespace tramidoc
