#pragma once

#include <QString>
#include <QStringList>

namespace tramidoc {

// The phrases of one kind of label in a reading-label table shipped under data/reference
// ("etiquetas_*.tsv": kind, language, phrases separated by "|"), in upper case without accents as
// the reading compares them, every language together. Raises Error when the table is missing.
[[nodiscard]] QStringList readingLabels(const QString& table, const QString& kind);

} // namespace tramidoc
