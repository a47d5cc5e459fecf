/*
 * Builds the Error objects for unreadable images and for documents over the page limit, and
 * returns them for the caller to throw.
 */
#include "images/reader_errors.h"

#include "images/page_receiver.h"

namespace tramidoc {

Error damagedImage(const QString& name, const QString& detail)
{
    QString text = QStringLiteral("No se pudo leer la imagen \"") + name +
                   QStringLiteral("\": el archivo está dañado o incompleto");
    // A detail "x" ends the message with " (x)"; an empty one leaves no brackets.
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    }
    return Error(text);
}

Error tooManyPages(const QString& name, int total)
{
    return Error(QStringLiteral("El archivo \"") + name + QStringLiteral("\" tiene ") +
                 QString::number(total) + QStringLiteral(" páginas; el máximo por documento es ") +
                 QString::number(kMaxPages));
}

} // namespace tramidoc
