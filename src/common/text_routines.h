#pragma once

#include "common/progress.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <string_view>

namespace tramidoc {

// `text` split at every `separator` outside double quotes; the quotes group, then go.
QStringList splitOutsideQuotes(const QString& text, QChar separator);
// Field `n` (from 1) of `texto` split as splitOutsideQuotes does.
QString doy_campo(const QString& texto, int n, QChar separador, bool recortar);

// "$" and U+00A0..U+00FF (but the soft hyphen) as numeric character references.
QString texto_a_html(const QString& texto);
// "&" and the Spanish accented letters as references.
QString acentos_a_html(const QString& texto);
// Escaped for XML (through escapeXml), without line breaks, trimmed.
QString texto_a_xml(const QString& texto);
// "&", "<", ">", the double quote and the apostrophe as entities. A control character, or one
// XML cannot carry, raises Error: such a value would spoil the whole document it goes into.
QString escapeXml(const QString& text);
// Raises Error as escapeXml does, for text that is escaped already.
void checkXmlText(const QString& text);
// Reduced to the plain ASCII customs messages take; cut to `maximo` characters when above 0.
QString texto_limpio(const QString& texto, int maximo);
// A yyyymmdd text written with `formato` (the program's date patterns); empty when it is
// not a date after 30 December 1899.
QString fecha_de_aaaammdd(const QString& texto, const QString& formato);
// The same of the stored UTF-8 text, with no copy when it is eight digits.
QString fecha_de_aaaammdd(std::string_view texto, const QString& formato);
QString espacios_a_ceros(const QString& texto);
// A new empty file "GES….tmp" in the temporary folder; its name with `sufijo` appended.
QString archivo_temporal(const QString& sufijo);
// Moves `barra` (may be null) to position/total as a percentage, or to its maximum.
void avanzo_barra(int posicion, int total, ProgressBar* barra);

} // namespace tramidoc
