#include "reading/page_reader.h"

#include "common/error.h"
#include "reading/reading_data.h"

#include <QRegularExpression>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace tramidoc {

namespace {

// A page whose resolution is not given is taken as the import rules make it.
constexpr int kDefaultDpi = 200;

std::atomic<qint64> opened{0};

} // namespace

void PageReader::checkLanguages(const QString& languages)
{
    // Tesseract takes the names as paths under its data folder.
    static const QRegularExpression names(QStringLiteral("^[a-z_]+(\\+[a-z_]+)*$"));
    if (!names.match(languages).hasMatch()) {
        throw Error(QStringLiteral("Idiomas de lectura no válidos: ") + languages);
    }
    if (!missingReadingLanguages(languages).isEmpty()) {
        throw Error(missingReadingDataText(languages));
    }
}

PageReader::PageReader(const QString& languages) : api_(std::make_unique<tesseract::TessBaseAPI>())
{
    checkLanguages(languages);
    if (api_->Init(nullptr, languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        throw Error(QStringLiteral("No se encuentran los datos de lectura de los idiomas ") +
                    languages);
    }
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    languages_ = languages;
    ++opened;
}

qint64 PageReader::openedCount()
{
    return opened.load();
}

PageReader::~PageReader()
{
    api_->End();
}

Stoppable<PageWords> PageReader::readWords(const TPaginaImagen& page,
                                           const std::function<bool()>& stopped)
{
    // Tesseract takes 1-bit rows with 1 for white; gray is the plain common form. A stored page
    // whose data cannot be decoded has no image either.
    // Tesseract's OpenMP teams spin while they wait: on two cores the reader fights its own
    // helpers, on many it burns several times the processor time, and an idle-priority reader's
    // helpers are not idle. Its regions name their team size, which only the active-levels limit
    // overrides; no active level runs every region on the reading thread alone. Set on every
    // thread that reads, wherever the runtime keeps it.
    omp_set_max_active_levels(0);
    // A page that brought its own words (a PDF's text layer) has them exactly.
    if (const PageWords* own = page.words()) {
        return *own;
    }
    const QImage image =
        page.isNull() ? QImage() : page.image().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull()) {
        throw Error(QStringLiteral("La página no tiene imagen"));
    }
    const int dpi = page.Params.DpiX > 0 ? page.Params.DpiX : kDefaultDpi;
    const QImage before = page.readingRaster();
    if (before.isNull()) {
        return recognise(image, dpi, stopped);
    }
    // Faint print reads better before the threshold, a shadowed page may read better after it:
    // the engine's own confidence tells; a page it reads surely in gray is not read twice.
    Stoppable<PageWords> gray = recognise(before, dpi, stopped);
    if (!gray || meanConfidence(*gray) >= kSureConfidence) {
        return gray;
    }
    Stoppable<PageWords> mono = recognise(image, dpi, stopped);
    if (!mono) {
        return mono;
    }
    return thresholdReadsBetter(*gray, *mono) ? mono : gray;
}

Stoppable<PageWords> PageReader::recognise(const QImage& gray, int dpi,
                                           const std::function<bool()>& stopped)
{
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                   static_cast<int>(gray.bytesPerLine()));
    api_->SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    if (stopped) {
        monitor.cancel = [](void* asked, int) {
            return (*static_cast<const std::function<bool()>*>(asked))();
        };
        // Tesseract asks through a plain pointer and never writes through it.
        monitor.cancel_this = const_cast<std::function<bool()>*>(&stopped); // NOLINT
    }
    // A recognition cut short by `stopped` ends as a failed one would: it is no failure.
    if (api_->Recognize(&monitor) != 0) {
        api_->Clear();
        if (stopped && stopped()) {
            return stop();
        }
        throw Error(QStringLiteral("No se pudo leer la página"));
    }
    PageWords read{.size = gray.size(), .dpi = dpi, .words = {}};
    const std::unique_ptr<tesseract::ResultIterator> words(api_->GetIterator());
    int block = -1;
    int line = -1;
    if (words) {
        do {
            if (words->Empty(tesseract::RIL_WORD)) {
                continue;
            }
            if (words->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                ++block;
            }
            if (words->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                ++line;
            }
            const std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            if (!text || !words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
                continue;
            }
            read.words.push_back({.text = QString::fromUtf8(text.get()),
                                  .box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                                  .block = std::max(block, 0),
                                  .line = std::max(line, 0),
                                  .confidence = words->Confidence(tesseract::RIL_WORD)});
        } while (words->Next(tesseract::RIL_WORD));
    }
    api_->Clear();
    if (read.words.empty() && stopped && stopped()) {
        return stop();
    }
    return read;
}

Stoppable<QString> PageReader::read(const TPaginaImagen& page, const std::function<bool()>& stopped)
{
    Stoppable<PageWords> words = readWords(page, stopped);
    if (!words) {
        return stop();
    }
    return words->text();
}

double meanConfidence(const PageWords& words)
{
    if (words.words.empty()) {
        return 0;
    }
    double sum = 0;
    for (const ReadWord& word : words.words) {
        sum += word.confidence;
    }
    return sum / static_cast<double>(words.words.size());
}

bool thresholdReadsBetter(const PageWords& gray, const PageWords& mono)
{
    return meanConfidence(mono) > meanConfidence(gray) + kSurerBy;
}

PageReader& threadReader(const QString& languages)
{
    thread_local std::optional<PageReader> reader;
    // The former one goes first: two sets of language data need not be held at once.
    if (reader && reader->languages_ != languages) {
        reader.reset();
    }
    if (!reader) {
        reader.emplace(languages);
    }
    return *reader;
}

} // namespace tramidoc
