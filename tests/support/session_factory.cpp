/*
 * Fills whichever of two open databases still lacks its tables, then builds the program's session
 * on both and brings it up to date.
 */
#include "support/session_factory.h"

#include "catalogue/new_catalogue.h"
#include "reference/reference_database.h"

#include <QDir>

namespace tramidoc::test {

std::unique_ptr<ProgramSession> sessionOn(std::unique_ptr<DBConn> catalogue,
                                          std::unique_ptr<DBConn> customs,
                                          const QString& imageFolder)
{
    if (!catalogueExists(*catalogue)) {
        QDir().mkpath(imageFolder);
        createCatalogue(*catalogue, imageFolder);
    }
    if (!referenceDatabaseExists(*customs)) {
        createReferenceDatabase(*customs);
    }
    // The connections move into the session here, so both checks and creations have to come before
    // it.
    auto session = ProgramSession::onConnections(std::move(catalogue), std::move(customs));
    session->bringUpToDate({});
    return session;
}

} // namespace tramidoc::test
