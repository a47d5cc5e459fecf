#pragma once

#include "session/session_areas.h"

#include <QObject>

#include <memory>

class QTimer;

namespace tramidoc::ui {

class AsideWork;

// Reads the stored documents that have no text yet, at the lowest priority and on a catalogue
// connection of its own, so that it never waits on nor holds up a save or a submission: a
// while after the window first shows and again every so often, while reading is switched on.
// Going away stops it within the page being read.
class BackgroundReading : public QObject {
    Q_OBJECT

public:
    BackgroundReading(const CatalogueArea& catalogue, QObject* parent);
    ~BackgroundReading() override;
    Q_DISABLE_COPY_MOVE(BackgroundReading)

    // The rounds begin after the first delay.
    void schedule();
    // A round now, unless one runs or reading is switched off; false when none started.
    bool startRound();
    [[nodiscard]] bool running() const;

signals:
    // A round ended: how many documents got their text of how many had none.
    void roundEnded(int read, int total);

private:
    CatalogueArea catalogue_;
    QTimer* timer_;
    std::shared_ptr<AsideWork> work_;
};

} // namespace tramidoc::ui
