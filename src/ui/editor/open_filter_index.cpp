/*
 * Reads and writes one integer setting through a single section and key pair, so both functions
 * must keep using the same constants.
 */
#include "ui/editor/open_filter_index.h"

#include "common/formats.h"
#include "common/settings_store.h"

#include <QString>

namespace tramidoc::ui {

namespace {

const QString kSection = QStringLiteral("CONFIGURACION");
const QString kKey = QStringLiteral("INDICE_ABRIR");

} // namespace

int storedOpenFilterIndex()
{
    // Trimming drops the padding the writer adds, so a stored " 3" reads as 3.
    return leo_ini({}, kSection, kKey).trimmed().toInt();
}

void storeOpenFilterIndex(int index)
{
    salvo_ini({}, kSection, kKey, formats::integer(index).rightJustified(2, QLatin1Char(' ')));
}

} // namespace tramidoc::ui
