#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tramidoc {

// What the reading of a document proposes for its data; each value only when found.
struct ReadingProposals {
    std::optional<int> tipo; // a scanned document type code
    std::optional<QString> numero;
    std::optional<QDate> fecha;
    std::optional<int> pais; // a country code
};

// The proposals out of a document's read text.
[[nodiscard]] ReadingProposals proposalsFrom(const QString& text);

} // namespace tramidoc
