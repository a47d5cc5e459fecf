/*
 * Works on the blank mark of each page: a proposal can be withdrawn or carried out, and only
 * removal changes the page count. Numbers handed out start at 1 while the container counts from 0.
 */
#include "cleanup/proposed_removal.h"

#include <algorithm>

namespace tramidoc {

namespace {

bool proposed(const TPaginaImagen& page)
{
    return page.blank == BlankPage::Proposed;
}

} // namespace

void keepAPage(TPaginasImagen& pages)
{
    // The empty test matters because all_of holds for no pages, and get_item(0) would then have
    // none to reach.
    if (!pages.empty() && std::all_of(pages.begin(), pages.end(), proposed)) {
        pages.get_item(0).blank = BlankPage::No;
    }
}

QList<int> proposedPages(const TPaginasImagen& pages)
{
    QList<int> numbers;
    for (int i = 0; i < pages.count(); ++i) {
        if (proposed(pages.get_item(i))) {
            numbers << i + 1;
        }
    }
    return numbers;
}

void takeBack(TPaginaImagen& page)
{
    if (proposed(page)) {
        page.blank = BlankPage::Kept;
    }
}

QList<int> removeProposedPages(TPaginasImagen& pages)
{
    const QList<int> numbers = proposedPages(pages);
    // With no pages at all, 0 equals 0 and this returns too.
    if (numbers.size() == pages.count()) {
        return {};
    }
    // From the last, so that the numbers still to remove keep their places.
    for (qsizetype i = numbers.size() - 1; i >= 0; --i) {
        pages.remove(numbers.at(i) - 1);
    }
    return numbers;
}

} // namespace tramidoc
