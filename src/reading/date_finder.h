#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tramidoc {

// The document's date, in the forms documents write it: 15/03/2024, 15-03-2024, 15.03.2024,
// 2024-03-15, "15 de marzo de 2024", "March 15, 2024", "15 March 2024". A date on a line that
// names it the document's ("Fecha", "Date", "Emisión") comes first, then the first date on a
// line that does not name it another one (due, expiry, shipment, birth...). Day before month
// in the numeric forms; only real dates between 1980 and 2100.
[[nodiscard]] std::optional<QDate> findDocumentDate(const QString& text);

} // namespace tramidoc
