#include "ui/shared/icon_lists.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tramidoc::ui {

namespace {

// The program's own picture, drawn at the sizes the windows use. Rendered here rather than left
// to Qt's SVG icon plugin, so that a machine without that plugin still shows every picture.
QIcon ownIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd()) {
        return *found;
    }
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    QIcon icon;
    if (renderer.isValid()) {
        for (const int pixels : {16, 22, 24, 32, 48, 64}) {
            QPixmap pixmap(pixels, pixels);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    cache.insert(name, icon);
    return icon;
}

// The desktop theme's icon where it has a fitting one, else the program's own.
QIcon themed(const QString& themeName, const QString& ownName)
{
    return QIcon::fromTheme(themeName, ownIcon(ownName));
}

} // namespace

int iconPixels(IconSize size)
{
    return size == IconSize::Pequenos ? 16 : 32;
}

QIcon treePicture(int number)
{
    switch (number) {
    case 0: return themed(QStringLiteral("folder"), QStringLiteral("folder"));
    case 2: // "Enviadas"
        return themed(QStringLiteral("mail-send"), QStringLiteral("send"));
    case 5: // "Resultado de la búsqueda"
        return themed(QStringLiteral("edit-find"), QStringLiteral("search"));
    case 6: return themed(QStringLiteral("folder-open"), QStringLiteral("folder-open"));
    case 1:
    case 3:
    case 4:
    case 7: // the root "Docs DNA"
        return ownIcon(QStringLiteral("system-folder"));
    default:
        // A folder row with a picture number of another program's version.
        return themed(QStringLiteral("folder"), QStringLiteral("folder"));
    }
}

QIcon commandIcon(CommandIcon command)
{
    switch (command) {
    case CommandIcon::Agregar:
        return themed(QStringLiteral("document-new"), QStringLiteral("add-document"));
    case CommandIcon::Escanear: return themed(QStringLiteral("scanner"), QStringLiteral("scanner"));
    case CommandIcon::Enviar: return themed(QStringLiteral("mail-send"), QStringLiteral("send"));
    case CommandIcon::Web: return themed(QStringLiteral("web-browser"), QStringLiteral("web"));
    case CommandIcon::Configuracion:
        return themed(QStringLiteral("preferences-system"), QStringLiteral("config"));
    case CommandIcon::Carpetas: return themed(QStringLiteral("folder"), QStringLiteral("folder"));
    case CommandIcon::Busqueda:
        return themed(QStringLiteral("edit-find"), QStringLiteral("search"));
    }
    return {};
}

QIcon programIcon()
{
    return ownIcon(QStringLiteral("tramidoc"));
}

QIcon holidayIcon()
{
    return ownIcon(QStringLiteral("fiestas"));
}

QIcon reviewIcon()
{
    return ownIcon(QStringLiteral("review"));
}

} // namespace tramidoc::ui
