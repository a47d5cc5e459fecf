#pragma once

#include "raster/document_pages.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace tramidoc::test {

// A generated customs document: what its pages say, and its pages as the import rules make
// them (1 bit, 200 dpi), for the reading's suites and benchmark.
struct CorpusDocument {
    QString name;            // "factura-es-2-serif", to tell documents apart in reports
    std::optional<int> tipo; // none for "Otros documentos": nothing names it
    QString numero;
    QDate fecha;
    int pais = 0;
    QByteArray pdf;
    TPaginasImagen pages;
};

// What varies between the corpus's documents; `variant` picks layout, language, font and the
// forms of number, date and country, `seed` the values and the page's defects.
struct CorpusChoice {
    int typeIndex = 0; // 0..14 over the 15 scanned document types
    int variant = 0;
    quint32 seed = 1;
    int pages = 1;
    bool rotated = false; // a degree off, as a sheet fed askew
    bool noisy = false;   // specks of a dirty glass
};

// The document `choice` describes, rendered to PDF and read with the import rules.
[[nodiscard]] CorpusDocument corpusDocument(const CorpusChoice& choice);

// `perType` documents of each of the 15 types, variants, seeds and defects spread over them:
// a third rotated, a third noisy.
[[nodiscard]] std::vector<CorpusChoice> corpusChoices(int perType, quint32 seed);

} // namespace tramidoc::test
