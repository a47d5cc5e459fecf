#include "ui/editor/capture_progress.h"

#include "capture/file_capture.h"
#include "capture/scanner.h"
#include "cleanup/page_orientation.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "ui/shared/work_aside.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>

namespace tramidoc::ui {

namespace {

const QString kCaptureBox = QStringLiteral("progresoCaptura");

// Shows `text` in the capture's progress box, from the work's thread.
void showInBox(AsideWork& work, QPointer<QWidget> parent, const QString& text)
{
    work.onWindow([&parent, &text] {
        QProgressDialog* box = nullptr;
        if (parent) {
            box = parent->findChild<QProgressDialog*>(kCaptureBox);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (box == nullptr && top->objectName() == kCaptureBox) {
                box = qobject_cast<QProgressDialog*>(top);
            }
        }
        if (box != nullptr) {
            box->setLabelText(text);
            box->setAccessibleName(text);
        }
    });
}

// The reader's progress bar: a percentage for the box, the pages found blank named in it, and
// the point where a cancel stops the reading (the reader takes an Error as the end of the file's
// pages).
class CancellableBar final : public ProgressBar {
public:
    CancellableBar(AsideWork& work, QWidget* parent, QString label)
        : work_(work), parent_(parent), label_(std::move(label))
    {
        work_.setMaximum(100);
    }
    void setValue(int value) override
    {
        if (work_.cancelled()) {
            throw Error(QStringLiteral("Lectura cancelada"));
        }
        work_.setValue(value);
    }
    void blankPage(int number) override
    {
        blanks_ << formats::integer(number);
        showFound();
    }
    void turnedPage(int number, int clockwiseTurns) override
    {
        turned_ << formats::integer(number) + QStringLiteral(" (") + turnText(clockwiseTurns) +
                       QLatin1Char(')');
        showFound();
    }

private:
    void showFound()
    {
        QString text = label_;
        if (!turned_.isEmpty()) {
            text += QStringLiteral("\nPáginas giradas para ponerlas al derecho: ") +
                    turned_.join(QStringLiteral(", "));
        }
        if (!blanks_.isEmpty()) {
            text += QStringLiteral("\nPaginas en blanco, propuestas para quitar: ") +
                    blanks_.join(QStringLiteral(", "));
        }
        showInBox(work_, parent_, text);
    }

    AsideWork& work_;
    QPointer<QWidget> parent_;
    QString label_;
    QStringList blanks_;
    QStringList turned_;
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
// Cancelled when the person asked to stop. What the work tells is kept until it has ended, then
// told: after a failure under `failureHeading` in one error box when one is given. A cancelled
// capture tells nothing.
CaptureResult runWithProgress(QWidget* parent, const QString& label, const QString& failureHeading,
                              const std::function<bool(AsideWork&)>& work)
{
    CollectedMessages told;
    bool answer = false;
    try {
        if (!runAndWait(parent,
                        WaitBox{.text = label,
                                .cancellable = true,
                                .objectName = kCaptureBox,
                                .collect = &told},
                        [&](AsideWork& aside) { answer = work(aside); })) {
            return CaptureResult::Cancelled;
        }
    } catch (...) {
        // What stops the work is said like any failure.
        told.error(reason(std::current_exception()));
    }
    if (!answer && !failureHeading.isEmpty()) {
        // The reader's reasons follow, so the person knows what to do about the file.
        mensaje_error((QStringList{failureHeading} + told.texts()).join(QLatin1Char('\r')));
    } else {
        told.tell();
    }
    return answer ? CaptureResult::Done : CaptureResult::Failed;
}

} // namespace

CaptureResult readFileWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& file,
                                   const ImportRules& rules, const QString& failureHeading)
{
    TPaginasImagen read;
    const QString label = QStringLiteral("Leyendo ") + file;
    const CaptureResult result =
        runWithProgress(parent, label, failureHeading, [&](AsideWork& aside) {
            CancellableBar bar(aside, parent, label);
            return cargar_de_archivo(read, file, true, rules, &bar);
        });
    pages = result == CaptureResult::Done ? std::move(read) : TPaginasImagen{};
    return result;
}

CaptureResult scanWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& scanner,
                               const TPaginasImagen& document)
{
    TPaginasImagen scanned;
    const QString label = QStringLiteral("Escaneando con ") + scanner;
    const CaptureResult result = runWithProgress(parent, label, QString(), [&](AsideWork& aside) {
        int receiving = 0;
        return escanear(scanner, scanned, document, [&](int count) {
            if (aside.cancelled()) {
                throw Error(QStringLiteral("Escaneo cancelado"));
            }
            aside.setValue(count);
            // The scanner is sending the page after those it has sent.
            if (count + 1 != receiving) {
                receiving = count + 1;
                showInBox(aside, parent,
                          label + QStringLiteral("\nPágina ") + formats::integer(receiving));
            }
        });
    });
    pages = result == CaptureResult::Done ? std::move(scanned) : TPaginasImagen{};
    return result;
}

} // namespace tramidoc::ui
