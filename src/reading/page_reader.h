#pragma once

#include "common/refusal.h"
#include "raster/document_pages.h"
#include "raster/page_words.h"

#include <QString>

#include <functional>
#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace tramidoc {

// Reads the text of document pages with Tesseract, in the languages it was opened with. One
// reader serves one thread at a time.
class PageReader {
public:
    // `languages` as Tesseract names them, "spa+eng"; raises Error when their data is missing.
    explicit PageReader(const QString& languages);
    ~PageReader();
    Q_DISABLE_COPY_MOVE(PageReader)

    // How many engines this process has opened (their language data loaded), for the tests of
    // what loads it.
    static qint64 openedCount();

    // Raises the Error the constructor would for names it refuses or data that is not there,
    // without loading the data.
    static void checkLanguages(const QString& languages);

    // The page's words with their places: those it brought (a PDF's text layer) when it has
    // them, else recognised, on its gray copy from before the threshold too when it kept one
    // (the reading the engine is surer of); raises Error for a page that cannot be read.
    // `stopped`, asked as the words are recognised, ends the page early: what was read is given,
    // or Stopped when the engine gave nothing for it.
    Stoppable<PageWords> readWords(const TPaginaImagen& page,
                                   const std::function<bool()>& stopped = {});
    // The page's text, lines as read, as readWords gives it.
    Stoppable<QString> read(const TPaginaImagen& page, const std::function<bool()>& stopped = {});

private:
    // Recognises an 8-bit gray raster at `dpi`.
    Stoppable<PageWords> recognise(const QImage& gray, int dpi,
                                   const std::function<bool()>& stopped);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
    QString languages_;

    friend PageReader& threadReader(const QString& languages);
};

// The mean of the words' confidences (0 to 100), 0 for no words: the engine's own measure of
// how surely it read a page.
[[nodiscard]] double meanConfidence(const PageWords& words);

// A page read in gray this surely is not read again on its 1-bit pixels.
inline constexpr double kSureConfidence = 80;
// The reading of the 1-bit page is taken over the gray one only when the engine is surer of it
// by more than this: on real scans gray reads faint print that the threshold loses, and a
// difference of a few points is noise.
inline constexpr double kSurerBy = 5;
// Whether the reading of the 1-bit page is taken over that of its gray copy.
[[nodiscard]] bool thresholdReadsBetter(const PageWords& gray, const PageWords& mono);

// The calling thread's reader for `languages`, opened on first use and again when the
// languages change: loading the language data costs more than reading a page's proposals.
PageReader& threadReader(const QString& languages);

} // namespace tramidoc
