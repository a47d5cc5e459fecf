#pragma once

#include "data/bindings.h"

#include <QList>
#include <QString>

#include <optional>

namespace tramidoc {

class TImpQuery;

// The table that keeps each document's text beside its SCAN0002 row, one row per document.
inline constexpr char16_t kDocumentTextTable[] = u"SCAN0002_TEXTO";

// Creates the table and the engine's full-text index on it, unless the table is there already.
// Adds without changing any table of an older version, whose workstations keep working.
void createTextTable(TImpQuery& cons);

// Replaces document `id`'s text; an empty text removes it. Runs inside the caller's transaction
// when there is one (after the document's row is written), else in one of its own.
void guardarTexto(TImpQuery& cons, qint64 id, const QString& texto);
// Keeps document `id`'s text its own when the document's type, number, date or country change:
// run before its row is updated, in the same transaction. A text that was not the document's
// stays apart.
void keepTextWithDocument(TImpQuery& cons, qint64 id, int tipo, const QString& numero,
                          const QString& fecha, int pais);
// Removes document `id`'s text, if it has one.
void borrarTexto(TImpQuery& cons, qint64 id);
// Document `id`'s text; nothing when it has none.
[[nodiscard]] std::optional<QString> leerTexto(TImpQuery& cons, qint64 id);
// Up to `limite` stored documents that have no text yet, newest first.
[[nodiscard]] QList<qint64> documentosSinTexto(TImpQuery& cons, int limite);

// The words of a text as the search compares them: lower case, accents removed, letters and
// digits only, one blank between words.
[[nodiscard]] QString foldedText(const QString& texto);
// A condition on SCAN0002 (to follow "and") that keeps the documents whose text holds every
// word of `palabras`, accents and case ignored; empty when `palabras` holds no word. The words
// reach it through markers whose values it adds to `values`.
[[nodiscard]] QString textCondition(TImpQuery& cons, const QString& palabras,
                                    sql::Bindings& values);

} // namespace tramidoc
