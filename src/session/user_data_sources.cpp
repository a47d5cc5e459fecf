/*
 * Writes one ODBC data source, the driver first and then its attributes, with the driver manager
 * switched to the user's list meanwhile and put back afterwards, on failure too.
 */
#include "session/user_data_sources.h"

#include "common/error.h"

#include <odbcinst.h>

namespace tramidoc {

namespace {

void write(const QString& section, const QString& key, const QString& value)
{
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.toUtf8();
    // Zero means failure; keys written before it stay.
    if (SQLWritePrivateProfileString(s.constData(), k.constData(), v.constData(), "odbc.ini") ==
        0) {
        throw Error(QStringLiteral("No se pudo registrar la fuente de datos ODBC ") + section);
    }
}

} // namespace

void registerUserDataSource(const QString& name, const QString& driver,
                            const std::vector<std::pair<QString, QString>>& attributes)
{
    UWORD previous = ODBC_BOTH_DSN;
    SQLGetConfigMode(&previous);
    // The mode is shared by the process and decides which list the writes reach.
    SQLSetConfigMode(ODBC_USER_DSN);
    try {
        write(name, QStringLiteral("Driver"), driver);
        for (const auto& [key, value] : attributes) {
            write(name, key, value);
        }
    } catch (...) {
        SQLSetConfigMode(previous);
        throw;
    }
    SQLSetConfigMode(previous);
}

} // namespace tramidoc
