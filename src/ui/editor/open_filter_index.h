#pragma once

namespace tramidoc::ui {

// The filter the open-picture dialogs showed last, as CONFIGURACION/INDICE_ABRIR keeps it
// (nothing or a word gives 0).
int storedOpenFilterIndex();
// Kept right-aligned in two characters, as the setting has always been written.
void storeOpenFilterIndex(int index);

} // namespace tramidoc::ui
