/*
 * Collects the pages of a reading into a list and turns an `Error` into a message and a false
 * answer.
 */
#include "raster/page_loading.h"

#include "common/error.h"
#include "common/notifier.h"
#include "raster/image_readers.h"

namespace tramidoc {

bool loadPages(TPaginasImagen& pages, const std::function<void(const PageReceiver&)>& readInto)
{
    pages.clear();
    try {
        readInto([&](TPaginaImagen page, int, int) { pages.add(std::move(page)); });
    } catch (const Error& e) {
        // Pages received before the error go too, so part of a document is not taken for the
        // whole.
        pages.clear();
        mensaje_error(e.message());
        return false;
    }
    // A reading that ends without pages answers false with no message.
    return !pages.empty();
}

bool loadFromFile(TPaginasImagen& pages, const QString& file)
{
    return loadPages(pages, [&](const PageReceiver& receiver) { readImages(file, receiver); });
}

bool loadFromBytes(TPaginasImagen& pages, const QByteArray& data, const QString& name)
{
    return loadPages(pages,
                     [&](const PageReceiver& receiver) { readImages(data, name, receiver); });
}

} // namespace tramidoc
