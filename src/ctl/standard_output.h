#pragma once

#include <QStringEncoder>
#include <QStringView>

#include <string>
#include <string_view>

namespace tramidoc::ctl {

// Standard output for long listings: UTF-8 gathered in one buffer and written in large pieces,
// without a string made per value.
class StandardOutput {
public:
    StandardOutput();
    ~StandardOutput();
    Q_DISABLE_COPY_MOVE(StandardOutput)

    void text(std::string_view utf8) { buffer_.append(utf8); }
    void text(QStringView text);
    void character(char c) { buffer_.push_back(c); }
    void spaces(size_t count) { buffer_.append(count, ' '); }
    void number(qint64 value);
    // Ends a line, writing what is gathered once there is enough of it.
    void endLine();

private:
    void flush();

    QStringEncoder utf8_{QStringEncoder::Utf8};
    std::string buffer_;
};

} // namespace tramidoc::ctl
