#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tramidoc {

class DBConn;

// The values a person saved for a document, looked for on its first page; empty ones teach
// nothing.
struct SavedValues {
    QString numero;
    QDate fecha;
    int pais = 0;
};

// Where one field stood on an issuer's page.
struct LearntPlace {
    QString label;     // the words that introduced it, folded; empty when it stood alone
    QPointF offset;    // the value's top left from the label's, in the label's heights
    QRectF place;      // the value's box as fractions of the page
    int words = 1;     // how many words the value took
    QStringList forms; // dates: the orders of their parts it may be written in ("dmy", "ydm"...)
    QString shape;     // numbers: letters as 'A', digits as '9', the rest as printed
};

// One issuer as the catalogue learnt it.
struct LearntIssuer {
    qint64 id = 0;
    QString name;
    QStringList marks; // the letterhead's and the footer's words, that tell its pages
    std::optional<LearntPlace> numero;
    std::optional<LearntPlace> fecha;
    std::optional<int> pais;
    int documents = 0;
};

// What a catalogue learnt of its issuers, read once for a reading and used on any thread.
class IssuerMemory {
public:
    IssuerMemory() = default;
    explicit IssuerMemory(std::vector<LearntIssuer> issuers) : issuers_(std::move(issuers)) {}

    // Empty when the catalogue has not learnt anything, or cannot say (the reason is logged:
    // the reading goes on with its own rules).
    [[nodiscard]] static IssuerMemory load(DBConn& db);

    // The issuer whose pages these look like; null when none measures close enough.
    [[nodiscard]] const LearntIssuer* recognise(const PageWords& page) const;
    // The proposals, each learnt field taken from its place where the page has a value there.
    [[nodiscard]] ReadingProposals apply(const PageWords& page, ReadingProposals proposals) const;

    [[nodiscard]] const std::vector<LearntIssuer>& issuers() const { return issuers_; }

private:
    std::vector<LearntIssuer> issuers_;
};

// `known` (the issuer the page was recognised as, null for a new one) with what the page
// teaches: where each saved value stands and what labels it; what a field's new place says
// replaces what was recorded. Nothing when the page has no words to tell its issuer by.
[[nodiscard]] std::optional<LearntIssuer> learnFrom(const PageWords& page, const SavedValues& saved,
                                                    const LearntIssuer* known);

// Learns from a person's save in the catalogue: the issuer recognised (or a new one) is stored
// with what the page teaches, for every workstation. Raises Error when a statement fails.
void rememberIssuer(DBConn& db, const PageWords& page, const SavedValues& saved);

// The issuers the catalogue learnt, and forgetting one (false when no such issuer).
[[nodiscard]] std::vector<LearntIssuer> learntIssuers(DBConn& db);
bool forgetIssuer(DBConn& db, qint64 id);

} // namespace tramidoc
