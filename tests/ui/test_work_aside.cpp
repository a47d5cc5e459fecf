#include "common/error.h"
#include "common/notifier.h"
#include "support/recording_notifier.h"
#include "ui/shared/cross_thread_notifier.h"
#include "ui/shared/work_aside.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tramidoc::test {

namespace {

using ui::AsideWork;
using ui::WaitBox;
using Kind = RecordingNotifier::Message::Kind;

// Waits on the worker until the test's thread has let it go, so a test acts while work runs.
void holdUntil(const std::atomic<bool>& released)
{
    while (!released) {
        QThread::msleep(5);
    }
}

} // namespace

// The one facility for window work aside: waiting with the windows alive, cancelling, messages
// crossing to the window's thread or kept for the caller, and call-backs that outlive nothing.
class TestWorkAside : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        notes_ = std::make_unique<RecordingNotifier>();
        crossing_ = std::make_unique<ui::CrossThreadNotifier>();
    }

    void cleanup()
    {
        crossing_.reset();
        QCOMPARE(notes_->unanswered(), 0);
        notes_.reset();
    }

    // The window's timers run while it waits, its own input is held back, and the work's
    // messages and questions reach the notifier on the window's thread.
    void waitingKeepsTheWindowAlive()
    {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Otro"), &window);
        window.show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        std::atomic<bool> released{false};
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (++ticks == 3) {
                QTest::mouseClick(button, Qt::LeftButton);
                released = true;
            }
        });
        ticker.start(10);
        notes_->answer(Notifier::Button::Yes);
        QThread* worker = nullptr;
        Notifier::Button answer = Notifier::Button::Cancel;
        const bool ran =
            ui::runAndWait(&window, WaitBox{.text = QStringLiteral("Trabajando")}, [&](AsideWork&) {
                worker = QThread::currentThread();
                holdUntil(released);
                notifier().information(QStringLiteral("hecho"));
                answer = notifier().question(QStringLiteral("¿Seguir?"), Notifier::Buttons::YesNo);
            });
        QVERIFY(ran);
        QVERIFY(worker != QThread::currentThread());
        QCOMPARE(answer, Notifier::Button::Yes);
        QVERIFY(ticks >= 3);
        QCOMPARE(clicks, 0);
        QCOMPARE(notes_->texts(Kind::Information), QStringList{QStringLiteral("hecho")});
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // What the work raised reaches the caller; a cancel from the box is seen by the work and
    // answers false, whatever the work raised on its way out.
    void failuresAndCancel()
    {
        QVERIFY_THROWS_EXCEPTION(Error, ui::runAndWait(nullptr, WaitBox{}, [](AsideWork&) {
                                     throw Error(QStringLiteral("roto"));
                                 }));

        QTimer::singleShot(20, this, [] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QCOMPARE(box->objectName(), QStringLiteral("progresoPrueba"));
            box->findChild<QPushButton*>()->click();
        });
        bool sawCancel = false;
        const bool ran = ui::runAndWait(nullptr,
                                        WaitBox{.text = QStringLiteral("Largo"),
                                                .cancellable = true,
                                                .objectName = QStringLiteral("progresoPrueba")},
                                        [&](AsideWork& aside) {
                                            aside.setMaximum(10);
                                            while (!aside.cancelled()) {
                                                QThread::msleep(5);
                                            }
                                            sawCancel = true;
                                            throw Error(QStringLiteral("cancelado"));
                                        });
        QVERIFY(!ran);
        QVERIFY(sawCancel);
        QCOMPARE(notes_->messages().size(), std::size_t{0});
    }

    // Escape in the box stops the work as "Cancelar" does; in a box without "Cancelar" it stops
    // nothing.
    void escapeCancels_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("with Cancelar") << true;
        QTest::newRow("without Cancelar") << false;
    }

    void escapeCancels()
    {
        QFETCH(bool, cancellable);
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        std::atomic<bool> released{false};
        int ticks = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = window.findChild<QProgressDialog*>();
            // The key goes where the keyboard is, once the box has it.
            if (box == nullptr ||
                (QGuiApplication::focusWindow() != box->windowHandle() && ++ticks < 200)) {
                return;
            }
            poll.stop();
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
            released = true;
        });
        poll.start(10);
        const bool ran = ui::runAndWait(
            &window, WaitBox{.text = QStringLiteral("Escaneando"), .cancellable = cancellable},
            [&](AsideWork& aside) {
                while (!aside.cancelled() && !released) {
                    QThread::msleep(5);
                }
            });
        QCOMPARE(ran, !cancellable);
    }

    // Kept messages stay with the caller, in order and each as told; questions still ask.
    void collectedMessages()
    {
        CollectedMessages kept;
        notes_->answer(Notifier::Button::No);
        ui::runAndWait(nullptr, WaitBox{.collect = &kept}, [](AsideWork&) {
            notifier().warning(QStringLiteral("uno"));
            notifier().error(QStringLiteral("dos"));
            notifier().question(QStringLiteral("¿Tres?"), Notifier::Buttons::YesNo);
        });
        QCOMPARE(kept.texts(), (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));
        QCOMPARE(notes_->messages().size(), std::size_t{1});
        kept.tell();
        QCOMPARE(notes_->texts(Kind::Warning), QStringList{QStringLiteral("uno")});
        QCOMPARE(notes_->errors(), QStringList{QStringLiteral("dos")});
    }

    // The call-back comes on the context's thread with what the work raised; once the context
    // is gone nothing is called and a worker waiting on it is let go.
    void callBackOnContext()
    {
        QObject context;
        bool called = false;
        QString raised;
        QThread* calledOn = nullptr;
        const auto work = ui::runThenCallBack(
            &context, [](AsideWork&) { throw Error(QStringLiteral("fallo")); },
            [&](const std::exception_ptr& failure) {
                called = true;
                calledOn = QThread::currentThread();
                try {
                    std::rethrow_exception(failure);
                } catch (const Error& e) {
                    raised = e.message();
                }
            });
        QTRY_VERIFY(called);
        QCOMPARE(calledOn, QThread::currentThread());
        QCOMPARE(raised, QStringLiteral("fallo"));
        QVERIFY(!work->running());

        auto gone = std::make_unique<QObject>();
        std::atomic<bool> released{false};
        QSemaphore finished;
        bool calledBack = false;
        bool ranOnWindow = false;
        ui::runThenCallBack(
            gone.get(),
            [&](AsideWork& aside) {
                holdUntil(released);
                aside.onWindow([&] { ranOnWindow = true; });
                finished.release();
            },
            [&](const std::exception_ptr&) { calledBack = true; });
        gone.reset();
        released = true;
        QVERIFY(finished.tryAcquire(1, 10000));
        QTest::qWait(50);
        QVERIFY(!ranOnWindow);
        QVERIFY(!calledBack);
    }

private:
    std::unique_ptr<RecordingNotifier> notes_;
    std::unique_ptr<ui::CrossThreadNotifier> crossing_;
};

} // namespace tramidoc::test

QTEST_MAIN(tramidoc::test::TestWorkAside)
#include "test_work_aside.moc"
