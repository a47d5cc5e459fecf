/*
 * Builds the start-up splash as a small fixed-size white window and updates its status text while
 * the program loads. The constructor lays labels out in a grid of four rows and three columns;
 * after that only the status label changes, through setStatus.
 */
#include "ui/main/splash_window.h"

#include "common/program_identity.h"
#include "common/settings_store.h"
#include "ui/shared/icon_lists.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tramidoc::ui {

namespace {

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* control = new QLabel(text, parent);
    // A picture label passes an empty text here, so its caller sets the accessible name again
    // afterwards.
    control->setObjectName(name);
    control->setAccessibleName(text);
    return control;
}

} // namespace

Tinicio::Tinicio(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("inicio"));
    setWindowTitle(QStringLiteral("Envio de Imagenes DNA"));
    setAccessibleName(windowTitle());
    setWindowIcon(programIcon());
    setAutoFillBackground(true);
    QPalette white = palette();
    // Background and text are set together: a dark desktop theme would otherwise leave light text
    // on the white.
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    auto* picture = label(QStringLiteral("imagen"), {}, this);
    picture->setPixmap(programIcon().pixmap(128, 128));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(windowTitle());

    auto* title = label(QStringLiteral("titulo"), windowTitle(), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    lblStatus_ = label(QStringLiteral("lblStatus"), {}, this);
    lblStatus_->setAlignment(Qt::AlignCenter);

    auto* version =
        label(QStringLiteral("version"), QStringLiteral("Version ") + doy_version(4), this);
    auto* opsys = label(QStringLiteral("opsys"), program::wordSize(), this);
    opsys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* fiestas = label(QStringLiteral("fiestas"), {}, this);
    fiestas->setPixmap(holidayIcon().pixmap(32, 32));
    fiestas->setAccessibleName(QStringLiteral("Felices fiestas"));
    // Outside the season the label stays in the layout but hidden, so version and word size keep
    // their columns.
    fiestas->setVisible(es_temporada_fiestas());

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(picture, 0, 0, 1, 3);
    layout->addWidget(title, 1, 0, 1, 3);
    layout->addWidget(lblStatus_, 2, 0, 1, 3);
    layout->addWidget(version, 3, 0);
    layout->addWidget(fiestas, 3, 1, Qt::AlignCenter);
    layout->addWidget(opsys, 3, 2);
    // Keeps room for the status line while its text is still empty.
    layout->setRowMinimumHeight(2, 40);

    setFixedSize(440, 320);
    // Sized now, before a platform window exists: some platforms cannot take new size hints.
    layout->activate();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres on the area free of task bars. With 1920 x 1040 available from 0,0 the centres
        // are 959,519 and 219,159, so the window goes to 740,360.
        move(screen->availableGeometry().center() - rect().center());
    }
}

void Tinicio::setStatus(const QString& text)
{
    lblStatus_->setText(text);
    lblStatus_->setAccessibleName(text);
    // Before the splash is shown there is nothing to paint; the label just keeps the text for
    // later.
    if (isVisible()) {
        repaint();
    }
    // Only painting: a click during start-up must not reach a half-made window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tramidoc::ui
