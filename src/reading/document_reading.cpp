#include "reading/document_reading.h"

#include "common/error.h"
#include "reading/page_reader.h"

#include <QLoggingCategory>

namespace tramidoc {

namespace {

Q_LOGGING_CATEGORY(lcReading, "tramidoc.lectura")

} // namespace

std::optional<QString> readDocumentText(PageReader& reader, const TPaginasImagen& pages,
                                        const PageRead& pageRead,
                                        const std::function<bool()>& stopped)
{
    QString text;
    for (int i = 0; i < pages.count(); ++i) {
        try {
            if (i > 0) {
                text += QLatin1Char('\f');
            }
            text += reader.read(pages.get_item(i), stopped);
        } catch (const Error& e) {
            logReadingFailure(QStringLiteral("la página %1").arg(i + 1), e.message());
            return std::nullopt;
        }
        if (stopped && stopped()) {
            return std::nullopt;
        }
        if (pageRead && !pageRead(i, text)) {
            return std::nullopt;
        }
    }
    return text;
}

void logReadingFailure(const QString& what, const QString& reason)
{
    qCWarning(lcReading).noquote() << QStringLiteral("No se pudo leer %1: %2").arg(what, reason);
}

} // namespace tramidoc
