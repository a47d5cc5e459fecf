#pragma once

#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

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

} // namespace tramidoc::test
