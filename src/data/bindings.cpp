/*
 * Keeps marker values as one ordered list searched without regard to case: setting a known name
 * replaces its value in place, while adding always appends.
 */
#include "data/bindings.h"

#include "common/formats.h"

namespace tramidoc::sql {

void Bindings::set(const QString& name, BoundValue value)
{
    const QString bare = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (auto& [known, held] : values_) {
        if (known.compare(bare, Qt::CaseInsensitive) == 0) {
            held = std::move(value);
            return;
        }
    }
    values_.append({bare, std::move(value)});
}

QString Bindings::add(BoundValue value)
{
    // A name no caller writes by hand: the markers a caller names stay its own.
    const QString name = QStringLiteral("_b") + formats::integer(values_.size() + 1);
    // With two entries held, the new one is stored as "_b3" and the caller writes ":_b3".
    values_.append({name, std::move(value)});
    return QLatin1Char(':') + name;
}

const BoundValue* Bindings::find(QStringView name) const
{
    for (const auto& [known, held] : values_) {
        if (QStringView(known).compare(name, Qt::CaseInsensitive) == 0) {
            // The pointer looks into the list, so a later change to the bindings may invalidate
            // it.
            return &held;
        }
    }
    return nullptr;
}

} // namespace tramidoc::sql
