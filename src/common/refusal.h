#pragma once

#include <QString>

#include <tl/expected.hpp>

namespace tramidoc {

// An expected "no" to what was asked (an input that a check does not accept), with its reason
// for the person. A failure (I/O, an engine, corrupt data) is no refusal: it raises Error.
struct Refusal {
    QString text;
};

// A value, or the refusal that took its place: `Refusable<>` for a check that gives nothing.
template <typename T = void> using Refusable = tl::expected<T, Refusal>;

// What a refusing operation returns: `return refuse(QStringLiteral("..."));`.
inline tl::unexpected<Refusal> refuse(QString text)
{
    return tl::unexpected<Refusal>(Refusal{std::move(text)});
}

// Work that its caller asked to stop (the person's "Cancelar", a closed window) gives no value;
// that is neither a refusal nor a failure, and nothing is told.
struct Stopped {};

template <typename T = void> using Stoppable = tl::expected<T, Stopped>;

inline tl::unexpected<Stopped> stop()
{
    return tl::unexpected<Stopped>(Stopped{});
}

} // namespace tramidoc
