#include "ui/editor/capture_progress.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "images/file_capture.h"
#include "images/scanner.h"
#include "ui/shared/work_aside.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <utility>

namespace tramidoc::ui {

namespace {

// The reader's progress bar: a percentage for the box, and the point where a cancel stops the
// reading (the reader takes an Error as the end of the file's pages).
class CancellableBar final : public ProgressBar {
public:
    explicit CancellableBar(AsideWork& work) : work_(work) { work_.setMaximum(100); }
    void setValue(int value) override
    {
        if (work_.cancelled()) {
            throw Error(QStringLiteral("Lectura cancelada"));
        }
        work_.setValue(value);
    }

private:
    AsideWork& work_;
};

QString reason(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

// Runs `work` aside behind a progress box with "Cancelar" and answers what it answered, or
// Cancelled when the person asked to stop. What the work tells is kept until it has ended:
// handed back in `reasons` when given, else told then; a cancelled capture tells nothing.
CaptureResult runWithProgress(QWidget* parent, const QString& label, QStringList* reasons,
                              const std::function<bool(AsideWork&)>& work)
{
    CollectedMessages told;
    bool answer = false;
    try {
        if (!runAndWait(parent,
                        WaitBox{.text = label,
                                .cancellable = true,
                                .objectName = QStringLiteral("progresoCaptura"),
                                .collect = &told},
                        [&](AsideWork& aside) { answer = work(aside); })) {
            return CaptureResult::Cancelled;
        }
    } catch (...) {
        // What stops the work is said like any failure.
        told.error(reason(std::current_exception()));
    }
    if (reasons != nullptr) {
        *reasons = told.texts();
    } else {
        told.tell();
    }
    return answer ? CaptureResult::Done : CaptureResult::Failed;
}

} // namespace

CaptureResult readFileWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& file,
                                   const ImportRules& rules, QStringList* reasons)
{
    TPaginasImagen read;
    const CaptureResult result =
        runWithProgress(parent, QStringLiteral("Leyendo ") + file, reasons, [&](AsideWork& aside) {
            CancellableBar bar(aside);
            return cargar_de_archivo(read, file, true, rules, &bar);
        });
    pages = result == CaptureResult::Done ? std::move(read) : TPaginasImagen{};
    return result;
}

CaptureResult scanWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& scanner,
                               const TPaginasImagen& document)
{
    TPaginasImagen scanned;
    const CaptureResult result = runWithProgress(
        parent, QStringLiteral("Escaneando con ") + scanner, nullptr, [&](AsideWork& aside) {
            return escanear(scanner, scanned, document, [&aside](int count) {
                if (aside.cancelled()) {
                    throw Error(QStringLiteral("Escaneo cancelado"));
                }
                aside.setValue(count);
            });
        });
    pages = result == CaptureResult::Done ? std::move(scanned) : TPaginasImagen{};
    return result;
}

} // namespace tramidoc::ui
