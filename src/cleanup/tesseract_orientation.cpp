#include "cleanup/tesseract_orientation.h"

#include <QtGlobal>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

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

// An engine holds 36 MB and takes 50 ms to load: a few serve every page of every capture,
// lent to one thread at a time, instead of one for each of a reader's threads and each read.
class EnginePool {
public:
    class Loan {
    public:
        Loan(EnginePool& pool, std::unique_ptr<OrientationEngine> engine)
            : pool_(pool), engine_(std::move(engine))
        {
        }
        Q_DISABLE_COPY_MOVE(Loan)
        ~Loan() { pool_.giveBack(std::move(engine_)); }
        [[nodiscard]] OrientationEngine& engine() const { return *engine_; }

    private:
        EnginePool& pool_;
        std::unique_ptr<OrientationEngine> engine_;
    };

    static EnginePool& instance()
    {
        static EnginePool pool;
        return pool;
    }

    std::unique_ptr<OrientationEngine> borrow()
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [this] { return !free_.empty() || made_ < kEngines; });
        if (!free_.empty()) {
            std::unique_ptr<OrientationEngine> engine = std::move(free_.back());
            free_.pop_back();
            return engine;
        }
        ++made_;
        lock.unlock();
        return std::make_unique<OrientationEngine>();
    }

private:
    static constexpr int kEngines = 4;

    void giveBack(std::unique_ptr<OrientationEngine> engine)
    {
        {
            const std::scoped_lock lock(mutex_);
            free_.push_back(std::move(engine));
        }
        returned_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<OrientationEngine>> free_;
    int made_ = 0;
};

} // namespace

std::optional<TesseractOrientation> tesseractOrientation(Pix& page, int dpi)
{
    // As the reader: Tesseract's OpenMP teams run on this thread alone (reading/page_reader.cpp).
    omp_set_max_active_levels(0);
    const EnginePool::Loan loan(EnginePool::instance(), EnginePool::instance().borrow());
    if (!loan.engine().loaded) {
        return std::nullopt;
    }
    tesseract::TessBaseAPI* engine = &loan.engine().api;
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
