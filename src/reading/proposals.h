#pragma once

#include "raster/page_words.h"

#include <QDate>
#include <QRect>
#include <QString>

#include <optional>

namespace tramidoc {

// Where a proposal was read: the label that introduced it and the value's place.
struct ProposalEvidence {
    QString label;  // as read; empty when no label gave it
    int page = 0;   // the page's index in the document
    QRect box;      // the value's words, in the page's pixels; empty when not known
    QSize pageSize; // the page as read, which `box` is measured on
    float confidence = 0;
};

// What the reading of a document proposes for its data; each value only when found.
struct ReadingProposals {
    std::optional<int> tipo; // a scanned document type code
    std::optional<QString> numero;
    std::optional<QDate> fecha;
    std::optional<int> pais; // a country code
    ProposalEvidence tipoEvidence;
    ProposalEvidence numeroEvidence;
    ProposalEvidence fechaEvidence;
    ProposalEvidence paisEvidence;
};

// The proposals out of a document's first page, read with its words' places.
[[nodiscard]] ReadingProposals proposalsFrom(const PageWords& words);
// The proposals out of read text without places.
[[nodiscard]] ReadingProposals proposalsFrom(const QString& text);

} // namespace tramidoc
