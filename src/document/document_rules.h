#pragma once

#include "common/refusal.h"

#include <QString>

#include <optional>

namespace tramidoc {

class __config;

// The editor's rules on a document's data and pages, kept in the core so that the editor and
// the command line cannot disagree on them.

// The number a type fixes: "PROFORMA" for a type whose name, in upper case, holds "PROFORMA"
// while no submission channel is chosen; nothing when the number is the person's to type.
[[nodiscard]] std::optional<QString> fixedNumber(const QString& typeName, const __config& config);

// Refuses deleting `removed` of a document's `count` pages (a document keeps at least one page).
[[nodiscard]] Refusable<> checkPageRemoval(int count, int removed);
// Refuses saving a record with that many pages.
[[nodiscard]] Refusable<> checkPageCount(int count);

// Characters the number column holds.
inline constexpr int kNumeroLength = 50;
// Refuses a typed number holding a control character (a tab or a line break splits the rows of
// a listing, an escape reaches a terminal raw) or more characters than its column holds, which
// one engine would store whole and another cut or refuse.
[[nodiscard]] Refusable<> checkNumero(const QString& numero);
// Refuses typed remarks holding a control character other than a line break or a tab.
[[nodiscard]] Refusable<> checkObservaciones(const QString& observaciones);

// The remarks as the record keeps them: the text with its last line ended by a line break.
[[nodiscard]] QString storedRemarks(const QString& typed);
// The stored remarks without the breaks that end them, as the remarks field shows them.
[[nodiscard]] QString shownRemarks(QString stored);

} // namespace tramidoc
