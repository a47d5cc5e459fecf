#include "capture/file_capture.h"

#include "cleanup/proposed_removal.h"
#include "common/progress.h"
#include "common/text_routines.h"
#include "raster/image_limits.h"
#include "raster/image_readers.h"
#include "raster/page_loading.h"

namespace tramidoc {

namespace {

// `read` hands every page, `prepare` applied, to its receiver; `depth` says what `prepare` makes
// of them.
using Read = std::function<void(const PageReceiver&, const PagePreparer&, PreparedDepth)>;

bool loadNewOrNot(TPaginasImagen& pages, const QString& name, bool alta, const ImportRules& rules,
                  ProgressBar* barra, const Read& read)
{
    if (!alta) {
        return loadPages(pages, [&](const PageReceiver& receiver) {
            read(receiver, {}, PreparedDepth::AsRead);
        });
    }
    avanzo_barra(0, 1, barra);
    // The reader charges the pages as the file gives them; a page the rules enlarge (a believable
    // low resolution brought to 200 dpi) is charged again at its new size.
    PixelBudget budget;
    const bool gotPages = loadPages(pages, [&](const PageReceiver& receiver) {
        // Rules as each page is decoded: a colour page shrinks before the next ones are.
        read(
            [&](TPaginaImagen page, int number, int total) {
                budget.charge(page.width(), page.height(), name, number);
                if (barra != nullptr && page.orientation == PageOrientation::Turned) {
                    barra->turnedPage(number, page.clockwiseTurns);
                }
                if (barra != nullptr && page.blank == BlankPage::Proposed) {
                    barra->blankPage(number);
                }
                receiver(std::move(page), number, total);
                avanzo_barra(number, total, barra);
            },
            // Packed where the rules ran, on the reader's threads.
            [&rules](TPaginaImagen& page) {
                applyImportRules(page, rules);
                page.pack();
            },
            rules.tratamiento_color == 2 ? PreparedDepth::BlackAndWhite : PreparedDepth::AsRead);
    });
    for (const int i : settleOrientation(pages, rules)) {
        if (barra != nullptr) {
            barra->turnedPage(i + 1, pages.get_item(i).clockwiseTurns);
        }
    }
    keepAPage(pages);
    return gotPages;
}

} // namespace

bool cargar_de_archivo(TPaginasImagen& pages, const QString& file, bool alta,
                       const ImportRules& rules, ProgressBar* barra)
{
    return loadNewOrNot(pages, file, alta, rules, barra,
                        [&](const PageReceiver& receiver, const PagePreparer& prepare,
                            PreparedDepth depth) { readImages(file, receiver, prepare, depth); });
}

bool cargar_de_contenido(TPaginasImagen& pages, const QByteArray& data, const QString& name,
                         bool alta, const ImportRules& rules, ProgressBar* barra)
{
    return loadNewOrNot(
        pages, name, alta, rules, barra,
        [&](const PageReceiver& receiver, const PagePreparer& prepare, PreparedDepth depth) {
            readImages(data, name, receiver, prepare, depth);
        });
}

} // namespace tramidoc
