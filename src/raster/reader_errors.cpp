/*
 * Builds the image readers' failure messages, in Spanish, as Error values; nothing is thrown here,
 * so the caller must throw what it gets.
 */
#include "raster/reader_errors.h"

#include "raster/page_receiver.h"

namespace tramidoc {

Error damagedImage(const QString& name, const QString& detail)
{
    QString text = QStringLiteral("No se pudo leer la imagen \"") + name +
                   QStringLiteral("\": el archivo está dañado o incompleto");
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    }
    return Error(text);
}

Error damagedPage(const QString& name, int number)
{
    // The page goes in as the detail: page 3 ends the message with "(página 3)".
    return damagedImage(name, QStringLiteral("página ") + QString::number(number));
}

Error tooManyPages(const QString& name, int total)
{
    return Error(QStringLiteral("El archivo \"") + name + QStringLiteral("\" tiene ") +
                 QString::number(total) + QStringLiteral(" páginas; el máximo por documento es ") +
                 QString::number(kMaxPages));
}

Error notEnoughMemory(int number)
{
    // Only the page is named, as no file name is passed; it counts from 1, so the PDF reader gives
    // index + 1.
    return Error(QStringLiteral("No hay memoria suficiente para leer la página ") +
                 QString::number(number));
}

Error unsupportedImage(const QString& name, int number, const QString& detail)
{
    // `detail` lands inside the parentheses after the page, as in "(página 2: 16 bits por muestra,
    // 4 muestras por punto)".
    return Error(QStringLiteral("El archivo \"") + name +
                 QStringLiteral("\" tiene un formato de imagen no admitido (página ") +
                 QString::number(number) + QStringLiteral(": ") + detail + QLatin1Char(')'));
}

Error notARegularFile(const QString& name)
{
    return Error(QStringLiteral("El archivo %1 no es un archivo común").arg(name));
}

} // namespace tramidoc
