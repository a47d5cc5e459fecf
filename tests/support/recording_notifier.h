#pragma once

#include "common/notifier.h"

#include <QStringList>

#include <deque>

namespace tramidoc::test {

// Records every message and answers questions and inputs from queues filled by the test; it
// installs itself for its lifetime. An unexpected question fails loudly via `unanswered`.
class RecordingNotifier final : public Notifier {
public:
    struct Message {
        enum class Kind { Error, Information, Warning, Question, Input } kind;
        QString text;
        QString caption = {}; // of a box that shows its own
    };

    RecordingNotifier();
    ~RecordingNotifier() override;
    Q_DISABLE_COPY_MOVE(RecordingNotifier)

    void answer(Button button) { buttons_.push_back(button); }
    void answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }

    [[nodiscard]] const std::vector<Message>& messages() const { return messages_; }
    [[nodiscard]] QStringList texts(Message::Kind kind) const;
    [[nodiscard]] QStringList errors() const { return texts(Message::Kind::Error); }
    [[nodiscard]] int unanswered() const { return unanswered_; }
    void clear() { messages_.clear(); }

    void error(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void warning(const QString& caption, const QString& text) override;
    Button question(const QString& text, Buttons buttons) override;
    Button question(const QString& caption, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override;

private:
    std::vector<Message> messages_;
    std::deque<Button> buttons_;
    std::deque<std::optional<QString>> inputs_;
    int unanswered_ = 0;
};

} // namespace tramidoc::test
