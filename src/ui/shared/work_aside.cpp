#include "ui/shared/work_aside.h"

#include "common/notifier.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/command_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSet>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <limits>
#include <optional>
#include <utility>

namespace tramidoc::ui {

// Carries calls from the work's thread to the window's: a blocking one waits until it has run,
// a queued one does not. Both go nowhere once the window is gone, which Qt tells safely.
class AsideRelay final : public QObject {
    Q_OBJECT

public:
    explicit AsideRelay(QObject* window) : window_(window->thread())
    {
        const auto run = [](const std::function<void()>& call) { call(); };
        connect(this, &AsideRelay::blocking, window, run, Qt::BlockingQueuedConnection);
        connect(this, &AsideRelay::queued, window, run, Qt::QueuedConnection);
    }

    [[nodiscard]] bool onWindowThread() const { return QThread::currentThread() == window_; }

signals:
    void blocking(const std::function<void()>&, QPrivateSignal);
    void queued(const std::function<void()>&, QPrivateSignal);

private:
    friend class AsideRun;
    friend class AsideWork;
    QThread* window_;
};

// Starts work aside; the one place that hands it a thread.
class AsideRun {
public:
    static std::shared_ptr<AsideWork> prepare(QObject* window)
    {
        auto work = std::make_shared<AsideWork>();
        work->relay_ = std::make_unique<AsideRelay>(window);
        return work;
    }

    static void start(const std::shared_ptr<AsideWork>& state, std::function<void(AsideWork&)> work,
                      std::function<void(std::exception_ptr)> done, CollectedMessages* collect)
    {
        state->running_ = true;
        threads().start([state, work = std::move(work), done = std::move(done), collect] {
            std::exception_ptr failure;
            {
                std::optional<CollectingScope> collecting;
                if (collect != nullptr) {
                    collecting.emplace(*collect);
                }
                // An exception must not leave a thread: it is handed to `done`.
                try {
                    work(*state);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            state->running_ = false;
            emit state->relay_->queued([state, done, failure] { done(failure); },
                                       AsideRelay::QPrivateSignal());
        });
    }

private:
    // Never destroyed: the end of the program must not wait for a driver that hangs.
    static QThreadPool& threads()
    {
        static auto* pool = [] {
            auto* created = new QThreadPool;
            created->setMaxThreadCount(16);
            return created;
        }();
        return *pool;
    }
};

AsideWork::AsideWork() = default;
AsideWork::~AsideWork() = default;

void AsideWork::onWindow(const std::function<void()>& call)
{
    if (relay_->onWindowThread()) {
        call();
        return;
    }
    emit relay_->blocking(call, AsideRelay::QPrivateSignal());
}

namespace {

// The progress box; Escape and closing it mean "Cancelar" when the work can stop, else nothing.
class WaitDialog final : public QProgressDialog {
public:
    WaitDialog(const WaitBox& box, QWidget* parent)
        : QProgressDialog(box.text, box.cancellable ? QStringLiteral("Cancelar") : QString(), 0, 0,
                          parent),
          cancellable_(box.cancellable), bar_(new QProgressBar)
    {
        setObjectName(box.objectName);
        setAccessibleName(box.text);
        if (parent != nullptr) {
            setWindowTitle(parent->window()->windowTitle());
        }
        // Wide enough for the whole title beside the title bar's icon and buttons.
        QFont titleFont = font();
        titleFont.setBold(true);
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * titleBar);
        setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        // Shown by the caller's timer, never by QProgressDialog's own guess.
        setMinimumDuration(std::numeric_limits<int>::max());
        setAutoClose(false);
        setAutoReset(false);
        // Updated directly: QProgressDialog::setValue spins the event loop of a modal box.
        bar_->setRange(0, 0);
        setBar(bar_);
    }

    void follow(const AsideWork& work)
    {
        if (bar_->maximum() != work.maximum()) {
            bar_->setRange(0, work.maximum());
        }
        bar_->setValue(work.value());
    }

protected:
    bool event(QEvent* event) override
    {
        // QProgressDialog's own Escape shortcut hides the box without a word to the work: taken
        // here, the key reaches reject() as for any dialog.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QProgressDialog::event(event);
    }
    void reject() override
    {
        if (cancellable_) {
            emit canceled();
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    bool cancellable_;
    QProgressBar* bar_;
};

// While the window waits, the person's input reaches no window that was open when it began,
// but for the progress box; a box the work opens (a question) takes input as usual.
class InputGuard final : public QObject {
public:
    explicit InputGuard(const QWidget* box)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != box) {
                blocked_.insert(window);
            }
        }
        qApp->installEventFilter(this);
    }
    ~InputGuard() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(InputGuard)

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isInput(event->type())) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            // The shortcuts of the windows' actions.
            return event->type() == QEvent::Shortcut;
        }
        return blocked_.contains(widget->window());
    }

private:
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::Close: return true;
        default: return false;
        }
    }

    QSet<const QWidget*> blocked_;
};

} // namespace

bool runAndWait(QWidget* parent, const WaitBox& box, const std::function<void(AsideWork&)>& work)
{
    const BusyCursor busy;
    QEventLoop loop;
    std::unique_ptr<WaitDialog> dialog;
    if (!box.text.isEmpty()) {
        dialog = std::make_unique<WaitDialog>(box, parent);
    }
    const InputGuard guard(dialog.get());
    const std::shared_ptr<AsideWork> state = AsideRun::prepare(&loop);
    if (dialog) {
        QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop,
                         [&state] { state->cancel(); });
    }

    bool ended = false;
    std::exception_ptr failure;
    QTimer starter;
    starter.setSingleShot(true);
    QObject::connect(&starter, &QTimer::timeout, &loop, [&] {
        AsideRun::start(
            state, work,
            [&](std::exception_ptr raised) {
                failure = std::move(raised);
                ended = true;
                loop.quit();
            },
            box.collect);
    });
    QTimer reveal;
    reveal.setSingleShot(true);
    QTimer poll;
    if (dialog) {
        QObject::connect(&reveal, &QTimer::timeout, dialog.get(), [&dialog] { dialog->show(); });
        QObject::connect(&poll, &QTimer::timeout, dialog.get(),
                         [&dialog, &state] { dialog->follow(*state); });
        if (box.showAfterMs > 0) {
            reveal.start(box.showAfterMs);
        } else {
            dialog->show();
        }
        poll.start(50);
    }
    starter.start(0);
    // The program asked to end leaves every loop: this one goes on until the work, asked to
    // stop, has let go of what it uses.
    while (!ended) {
        loop.exec();
        if (!ended) {
            state->cancel();
        }
    }
    if (state->cancelled()) {
        return false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

std::shared_ptr<AsideWork> runThenCallBack(QObject* context, std::function<void(AsideWork&)> work,
                                           std::function<void(std::exception_ptr)> done)
{
    std::shared_ptr<AsideWork> state = AsideRun::prepare(context);
    AsideRun::start(
        state, std::move(work),
        [done = std::move(done)](const std::exception_ptr& failure) {
            runCommand([&] { done(failure); });
        },
        nullptr);
    return state;
}

} // namespace tramidoc::ui

#include "work_aside.moc"
