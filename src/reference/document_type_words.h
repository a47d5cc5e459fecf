#pragma once

#include <QStringList>

#include <vector>

namespace tramidoc {

// The phrases that name a scanned document type on its page, Spanish and English, in upper
// case without accents as the reading compares them.
struct DocumentTypeWords {
    int codigo = 0;
    QStringList frases;
};

// The phrases of every type that has any, as they ship with the type table.
[[nodiscard]] const std::vector<DocumentTypeWords>& documentTypeWords();

} // namespace tramidoc
