/*
 * Passes messages and questions to the installed notifier, or to a console one built on first use.
 * The console writes to standard error, prompts included, and waits for answers only when standard
 * input is a terminal. errorOnce filters repeats by their exact text before handing the error on.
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
    // The pair goes first: replacing lone returns first would turn one "\r\n" into two line
    // breaks.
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
    const bool hide = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        // The change is made on a copy, so `saved` can put back the exact earlier terminal state
        // after the read.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    QString line = in.readLine();
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the Enter key shows nothing, so the line break is written here.
        writeErr(QString(), QString());
    }
    return line;
}

} // namespace

Notifier& notifier()
{
    static ConsoleNotifier console;
    Notifier* current = installed();
    return current ? *current : console;
}

void setNotifier(Notifier* replacement)
{
    installed() = replacement;
}

void errorOnce(const QString& text)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        // The lock covers only the set and is released before the notifier runs, so a slow
        // notifier, or one that calls errorOnce itself, does not block on it.
        const QMutexLocker locker(&mutex);
        if (told.contains(text)) {
            return;
        }
        told.insert(text);
    }
    notifier().error(text);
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
    // YesNoCancel gives No, not Cancel; the sets without a No button all fall to Cancel.
    const Button cautious = yesNo || buttons == Buttons::OkNo ? Button::No : Button::Cancel;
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
        // Spanish and English initials both count: "Sí" and "yes" give Yes. An empty line, the end
        // of input or other text gives the cautious button.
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
    // Enter alone accepts `initial`. Without one the result is empty text, which differs from the
    // nullopt given when there is no terminal.
    if (line.isEmpty() && !initial.isEmpty()) {
        return initial;
    }
    return line;
}

} // namespace tramidoc
