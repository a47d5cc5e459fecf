#pragma once

#include "ui/configuration/config_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tramidoc::test {

// The child of `window` named `name`; stops the suite when there is none, since every later step
// would only fail on its absence.
template <typename T = QWidget> T* control(const QWidget& window, const QString& name)
{
    auto* found = window.findChild<T*>(name);
    if (found == nullptr) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

// The texts a combo box offers, in its order.
// "Configuracion" shown as its dialog runner gets it, once its scanner list is in: the list comes
// from the scanning helper after the dialog opens.
inline ui::Tconfig& openConfiguration(QDialog& dialog, int waitMs = 60000)
{
    auto& form = static_cast<ui::Tconfig&>(dialog);
    dialog.open();
    if (!form.scannersListed()) {
        QSignalSpy arrived(&form, &ui::Tconfig::scannersArrived);
        if (!arrived.wait(waitMs)) {
            qWarning("the scanner list never came");
        }
    }
    return form;
}

inline QStringList items(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) {
        texts << box.itemText(i);
    }
    return texts;
}

// Queued before a command starts: its progress box is the first thing the event loop meets, and
// its "Cancelar" is pressed.
inline void cancelTheNextProgress(QObject& context)
{
    QTimer::singleShot(0, &context, [] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        QVERIFY(progress);
        auto* cancelar = progress->findChild<QPushButton*>();
        QVERIFY(cancelar);
        QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
        cancelar->click();
    });
}

// The texts of the buttons `dialog` shows, without their mnemonics, sorted.
inline QStringList buttonTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            texts << QString(button->text()).remove(QLatin1Char('&'));
        }
    }
    texts.sort();
    return texts;
}

// Runs `ask`, which shows a modal dialog; once it is up, `answer` reads it and may close it. A
// dialog left open, by the answer or by a failed check in it, is rejected, so that `ask` returns.
inline void whileModal(const std::function<void()>& ask,
                       const std::function<void(QWidget&)>& answer)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr) {
            return;
        }
        seen = true;
        answer(*shown);
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    ask();
    QVERIFY2(seen, "no dialog was shown");
}

} // namespace tramidoc::test
