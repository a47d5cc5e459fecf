/*
 * Collects what the program tells or asks its user, so that a test can check it. Messages are
 * stored in order of arrival; questions and inputs are stored the same way and then take the
 * oldest answer from their own queue, or a declining default when it is empty.
 */
#include "support/recording_notifier.h"

namespace tramidoc::test {

RecordingNotifier::RecordingNotifier()
{
    setNotifier(this);
}

RecordingNotifier::~RecordingNotifier()
{
    setNotifier(nullptr);
}

QStringList RecordingNotifier::texts(Message::Kind kind) const
{
    QStringList out;
    for (const auto& message : messages_) {
        if (message.kind == kind) {
            out.append(message.text);
        }
    }
    return out;
}

void RecordingNotifier::error(const QString& text)
{
    messages_.push_back({Message::Kind::Error, text});
}

void RecordingNotifier::information(const QString& text)
{
    messages_.push_back({Message::Kind::Information, text});
}

void RecordingNotifier::warning(const QString& text)
{
    messages_.push_back({Message::Kind::Warning, text});
}

void RecordingNotifier::warning(const QString& caption, const QString& text)
{
    messages_.push_back({Message::Kind::Warning, text, caption});
}

Notifier::Button RecordingNotifier::question(const QString& caption, const QString& text,
                                             Buttons buttons)
{
    const Button button = question(text, buttons);
    // The call above has just added the message, so the last one is the right one for the caption.
    messages_.back().caption = caption;
    return button;
}

Notifier::Button RecordingNotifier::question(const QString& text, Buttons buttons)
{
    messages_.push_back({Message::Kind::Question, text});
    if (buttons_.empty()) {
        ++unanswered_;
        // Without a queued answer the result is No where the buttons offer it, else Cancel.
        const bool no = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ||
                        buttons == Buttons::OkNo;
        return no ? Button::No : Button::Cancel;
    }
    const Button button = buttons_.front();
    buttons_.pop_front();
    return button;
}

std::optional<QString> RecordingNotifier::inputText(const QString& caption, const QString& prompt,
                                                    const QString& /*initial*/, bool /*secret*/)
{
    messages_.push_back({Message::Kind::Input, caption + QLatin1Char('|') + prompt});
    if (inputs_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    // A queued nullopt means a cancelled input. It returns the same as an empty queue but does not
    // raise unanswered_.
    const bool given = inputs_.front().has_value();
    const QString text = inputs_.front().value_or(QString());
    inputs_.pop_front();
    return given ? std::optional<QString>(text) : std::nullopt;
}

} // namespace tramidoc::test
