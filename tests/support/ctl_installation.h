#pragma once

#include "support/ctl_program.h"
#include "support/engine_database.h"
#include "support/test_engine.h"

#include <QDir>
#include <QString>

namespace tramidoc::test {

// The installation a whole-command suite runs on, made by `tramidocctl init`: the embedded
// default, and on a server engine the catalogue there too (its images in "compartidas"). Gives
// the catalogue's alias, "DBSCAN" for the embedded one; empty when a step failed (its output
// warned).
inline QString installCtlCatalogue(EngineDatabases& engine)
{
    if (ctlOk({QStringLiteral("init")}).code != 0) {
        return {};
    }
    if (testEngine() == Engine::Sqlite) {
        return QStringLiteral("DBSCAN");
    }
    const QString alias = engine.freshDataSource();
    const QString images = engine.environment().path(QStringLiteral("compartidas"));
    if (alias.isEmpty() || !QDir().mkpath(images) ||
        ctlOk({QStringLiteral("init"), QStringLiteral("--alias"), alias,
               QStringLiteral("--imagenes"), images})
                .code != 0) {
        return {};
    }
    return alias;
}

} // namespace tramidoc::test
