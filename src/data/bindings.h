#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>
#include <variant>
#include <vector>

namespace tramidoc::sql {

// A value a statement takes through a bound parameter, never written into its text.
using BoundValue = std::variant<qint64, QString>;
// The values of a statement's "?" placeholders, in the order they stand.
using BoundValues = std::vector<BoundValue>;

// The values of a statement's ":name" markers: each marker outside quotes becomes a bound
// parameter holding its value.
class Bindings {
public:
    Bindings() = default;

    // The value of the marker `name` (with or without its colon); a name given twice keeps
    // the last value.
    void set(const QString& name, BoundValue value);
    // Takes the value under a name of its own and gives the marker to write in the statement.
    [[nodiscard]] QString add(BoundValue value);

    // The value of a marker's name (without its colon, whatever its case); null when none.
    [[nodiscard]] const BoundValue* find(QStringView name) const;
    [[nodiscard]] bool isEmpty() const { return values_.isEmpty(); }
    // Each name (without its colon) with its value, in the order given.
    [[nodiscard]] const QList<std::pair<QString, BoundValue>>& entries() const { return values_; }
    void clear() { values_.clear(); }

    bool operator==(const Bindings& other) const = default;

private:
    QList<std::pair<QString, BoundValue>> values_;
};

} // namespace tramidoc::sql
