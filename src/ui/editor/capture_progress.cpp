#include "ui/editor/capture_progress.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "images/file_capture.h"
#include "images/scanner.h"
#include "ui/shared/run_aside.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProgressDialog>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tramidoc::ui {

namespace {

// Where the worker's progress meets the dialog: plain atomics, read by a timer on the UI thread.
struct WorkState {
    std::atomic<int> value{0};
    std::atomic<int> maximum{0}; // 0: not known yet
    std::atomic<bool> cancel{false};
};

// Message boxes belong to the UI thread: the worker's messages wait here and are told once it
// has ended; the UI thread keeps talking to the notifier it had.
class WorkerNotifier final : public Notifier {
public:
    using Notifier::question;
    using Notifier::warning;

    explicit WorkerNotifier(Notifier& previous) : previous_(previous) {}

    void error(const QString& text) override { keep(&Notifier::error, text); }
    void information(const QString& text) override { keep(&Notifier::information, text); }
    void warning(const QString& text) override
    {
        keep(static_cast<void (Notifier::*)(const QString&)>(&Notifier::warning), text);
    }
    Button question(const QString& text, Buttons buttons) override
    {
        // Captures ask nothing; a worker cannot wait for an answer, so it gets the cautious one.
        if (onUiThread()) {
            return previous_.question(text, buttons);
        }
        return buttons == Buttons::Ok ? Button::Ok : Button::No;
    }
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override
    {
        if (onUiThread()) {
            return previous_.inputText(caption, prompt, initial, secret);
        }
        return std::nullopt;
    }

    // What the worker said, in order, untold.
    [[nodiscard]] QStringList texts() const
    {
        QStringList texts;
        for (const auto& kept : kept_) {
            texts << kept.second;
        }
        return texts;
    }

    // Tells what the worker said, in order.
    void replay()
    {
        for (const auto& [tell, text] : kept_) {
            (previous_.*tell)(text);
        }
        kept_.clear();
    }

private:
    using Tell = void (Notifier::*)(const QString&);

    static bool onUiThread() { return QThread::currentThread() == qApp->thread(); }

    void keep(Tell tell, const QString& text)
    {
        if (onUiThread()) {
            (previous_.*tell)(text);
            return;
        }
        const QMutexLocker lock(&mutex_);
        kept_.emplace_back(tell, text);
    }

    Notifier& previous_;
    QMutex mutex_;
    std::vector<std::pair<Tell, QString>> kept_;
};

// The reader's progress bar: a percentage for the dialog, and the point where a cancel stops the
// reading (the reader takes an Error as the end of the file's pages).
class CancellableBar final : public ProgressBar {
public:
    explicit CancellableBar(WorkState& state) : state_(state) { state_.maximum = 100; }
    void setValue(int value) override
    {
        if (state_.cancel) {
            throw Error(QStringLiteral("Lectura cancelada"));
        }
        state_.value = value;
    }

private:
    WorkState& state_;
};

// Runs `work` on a worker thread behind a modal progress dialog and answers what it answered,
// or Cancelled when the person asked to stop.
CaptureResult runWithProgress(QWidget* parent, const QString& label, QStringList* reasons,
                              const std::function<bool(WorkState&)>& work)
{
    WorkState state;
    QProgressDialog dialog(label, QStringLiteral("Cancelar"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("progresoCaptura"));
    dialog.setAccessibleName(label);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&state] { state.cancel = true; });

    Notifier& previous = notifier();
    WorkerNotifier relay(previous);
    setNotifier(&relay);
    bool answer = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!state.cancel) {
            dialog.setMaximum(state.maximum);
            dialog.setValue(state.value);
        }
    });
    poll.start(50);
    dialog.show();
    runAside([&] {
        // What stops the work is said like any failure.
        try {
            answer = work(state);
        } catch (const Error& e) {
            mensaje_error(e.message());
        } catch (const std::exception& e) {
            mensaje_error(QString::fromLocal8Bit(e.what()));
        }
    });
    setNotifier(&previous);
    if (state.cancel) {
        return CaptureResult::Cancelled;
    }
    if (reasons != nullptr) {
        *reasons = relay.texts();
    } else {
        relay.replay();
    }
    return answer ? CaptureResult::Done : CaptureResult::Failed;
}

} // namespace

CaptureResult readFileWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& file,
                                   const ImportRules& rules, QStringList* reasons)
{
    TPaginasImagen read;
    const CaptureResult result =
        runWithProgress(parent, QStringLiteral("Leyendo ") + file, reasons, [&](WorkState& state) {
            CancellableBar bar(state);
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
        parent, QStringLiteral("Escaneando con ") + scanner, nullptr, [&](WorkState& state) {
            return escanear(scanner, scanned, document, [&state](int count) {
                if (state.cancel) {
                    throw Error(QStringLiteral("Escaneo cancelado"));
                }
                state.value = count;
            });
        });
    pages = result == CaptureResult::Done ? std::move(scanned) : TPaginasImagen{};
    return result;
}

} // namespace tramidoc::ui
