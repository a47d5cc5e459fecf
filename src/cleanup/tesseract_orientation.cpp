#include "cleanup/tesseract_orientation.h"

#include <QtGlobal>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>

namespace tramidoc {

namespace {

// An engine for the orientation data, loaded unless the data is missing.
struct OrientationEngine {
    OrientationEngine()
    {
        // The orientation data is of the classic engine; the folder is Tesseract's own.
        loaded = api.Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) == 0;
        if (loaded) {
            api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
            // A page with too little text is no news: Tesseract's note of it goes nowhere.
            api.SetVariable("debug_file", "/dev/null");
        }
    }
    Q_DISABLE_COPY_MOVE(OrientationEngine)
    ~OrientationEngine() = default;

    tesseract::TessBaseAPI api;
    bool loaded = false;
};

// One engine per thread, loaded on the first page that needs it; null without the data.
tesseract::TessBaseAPI* threadEngine()
{
    thread_local OrientationEngine engine;
    return engine.loaded ? &engine.api : nullptr;
}

} // namespace

std::optional<TesseractOrientation> tesseractOrientation(Pix& page, int dpi)
{
    // As the reader: Tesseract's OpenMP teams run on this thread alone (reading/page_reader.cpp).
    omp_set_max_active_levels(0);
    tesseract::TessBaseAPI* engine = threadEngine();
    if (engine == nullptr) {
        return std::nullopt;
    }
    // Tesseract takes the resolution from the raster as well as from its own setting.
    pixSetResolution(&page, dpi, dpi);
    engine->SetImage(&page);
    engine->SetSourceResolution(dpi);
    tesseract::OSResults results;
    const bool found = engine->DetectOS(&results);
    engine->Clear();
    if (!found) {
        return std::nullopt;
    }
    // orientation_id counts the text's quarter turns anticlockwise from upright.
    const int turned = results.best_result.orientation_id;
    return TesseractOrientation{.clockwiseTurns = (4 - turned) % 4,
                                .confidence = results.best_result.oconfidence};
}

} // namespace tramidoc
