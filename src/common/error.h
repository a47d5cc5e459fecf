#pragma once

#include <QString>

#include <stdexcept>

namespace tramidoc {

// The exception every layer raises for a failure the person must see; the desktop program shows
// its text in the standard error box, the command line prints it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message)
    {
    }
    [[nodiscard]] const QString& message() const noexcept { return text_; }

private:
    QString text_;
};

} // namespace tramidoc
