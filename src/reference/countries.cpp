/*
 * Answers country lookups from an in-memory copy of DUA00007. Only cargo_combo checks whether the
 * table has changed; the two lookups by name and code answer from the copy as last loaded.
 */
#include "reference/countries.h"

#include "data/statement_runner.h"

#include <exception>

namespace tramidoc {

namespace {

TImpQuery& stamped(TImpQuery& cons)
{
    cons.setValidarUpdate(true);
    return cons;
}

void execIgnoringError(TImpQuery& cons, const QString& statement)
{
    sql::runIgnoringError(cons, {statement});
}

} // namespace

// cons_ is declared before data_, so it is already built, and stamped has set its flag, when the
// snapshot is read through it and keeps its address.
TPaises::TPaises(DBConn& Db)
    : cons_(Db), data_(TImpDataSet::CreateDataSet(QStringLiteral("DUA00007"), stamped(cons_)))
{
    if (!sql::opens(cons_, {QStringLiteral("select codigo from DUA00007R where codigo=0")})) {
        execIgnoringError(
            cons_,
            QStringLiteral("create table DUA00007R (codigo integer, referencia varchar(100))"));
        execIgnoringError(cons_,
                          QStringLiteral("create unique index DUA00007RPX on DUA00007R (codigo)"));
    }
    cons_.Close();
}

QString TPaises::doy_nombre(int codigo) const
{
    return TImpDataSet::doy_nombre(codigo, data_);
}

int TPaises::doy_codigo(const QString& n) const
{
    return TImpDataSet::doy_codigo(n, data_);
}

std::vector<CodedName> TPaises::cargo_combo()
{
    return TImpDataSet::cargo_combo_nombre(data_);
}

} // namespace tramidoc
