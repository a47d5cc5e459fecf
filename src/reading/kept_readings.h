#pragma once

#include "reading/proposals.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tramidoc {

// What was read of a file that could not be filed yet.
struct KeptReading {
    QString text;
    ReadingProposals proposals;
    PageWords firstPage;
};

// Readings kept by the content they were read from, so that importing the same file again after
// a refusal (a field missing) does not read its pages again. Private files in the person's cache
// folder, the oldest dropped past a few hundred; a failure to keep one only costs a reading.
class KeptReadings {
public:
    // $XDG_CACHE_HOME/tramidoc/lecturas unless another folder is given.
    explicit KeptReadings(QString folder = {});

    [[nodiscard]] std::optional<KeptReading> find(const QByteArray& content,
                                                  const QString& languages) const;
    void keep(const QByteArray& content, const QString& languages, const KeptReading& reading);
    void forget(const QByteArray& content, const QString& languages);

private:
    [[nodiscard]] QString pathOf(const QByteArray& content, const QString& languages) const;
    void dropOldest();

    QString folder_;
};

} // namespace tramidoc
