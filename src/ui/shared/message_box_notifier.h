#pragma once

#include "common/notifier.h"

class QWidget;

namespace tramidoc::ui {

// The notifier of the desktop program: message and input boxes over the active window.
class MessageBoxNotifier final : public Notifier {
public:
    void error(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void warning(const QString& caption, const QString& text) override;
    Button question(const QString& text, Buttons buttons) override;
    Button question(const QString& caption, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override;
};

} // namespace tramidoc::ui
