#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

namespace tramidoc {

// The exception every layer raises for a failure the person must see; the desktop program shows
// its text in the standard error box, the command line prints it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message)
    {
    }
    // With what the engine or the system said, which the person is not shown: for the log.
    Error(const QString& message, QString detail) : Error(message) { detail_ = std::move(detail); }
    [[nodiscard]] const QString& message() const noexcept { return text_; }
    [[nodiscard]] const QString& detail() const noexcept { return detail_; }

private:
    QString text_;
    QString detail_;
};

} // namespace tramidoc
