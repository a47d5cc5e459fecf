/*
 * Loads, on first use, the phrases that name each document type from a tab-separated resource and
 * serves that same list from then on. A resource that cannot be opened raises Error, and the next
 * call tries again.
 */
#include "reference/document_type_words.h"

#include "common/error.h"

#include <QFile>

namespace tramidoc {

namespace {

std::vector<DocumentTypeWords> readWords()
{
    QFile file(QStringLiteral(":/reference/palabras_tipos_documento.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Falta la tabla de referencia palabras_tipos_documento.tsv"));
    }
    std::vector<DocumentTypeWords> all;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList columns = line.split(QLatin1Char('\t'));
        if (line.startsWith(QLatin1Char('#')) || columns.size() < 2) {
            continue;
        }
        DocumentTypeWords type{.codigo = columns.at(0).toInt(), .frases = {}};
        for (const QString& phrase : columns.at(1).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // toUpper() leaves accents in place, so the phrases are free of them only if the table
            // is.
            type.frases << phrase.trimmed().toUpper();
        }
        all.push_back(std::move(type));
    }
    return all;
}

} // namespace

const std::vector<DocumentTypeWords>& documentTypeWords()
{
    static const std::vector<DocumentTypeWords> words = readWords();
    return words;
}

} // namespace tramidoc
