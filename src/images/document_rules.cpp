#include "images/document_rules.h"

#include "catalogue/configuration.h"

namespace tramidoc {

std::optional<QString> fixedNumber(const QString& typeName, const __config& config)
{
    const QString proforma = QStringLiteral("PROFORMA");
    if (config.rade == 0 && typeName.toUpper().contains(proforma)) {
        return proforma;
    }
    return std::nullopt;
}

std::optional<QString> checkPageRemoval(int count, int removed)
{
    if (removed >= count) {
        return QStringLiteral("No se puede Eliminar. Debe tener al menos una pagina");
    }
    return std::nullopt;
}

std::optional<QString> checkPageCount(int count)
{
    if (count < 1) {
        return QStringLiteral("El documento debe tener al menos una pagina");
    }
    return std::nullopt;
}

QString storedRemarks(const QString& typed)
{
    if (typed.isEmpty()) {
        return typed;
    }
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
