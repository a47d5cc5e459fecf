/*
 * Turns a page description into a checked https address and opens it in the system's browser.
 * Failures travel as Error with a Spanish text for the user.
 */
#include "ui/main/web_commands.h"

#include "common/error.h"

#include <QDesktopServices>

namespace tramidoc::ui {

WebPage norvaliaPage()
{
    return {setting_keys::kWebNorvalia, {}, QStringLiteral("Norvalia")};
}

WebPage webDnaPage()
{
    // Appended directly to the host, so it must begin with its own slash.
    return {setting_keys::kWebDna, QStringLiteral("/luciaxmenunuevo/globales.menues.inicio.aspx"),
            QStringLiteral("Web DNA")};
}

QUrl webAddress(const WebPage& page)
{
    // A setting of blanks only therefore counts as not configured.
    const QString host = page.key.read().trimmed();
    // The configuration dialog's field, "Servidor Norvalia:" or "Servidor Web DNA:".
    const QString field = QStringLiteral("\"Servidor %1:\" de \"Configuracion\"").arg(page.what);
    if (host.isEmpty()) {
        throw Error(QStringLiteral("No se configuró la dirección de %1: indique su servidor en %2")
                        .arg(page.what, field));
    }
    // Only a host (with an optional port) is taken, so the setting cannot point elsewhere.
    const QUrl url(QStringLiteral("https://") + host + page.path, QUrl::StrictMode);
    // Comparing the parsed path with the page's own catches a host that carries extra parts:
    // "servidor/x" would give "/x/luciaxmenunuevo/...", which differs, while "servidor:8443"
    // leaves the path intact and passes.
    if (!url.isValid() || url.host().isEmpty() || url.path() != page.path || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty()) {
        throw Error(QStringLiteral("La dirección de %1 no es válida: %2 debe ser un nombre de "
                                   "servidor, sin https:// ni ruta (\"%3\")")
                        .arg(page.what, field, host));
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
