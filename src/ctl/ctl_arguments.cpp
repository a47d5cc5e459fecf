/*
 * Sorts a command's arguments into valued options, flags and positional texts, and turns texts
 * into checked numbers and ids. The constructor raises nothing about a last option left without
 * its value; it only notes it, and allowOnly or a later read of that option raises the Error.
 * Former spellings are replaced while sorting, so callers ask by the current names alone.
 */
#include "ctl/ctl_arguments.h"

#include "common/error.h"

#include <QHash>

namespace tramidoc::ctl {

namespace {

// The spellings some options had before every option took the domain's words; still read, so
// that scripts written for them keep working, and shown nowhere.
QString currentName(const QString& name)
{
    static const QHash<QString, QString> kFormer{
        {QStringLiteral("all"), QStringLiteral("todas")},
        {QStringLiteral("dir"), QStringLiteral("directorio")},
        {QStringLiteral("folder"), QStringLiteral("carpeta")},
        {QStringLiteral("scanner"), QStringLiteral("escaner")},
    };
    return kFormer.value(name, name);
}

} // namespace

// names_ and values_ grow together, the value at an index belonging to the name at the same index.
// With --dir=X the pair is directorio and X.
Arguments::Arguments(const QStringList& arguments, const QStringList& flags)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A bare "--" is positional, and so is anything with a single dash, such as -5.
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            positional_.append(argument);
            continue;
        }
        QString name = argument.mid(2);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            names_.append(currentName(name.left(equals)));
            values_.append(name.mid(equals + 1));
            continue;
        }
        name = currentName(name);
        // Flags are compared after renaming, so a command must declare them by their current
        // names: --all is found as todas.
        if (flags.contains(name)) {
            flags_.append(name);
            continue;
        }
        // Told once the option is known to be one of the command's: a misspelt flag at the
        // end is an unknown option, not one without its value.
        if (i + 1 >= arguments.size()) {
            withoutValue_ = name;
            continue;
        }
        names_.append(name);
        // The next argument is taken whatever it looks like, even when it starts with dashes, and
        // the increment keeps it from being sorted again.
        values_.append(arguments.at(++i));
    }
}

void Arguments::requireValue(const QString& name) const
{
    if (withoutValue_ && *withoutValue_ == name) {
        throw Error(QStringLiteral("Falta el valor de --") + name);
    }
}

std::optional<QString> Arguments::value(const QString& name) const
{
    requireValue(name);
    // The last one given wins: --tipo 1 --tipo 2 reads as 2.
    const qsizetype index = names_.lastIndexOf(name);
    return index < 0 ? std::nullopt : std::optional<QString>(values_.at(index));
}

QString Arguments::value(const QString& name, const QString& fallback) const
{
    // The fallback serves an absent option only. One given as --numero= yields its empty text, and
    // one left without a value raises Error.
    return value(name).value_or(fallback);
}

std::optional<int> Arguments::integer(const QString& name) const
{
    const auto text = value(name);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = text->toInt(&ok);
    if (!ok) {
        throw Error(QStringLiteral("--%1 espera un número: %2").arg(name, *text));
    }
    return number;
}

bool Arguments::flag(const QString& name) const
{
    return flags_.contains(name);
}

void Arguments::allowOnly(const QStringList& known) const
{
    QStringList given = names_ + flags_;
    if (withoutValue_) {
        given.append(*withoutValue_);
    }
    // Unknown names are refused before the missing value is looked at, and former spellings are
    // already replaced, so the message carries the current name.
    for (const QString& name : given) {
        if (!known.contains(name)) {
            throw Error(QStringLiteral("Opción desconocida: --") + name);
        }
    }
    if (withoutValue_) {
        requireValue(*withoutValue_);
    }
}

// Ids of images are 64-bit and start at 1; 0, negative numbers and text with trailing letters are
// refused.
qint64 imageId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0) {
        throw Error(QStringLiteral("Identificador de imagen no válido: ") + text);
    }
    return id;
}

int folderId(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id < 0) {
        throw Error(QStringLiteral("Identificador de carpeta no válido: ") + text);
    }
    return id;
}

} // namespace tramidoc::ctl
