#include "images/file_capture.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "common/text_routines.h"
#include "images/image_readers.h"

namespace tramidoc {

namespace {

bool loadPages(TPaginasImagen& pages, const std::function<void(const PageReceiver&)>& readInto)
{
    pages.clear();
    try {
        readInto([&](TPaginaImagen page, int, int) { pages.add(std::move(page)); });
    } catch (const Error& e) {
        pages.clear();
        mensaje_error(e.message());
        return false;
    }
    return !pages.empty();
}

} // namespace

bool cargar_de_archivo(TPaginasImagen& pages, const QString& file, bool alta,
                       const ImportRules& rules, ProgressBar* barra)
{
    if (!alta) {
        return loadPages(pages, [&](const PageReceiver& receiver) { readImages(file, receiver); });
    }
    avanzo_barra(0, 1, barra);
    const bool gotPages = loadPages(pages, [&](const PageReceiver& receiver) {
        readImages(file, [&](TPaginaImagen page, int number, int total) {
            // Rules at once: a colour page shrinks before the next one is decoded.
            applyImportRules(page, rules);
            receiver(std::move(page), number, total);
            avanzo_barra(number, total, barra);
        });
    });
    return gotPages;
}

bool loadFromBytes(TPaginasImagen& pages, const QByteArray& data, const QString& name)
{
    return loadPages(pages,
                     [&](const PageReceiver& receiver) { readImages(data, name, receiver); });
}

} // namespace tramidoc
