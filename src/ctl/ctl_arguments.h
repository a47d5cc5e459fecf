#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tramidoc::ctl {

// The arguments of one command: "--name value" options and the positional rest.
class Arguments {
public:
    // `flags` are options without a value; every other "--x" takes the next argument.
    Arguments(const QStringList& arguments, const QStringList& flags = {});

    [[nodiscard]] std::optional<QString> value(const QString& name) const;
    [[nodiscard]] QString value(const QString& name, const QString& fallback) const;
    // The option as an integer; raises Error naming the option when it is not one.
    [[nodiscard]] std::optional<int> integer(const QString& name) const;
    [[nodiscard]] bool flag(const QString& name) const;
    [[nodiscard]] const QStringList& positional() const { return positional_; }
    // Raises Error for an option not in `known`, then for a known one given without its value.
    void allowOnly(const QStringList& known) const;

private:
    void requireValue(const QString& name) const;

    std::optional<QString> withoutValue_; // the last option, when no value followed it
    QStringList names_;
    QStringList values_;
    QStringList flags_;
    QStringList positional_;
};

// A document's id; raises Error when the text is not a positive number.
qint64 imageId(const QString& text);
// A folder's id, 0 being the root; raises Error when the text is not one.
int folderId(const QString& text);

} // namespace tramidoc::ctl
