#pragma once

#include <QLocale>

namespace tramidoc::ui {

// The locale Qt's own texts are shown in: the system's when it is a Spanish one, Spanish
// otherwise, since every text of the program is Spanish.
[[nodiscard]] QLocale qtTextsLocale(const QLocale& system);

// Loads Qt's translations (qtbase) for qtTextsLocale(system) into the running application, so
// that standard buttons, dialogs and key names are Spanish, and makes that locale the default for
// the widgets' own names of months and days. False, with a line on standard error, when the
// translations are not installed: Qt's texts then stay in English.
bool installQtTranslations(const QLocale& system = QLocale::system());

} // namespace tramidoc::ui
