#include "reading/document_reading.h"

#include "common/error.h"
#include "reading/page_reader.h"

#include <QLoggingCategory>

namespace tramidoc {

namespace {

Q_LOGGING_CATEGORY(lcReading, "tramidoc.lectura")

} // namespace

Stoppable<QString> readDocumentText(PageReader& reader, const TPaginasImagen& pages,
                                    const PageRead& pageRead, const std::function<bool()>& stopped)
{
    QString text;
    for (int i = 0; i < pages.count(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\f');
        }
        Stoppable<QString> page;
        try {
            page = reader.read(pages.get_item(i), stopped);
        } catch (const Error& e) {
            throw Error(QStringLiteral("página %1: %2").arg(i + 1).arg(e.message()));
        }
        if (!page || (stopped && stopped())) {
            return stop();
        }
        text += *page;
        if (pageRead && !pageRead(i, text)) {
            return stop();
        }
    }
    return text;
}

void logReadingFailure(const QString& what, const QString& reason)
{
    qCWarning(lcReading).noquote() << QStringLiteral("No se pudo leer %1: %2").arg(what, reason);
}

} // namespace tramidoc
