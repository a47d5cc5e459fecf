/*
 * Shows the program's messages and questions as modal Qt boxes over the active window. Each call
 * first lifts a busy cursor for as long as the box is open, then evens out the line breaks of the
 * message. Questions translate the requested button set to Qt's flags and Qt's result back to the
 * notifier's own buttons, so callers never handle Qt values.
 */
#include "ui/shared/message_box_notifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextStream>

namespace tramidoc::ui {

namespace {

// Pairs are replaced before lone carriage returns: "a\r\nb" gives "a\nb", while the other order
// would give "a\n\nb".
QString lines(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// A box must never hide behind a wait cursor.
class NormalCursor {
public:
    // Qt keeps override cursors on a stack, so the arrow is pushed over the busy cursor only when
    // there is one, and the destructor pops just that entry. What was remembered here decides the
    // pop, which keeps pushes and restores paired.
    NormalCursor() : overridden_(QGuiApplication::overrideCursor() != nullptr)
    {
        if (overridden_) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    Q_DISABLE_COPY_MOVE(NormalCursor)
    ~NormalCursor()
    {
        if (overridden_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }

private:
    bool overridden_;
};

QString caption()
{
    return QApplication::applicationDisplayName();
}

QMessageBox::StandardButtons standardButtons(Notifier::Buttons buttons)
{
    switch (buttons) {
    case Notifier::Buttons::Ok: return QMessageBox::Ok;
    case Notifier::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Notifier::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Notifier::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Notifier::Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Notifier::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Notifier::Buttons::OkNo: return QMessageBox::Ok | QMessageBox::No;
    }
    // Reached only by a value outside the enumerators; the box still gets a button to close it.
    return QMessageBox::Ok;
}

Notifier::Button fromStandard(int button)
{
    switch (button) {
    case QMessageBox::Ok: return Notifier::Button::Ok;
    case QMessageBox::Yes: return Notifier::Button::Yes;
    case QMessageBox::No: return Notifier::Button::No;
    case QMessageBox::Abort: return Notifier::Button::Abort;
    case QMessageBox::Retry: return Notifier::Button::Retry;
    case QMessageBox::Ignore: return Notifier::Button::Ignore;
    // Covers Cancel itself and any result without a case above, so an unexpected value never
    // counts as consent.
    default: return Notifier::Button::Cancel;
    }
}

} // namespace

void MessageBoxNotifier::error(const QString& text)
{
    // Errors also go to standard error, where a session's journal keeps them for support.
    QTextStream(stderr) << "tramidoc: " << lines(text) << Qt::endl;
    // Named so that it lives until the function returns, after the box has closed.
    const NormalCursor cursor;
    QMessageBox::critical(QApplication::activeWindow(), caption(), lines(text));
}

void MessageBoxNotifier::information(const QString& text)
{
    const NormalCursor cursor;
    QMessageBox::information(QApplication::activeWindow(), caption(), lines(text));
}

void MessageBoxNotifier::warning(const QString& text)
{
    const NormalCursor cursor;
    QMessageBox::warning(QApplication::activeWindow(), caption(), lines(text));
}

void MessageBoxNotifier::warning(const QString& caption, const QString& text)
{
    const NormalCursor cursor;
    QMessageBox::warning(QApplication::activeWindow(), caption, lines(text));
}

Notifier::Button MessageBoxNotifier::question(const QString& text, Buttons buttons)
{
    const NormalCursor cursor;
    return fromStandard(QMessageBox::question(QApplication::activeWindow(), caption(), lines(text),
                                              standardButtons(buttons)));
}

Notifier::Button MessageBoxNotifier::question(const QString& caption, const QString& text,
                                              Buttons buttons)
{
    const NormalCursor cursor;
    return fromStandard(QMessageBox::question(QApplication::activeWindow(), caption, lines(text),
                                              standardButtons(buttons)));
}

std::optional<QString> MessageBoxNotifier::inputText(const QString& caption, const QString& prompt,
                                                     const QString& initial, bool secret)
{
    const NormalCursor cursor;
    // Tells an accepted empty text, returned as an empty string, from a cancelled box, returned as
    // nullopt.
    bool ok = false;
    QString text =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                              secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

} // namespace tramidoc::ui
