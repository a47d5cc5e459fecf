/*
 * Forwards each notifier call to the notifier found installed at construction, on the thread this
 * object belongs to. Calls from other threads travel as closures through a signal connected to the
 * object itself, and the caller blocks until they have run, so the closures can capture arguments
 * and locals by reference.
 */
#include "ui/shared/cross_thread_notifier.h"

#include <QThread>

namespace tramidoc::ui {

// target_ is bound before setNotifier(this); the other order would make this object forward to
// itself.
CrossThreadNotifier::CrossThreadNotifier() : target_(notifier())
{
    connect(
        this, &CrossThreadNotifier::called, this, [](const std::function<void()>& call) { call(); },
        Qt::BlockingQueuedConnection);
    setNotifier(this);
}

CrossThreadNotifier::~CrossThreadNotifier()
{
    setNotifier(&target_);
}

void CrossThreadNotifier::onUiThread(const std::function<void()>& call)
{
    // A blocking queued signal emitted on the receiver's own thread would deadlock, so that thread
    // calls directly.
    if (QThread::currentThread() == thread()) {
        call();
    } else {
        emit called(call, QPrivateSignal());
    }
}

void CrossThreadNotifier::error(const QString& text)
{
    onUiThread([&] { target_.error(text); });
}

void CrossThreadNotifier::information(const QString& text)
{
    onUiThread([&] { target_.information(text); });
}

void CrossThreadNotifier::warning(const QString& text)
{
    onUiThread([&] { target_.warning(text); });
}

void CrossThreadNotifier::warning(const QString& caption, const QString& text)
{
    onUiThread([&] { target_.warning(caption, text); });
}

Notifier::Button CrossThreadNotifier::question(const QString& text, Buttons buttons)
{
    // Cancel is only the starting value: the closure overwrites it before onUiThread returns.
    Button answer = Button::Cancel;
    onUiThread([&] { answer = target_.question(text, buttons); });
    return answer;
}

Notifier::Button CrossThreadNotifier::question(const QString& caption, const QString& text,
                                               Buttons buttons)
{
    Button answer = Button::Cancel;
    onUiThread([&] { answer = target_.question(caption, text, buttons); });
    return answer;
}

std::optional<QString> CrossThreadNotifier::inputText(const QString& caption, const QString& prompt,
                                                      const QString& initial, bool secret)
{
    std::optional<QString> answer;
    onUiThread([&] { answer = target_.inputText(caption, prompt, initial, secret); });
    return answer;
}

} // namespace tramidoc::ui
