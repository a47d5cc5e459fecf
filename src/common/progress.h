#pragma once

#include <QtGlobal>

namespace tramidoc {

// What long work reports its progress to: a progress bar in the windows, a line in the terminal.
class ProgressBar {
public:
    ProgressBar() = default;
    Q_DISABLE_COPY_MOVE(ProgressBar)
    virtual ~ProgressBar() = default;

    [[nodiscard]] virtual int maximum() const { return 100; }
    virtual void setValue(int value) = 0;
    // Shows the new value at once, since the caller keeps the thread busy.
    virtual void refresh() {}
    // Page `number` (from 1) was found blank and is proposed for removal: named for the person.
    virtual void blankPage(int /*number*/) {}
    // Page `number` (from 1) was turned upright by `clockwiseTurns` quarter turns clockwise.
    virtual void turnedPage(int /*number*/, int /*clockwiseTurns*/) {}
};

} // namespace tramidoc
