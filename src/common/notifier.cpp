/*
 * Routes messages to one of three places: the collector of the calling thread, else the installed
 * notifier, else a console one. The first two are pointers held in static storage and not owned
 * here, so their objects must outlive their use. Collectors keep messages but pass questions and
 * inputs on, since those need an answer at once. The console side writes to standard error and
 * reads answers from standard input.
 */
#include "common/notifier.h"

#include <QMutex>
#include <QSet>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace tramidoc {

namespace {

Notifier*& installed()
{
    static Notifier* current = nullptr;
    return current;
}

QString oneLine(const QString& text)
{
    // Carriage returns are the line breaks of the messages.
    QString out = text;
    // The pair goes first: were lone returns replaced before it, "a\r\nb" would become "a\n\nb"
    // and show an empty line.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void writeErr(const QString& prefix, const QString& text)
{
    QTextStream err(stderr);
    err << prefix << oneLine(text) << Qt::endl;
}

bool interactive()
{
    return isatty(STDIN_FILENO) == 1;
}

QString readLine(bool secret)
{
    termios saved{};
    // Echo is touched only when the current settings could be read, so there is something valid to
    // put back after the line.
    const bool hide = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    QString line = in.readLine();
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter that ended the hidden line was not echoed either, so the line break is written
        // here.
        writeErr(QString(), QString());
    }
    return line;
}

// One slot per thread, null when nothing collects; returned by reference so that CollectingScope
// can set and restore it.
Notifier*& collecting()
{
    thread_local Notifier* current = nullptr;
    return current;
}

Notifier& installedOrConsole()
{
    static ConsoleNotifier console;
    Notifier* current = installed();
    return current ? *current : console;
}

} // namespace

Notifier& notifier()
{
    if (Notifier* collector = collecting()) {
        return *collector;
    }
    return installedOrConsole();
}

void setNotifier(Notifier* replacement)
{
    installed() = replacement;
}

// The text itself is the key: two faults with the same words count as one, and a changed word
// makes a new one. A message that went to a collector counts as told too.
void errorOnce(const QString& text)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        // The lock covers the set only. It is released before the notifier runs, so a slow message
        // box blocks no other thread here and a notifier may call errorOnce itself.
        const QMutexLocker locker(&mutex);
        if (told.contains(text)) {
            return;
        }
        told.insert(text);
    }
    notifier().error(text);
}

QStringList CollectedMessages::texts() const
{
    QStringList texts;
    for (const Told& told : kept_) {
        texts << told.text;
    }
    return texts;
}

void CollectedMessages::tell() const
{
    // Looked up at the time of the call, so inside an outer collecting scope the messages move to
    // that outer collector.
    Notifier& target = notifier();
    for (const Told& told : kept_) {
        switch (told.kind) {
        case Kind::Error: target.error(told.text); break;
        case Kind::Information: target.information(told.text); break;
        case Kind::Warning: target.warning(told.text); break;
        }
    }
}

CollectingScope::CollectingScope(CollectedMessages& collected) : outer_(collecting())
{
    collecting() = &collected;
}

CollectingScope::~CollectingScope()
{
    // Putting back the previous collector, not null, lets scopes nest; they must end in reverse
    // order on the thread that made them.
    collecting() = outer_;
}

Notifier::Button CollectedMessages::question(const QString& text, Buttons buttons)
{
    // Not notifier(): on a collecting thread that would return this same object and the call would
    // never end.
    return installedOrConsole().question(text, buttons);
}

Notifier::Button CollectedMessages::question(const QString& caption, const QString& text,
                                             Buttons buttons)
{
    return installedOrConsole().question(caption, text, buttons);
}

std::optional<QString> CollectedMessages::inputText(const QString& caption, const QString& prompt,
                                                    const QString& initial, bool secret)
{
    return installedOrConsole().inputText(caption, prompt, initial, secret);
}

void ConsoleNotifier::error(const QString& text)
{
    writeErr(QStringLiteral("error: "), text);
}

void ConsoleNotifier::information(const QString& text)
{
    writeErr(QString(), text);
}

void ConsoleNotifier::warning(const QString& text)
{
    writeErr(QStringLiteral("aviso: "), text);
}

Notifier::Button ConsoleNotifier::question(const QString& text, Buttons buttons)
{
    const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    const Button cautious = yesNo || buttons == Buttons::OkNo ? Button::No : Button::Cancel;
    // With nobody to answer, the question is still written, so the output shows what the cautious
    // answer was given to.
    if (!interactive()) {
        writeErr(QString(), text);
        return cautious;
    }
    const QString choices = yesNo                      ? QStringLiteral(" [s/N] ")
                            : buttons == Buttons::OkNo ? QStringLiteral(" [a/N] ")
                                                       : QStringLiteral(" [a/C] ");
    writeErr(QString(), text + choices);
    const QString answer = readLine(false).trimmed().toLower();
    if (yesNo) {
        // "Sí" arrives as "sí" and gives Yes. An empty line, the end of input or any other word
        // gives the cautious button.
        return answer.startsWith(QLatin1Char('s')) || answer.startsWith(QLatin1Char('y'))
                   ? Button::Yes
                   : cautious;
    }
    return answer.startsWith(QLatin1Char('a')) || answer.startsWith(QLatin1Char('o')) ? Button::Ok
                                                                                      : cautious;
}

std::optional<QString> ConsoleNotifier::inputText(const QString& caption, const QString& prompt,
                                                  const QString& initial, bool secret)
{
    if (!interactive()) {
        return std::nullopt;
    }
    writeErr(QString(), caption.isEmpty() ? prompt : caption + QStringLiteral(": ") + prompt);
    const QString line = readLine(secret);
    // Enter alone accepts the initial text, which the prompt does not show. Without one the result
    // is an empty string, which is distinct from the nullopt of a run without a terminal.
    if (line.isEmpty() && !initial.isEmpty()) {
        return initial;
    }
    return line;
}

} // namespace tramidoc
