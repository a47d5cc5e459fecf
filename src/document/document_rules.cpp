/*
 * Rules that judge or reshape a document's number, remarks and page count without touching a
 * record. Each check returns an empty Refusable when the value passes, or a refusal carrying the
 * Spanish text to show. The two remarks functions form a pair, one preparing typed text for the
 * record and the other undoing it for display.
 */
#include "document/document_rules.h"

#include "catalogue/configuration.h"
#include "common/formats.h"

#include <algorithm>

namespace tramidoc {

namespace {

bool isControl(QChar c)
{
    // Tabs and line breaks belong to this category too, so remarks have to except them by hand.
    return c.category() == QChar::Other_Control;
}

} // namespace

std::optional<QString> fixedNumber(const QString& typeName, const __config& config)
{
    const QString proforma = QStringLiteral("PROFORMA");
    if (config.rade == 0 && typeName.toUpper().contains(proforma)) {
        return proforma;
    }
    return std::nullopt;
}

Refusable<> checkNumero(const QString& numero)
{
    // The untrimmed text is examined, so a trailing tab is refused even though trimming would drop
    // it.
    if (std::any_of(numero.begin(), numero.end(), isControl)) {
        return refuse(
            QStringLiteral("El campo Numero no admite caracteres de control (tabulador, salto "
                           "de línea, escape)"));
    }
    // Counts code points, not QChar units: a character outside the basic plane takes two units but
    // counts once.
    if (numero.trimmed().toUcs4().size() > kNumeroLength) {
        return refuse(QStringLiteral("El campo Numero admite hasta %1 caracteres")
                          .arg(formats::integer(kNumeroLength)));
    }
    return {};
}

Refusable<> checkObservaciones(const QString& observaciones)
{
    const bool refused = std::any_of(observaciones.begin(), observaciones.end(), [](QChar c) {
        return isControl(c) && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
               c != QLatin1Char('\t');
    });
    if (refused) {
        return refuse(QStringLiteral(
            "El campo Obs. no admite caracteres de control salvo saltos de línea y tabuladores"));
    }
    return {};
}

Refusable<> checkPageRemoval(int count, int removed)
{
    // Of 3 pages, removing 2 passes and removing 3 is refused.
    if (removed >= count) {
        return refuse(QStringLiteral("No se puede Eliminar. Debe tener al menos una pagina"));
    }
    return {};
}

Refusable<> checkPageCount(int count)
{
    if (count < 1) {
        return refuse(QStringLiteral("El documento debe tener al menos una pagina"));
    }
    return {};
}

QString storedRemarks(const QString& typed)
{
    if (typed.isEmpty()) {
        return typed;
    }
    // The break is added even if the text already ends in one; shownRemarks strips the whole run,
    // so trailing breaks the person typed are not shown again.
    return typed + QLatin1Char('\n');
}

QString shownRemarks(QString stored)
{
    while (stored.endsWith(QLatin1Char('\n')) || stored.endsWith(QLatin1Char('\r'))) {
        stored.chop(1);
    }
    return stored;
}

} // namespace tramidoc
