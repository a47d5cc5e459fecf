#pragma once

#include <QString>

namespace tramidoc::ctl {

// The commands that work with documents, signatures and customs live in a module of their own,
// loaded here once; its commands register themselves as it loads. A command of the catalogue
// thus loads none of the image, PDF, signing, keyring or customs libraries. False, with the
// loader's reason in `error`, when the module cannot be loaded.
bool loadDocumentCommands(QString* error = nullptr);

} // namespace tramidoc::ctl
