#pragma once

namespace tramidoc::ctl {

// The commands that work with documents, signatures and customs live in a module of their own,
// loaded here once; its commands register themselves as it loads. A command of the catalogue
// thus loads none of the image, PDF, signing, keyring or customs libraries. Raises Error, with
// the loader's reason, when the module cannot be loaded (each time it is asked).
void loadDocumentCommands();

} // namespace tramidoc::ctl
