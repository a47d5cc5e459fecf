#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tramidoc {

// How the core talks to the person in front of it: message boxes in the desktop program,
// standard error in the command line, a recorder in the tests. The core never opens a window.
class Notifier {
public:
    enum class Button { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel, OkNo };

    Notifier() = default;
    Q_DISABLE_COPY_MOVE(Notifier)
    virtual ~Notifier() = default;

    virtual void error(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    // A warning whose box has its own caption; elsewhere the caption is not shown.
    virtual void warning(const QString& caption, const QString& text)
    {
        Q_UNUSED(caption);
        warning(text);
    }
    virtual Button question(const QString& text, Buttons buttons) = 0;
    // A question whose box has its own caption; elsewhere the caption is not shown.
    virtual Button question(const QString& caption, const QString& text, Buttons buttons)
    {
        Q_UNUSED(caption);
        return question(text, buttons);
    }
    // Empty when the person cancels. A secret input is never echoed.
    virtual std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                             const QString& initial, bool secret) = 0;
};

// The process-wide notifier; standard error until a program installs its own.
Notifier& notifier();
// Installs `replacement` (not owned); nullptr goes back to standard error.
void setNotifier(Notifier* replacement);
// An error told at most once per run: for a fault that every later read would meet again.
void errorOnce(const QString& text);

// Keeps the messages told to it, in order, for a caller that shows them its own way (as reasons
// in its dialog, or once a job has ended); questions and inputs go to the installed notifier.
class CollectedMessages final : public Notifier {
public:
    CollectedMessages() = default;
    Q_DISABLE_COPY_MOVE(CollectedMessages)

    [[nodiscard]] QStringList texts() const;
    // Tells what was kept to the notifier of the calling thread, each as it was told.
    void tell() const;

    using Notifier::question;
    using Notifier::warning;
    void error(const QString& text) override { kept_.push_back({Kind::Error, text}); }
    void information(const QString& text) override { kept_.push_back({Kind::Information, text}); }
    void warning(const QString& text) override { kept_.push_back({Kind::Warning, text}); }
    Button question(const QString& text, Buttons buttons) override;
    Button question(const QString& caption, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override;

private:
    enum class Kind { Error, Information, Warning };
    struct Told {
        Kind kind;
        QString text;
    };
    std::vector<Told> kept_;
};

// While it lives, `notifier()` on the thread that made it is `collected`; other threads and
// the process-wide notifier are not affected.
class CollectingScope {
public:
    explicit CollectingScope(CollectedMessages& collected);
    ~CollectingScope();
    Q_DISABLE_COPY_MOVE(CollectingScope)

private:
    Notifier* outer_;
};

// Writes messages to standard error and answers questions from standard input when it is a
// terminal; otherwise it answers with the cautious button (No, Cancel) and no input.
class ConsoleNotifier final : public Notifier {
public:
    using Notifier::question;
    using Notifier::warning;
    void error(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    Button question(const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override;
};

} // namespace tramidoc

namespace tramidoc {

// The standard error box with one OK button; carriage returns in the text break lines.
inline void mensaje_error(const QString& text)
{
    notifier().error(text);
}

} // namespace tramidoc
