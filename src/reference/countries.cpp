#include "reference/countries.h"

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
    cons.Close();
    cons.SQL() = QStringList{statement};
    try {
        cons.ExecSQL();
    } catch (const std::exception&) {
        cons.Close(); // a read-only reference database keeps going without it
    }
}

} // namespace

TPaises::TPaises(DBConn& Db)
    : cons_(Db), data_(TImpDataSet::CreateDataSet(QStringLiteral("DUA00007"), stamped(cons_)))
{
    cons_.Close();
    cons_.SQL() = QStringList{QStringLiteral("select codigo from DUA00007R where codigo=0")};
    try {
        cons_.Open();
    } catch (const std::exception&) {
        execIgnoringError(cons_,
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
