#include "ui/main/web_commands.h"

#include "common/error.h"

#include <QDesktopServices>

namespace tramidoc::ui {

WebPage norvaliaPage()
{
    return {setting_keys::kWebNorvalia, {}, QStringLiteral("del sitio de Norvalia")};
}

WebPage webDnaPage()
{
    return {setting_keys::kWebDna, QStringLiteral("/luciaxmenunuevo/globales.menues.inicio.aspx"),
            QStringLiteral("de la Web DNA")};
}

QUrl webAddress(const WebPage& page)
{
    const QString host = page.key.read().trimmed();
    const QString setting = page.key.path();
    if (host.isEmpty()) {
        throw Error(QStringLiteral("No se configuró la dirección %1: indique su servidor en el "
                                   "valor %2 de la configuración")
                        .arg(page.what, setting));
    }
    // Only a host (with an optional port) is taken, so the setting cannot point elsewhere.
    const QUrl url(QStringLiteral("https://") + host + page.path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.path() != page.path || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty()) {
        throw Error(QStringLiteral("La dirección %1 no es válida: el valor %2 de la configuración "
                                   "debe ser un nombre de servidor (\"%3\")")
                        .arg(page.what, setting, host));
    }
    return url;
}

void abrirPagina(const WebPage& page)
{
    const QUrl url = webAddress(page);
    if (!QDesktopServices::openUrl(url)) {
        throw Error(QStringLiteral("No se pudo abrir el navegador con la dirección ") +
                    url.toString());
    }
}

} // namespace tramidoc::ui
