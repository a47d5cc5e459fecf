#include "reading/number_finder.h"

#include "reading/text_folding.h"
#include "reading/type_finder.h"

#include <QRegularExpression>

#include <algorithm>

namespace tramidoc {

namespace {

const QRegularExpression& labelledValue()
{
    // Folded text: upper case, no accents; "º" and "°" are kept as read.
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![A-Z0-9])(?:N\\s?[°º®*]|NO\\.|NO(?=\\s*:)|NRO[.,]?|NUM\\.|NUMERO|NUMBER|"
        "NR\\.)\\s*[:.#]?[\\s\"'`´“”‘’*]*([A-Z0-9](?:[A-Z0-9/.\\-]*[A-Z0-9])?)(?![A-Z0-9])"));
    return pattern;
}

// Words before a label that make its number another thing's.
const QRegularExpression& otherReference()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![A-Z])(?:TEL|TELEFONO|PHONE|FAX|CUIT|CUIL|RUT|RUC|NIT|RFC|VAT|TAX|PEDIDO|ORDEN|ORDER|"
        "CONTENEDOR|CONTAINER|PAGINA|PAGE|HOJA|CLIENTE|CUSTOMER|VUELO|FLIGHT|LOTE|LOT|ITEM|"
        "CUENTA|ACCOUNT|PRECINTO|SEAL|REF|REFERENCIA|REFERENCE|BOOKING|VIAJE|VOYAGE|PATENTE|"
        "PLACA|MATRICULA|REGISTRO|PUERTA|CALLE|PISO|CODIGO|CODE|DESPACHO)(?![A-Z])"));
    return pattern;
}

bool holdsDigit(const QString& value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
}

// An O touching a digit is as often a zero misread as a letter: such a value is no proposal.
bool doubtful(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i).toUpper();
        const bool digitBeside = (i > 0 && value.at(i - 1).isDigit()) ||
                                 (i + 1 < value.size() && value.at(i + 1).isDigit());
        if (c == QLatin1Char('O') && digitBeside) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> findDocumentNumber(const QString& text, int tipo)
{
    std::optional<QString> standing;
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0) {
            lineEnd = text.size();
        }
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        const QString folded = foldedForMatching(line);
        qsizetype previousEnd = 0;
        QRegularExpressionMatchIterator matches = labelledValue().globalMatch(folded);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString before = folded.mid(previousEnd, match.capturedStart() - previousEnd);
            previousEnd = match.capturedEnd();
            // The value as read, not folded: a number keeps its letters' case.
            const QString value = line.mid(match.capturedStart(1), match.capturedLength(1));
            if (!holdsDigit(value) || value.size() < 3 ||
                otherReference().match(before).hasMatch()) {
                continue;
            }
            if (tipo != 0 && namesType(before, tipo)) {
                if (doubtful(value)) {
                    return std::nullopt;
                }
                return value;
            }
            if (!standing && !namesOtherType(before, tipo)) {
                standing = value;
            }
        }
        lineStart = lineEnd + 1;
    }
    if (standing && doubtful(*standing)) {
        return std::nullopt;
    }
    return standing;
}

} // namespace tramidoc
