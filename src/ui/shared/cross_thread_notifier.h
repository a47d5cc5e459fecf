#pragma once

#include "common/notifier.h"

#include <QObject>

#include <functional>

namespace tramidoc::ui {

// Brings the messages and questions of work running on other threads to the notifier that was
// installed, on the user-interface thread, and waits there for the answer: a box may only open
// on that thread. Installs itself for its lifetime; made and destroyed on the UI thread.
class CrossThreadNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    CrossThreadNotifier();
    ~CrossThreadNotifier() override;
    Q_DISABLE_COPY_MOVE(CrossThreadNotifier)

    using Notifier::question;
    using Notifier::warning;
    void error(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void warning(const QString& caption, const QString& text) override;
    Button question(const QString& text, Buttons buttons) override;
    Button question(const QString& caption, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override;

signals:
    // Carries a call from another thread to the UI thread, which runs it while the caller waits.
    void called(const std::function<void()>& call, QPrivateSignal);

private:
    // Runs `call` on the UI thread; the calling thread waits until it has run.
    void onUiThread(const std::function<void()>& call);

    Notifier& target_;
};

} // namespace tramidoc::ui
