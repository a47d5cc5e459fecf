#include "data/imp_query.h"

#include "common/clock.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/text_routines.h"

#include <QScopeGuard>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

namespace tramidoc {

namespace {

const QString kStampTable = QStringLiteral("TABLESUPDATE");

// The stamp has a fixed width and runs from year down to milliseconds, so comparing two stamps as
// text compares their times.
QString now17()
{
    return formats::yyyymmddhhnnsszzz(Clock::now());
}

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// The largest key a column of this description holds; SQLite keeps any integer in 64 bits
// whatever the declared type.
qint64 largestKey(const FieldDef& column, bool sqlite)
{
    if (sqlite) {
        return kInt64Max;
    }
    switch (column.SqlType) {
    case SQL_TINYINT: return std::numeric_limits<std::int8_t>::max();
    case SQL_SMALLINT: return std::numeric_limits<std::int16_t>::max();
    case SQL_INTEGER: return std::numeric_limits<std::int32_t>::max();
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        if (column.Size > 0 && column.Size < 19) {
            qint64 largest = 1;
            for (qint64 digit = 0; digit < column.Size - column.Decimals; ++digit) {
                largest *= 10;
            }
            return largest - 1;
        }
        return kInt64Max;
    default: return kInt64Max;
    }
}

} // namespace

// Kind and product are copied here and not read again, so the DBConn has to be connected first:
// before its first Connect it reports BDFireDac, which `connection` refuses. The DBConn must
// outlive the query.
TImpQuery::TImpQuery(DBConn& Db, bool UniDirectional)
    : database_(&Db), tipo_(Db.tipo()), driver_(Db.TipoMotor()), uniDirectional_(UniDirectional)
{
}

sql::EngineConnection& TImpQuery::connection() const
{
    sql::EngineConnection* handle = database_->ADODB();
    if (tipo_ != TDBAccess::BDAdo || handle == nullptr || !handle->isOpen()) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    return *handle;
}

void TImpQuery::setActive(bool active)
{
    if (!active) {
        Close();
        return;
    }
    // Opening an open result is nothing, as for any dataset; a changed text is a new statement.
    if (active_ && statementText() == openedText_ && params_ == openedParams_) {
        return;
    }
    const Prepared statement = prepared();
    openedText_ = statementText();
    openedParams_ = params_;
    result_ = connection().execute(statement.text, statement.values);
    row_ = 0;
    active_ = true;
}

void TImpQuery::openInBlocks(const std::function<void()>& block)
{
    const Prepared statement = prepared();
    openedText_ = statementText();
    openedParams_ = params_;
    result_ = {};
    row_ = 0;
    active_ = true;
    const auto closed = qScopeGuard([this] { Close(); });
    connection().executeInBlocks(statement.text, statement.values, result_, [this, &block] {
        row_ = 0;
        block();
    });
}

void TImpQuery::Close()
{
    params_.clear();
    openedParams_.clear();
    result_ = {};
    openedText_.clear();
    row_ = 0;
    active_ = false;
}

bool TImpQuery::Eof() const
{
    return !active_ || row_ >= result_.rowCount();
}

void TImpQuery::Next()
{
    // The index stops one past the last row, where Eof is true.
    if (!Eof()) {
        ++row_;
    }
}

void TImpQuery::Last()
{
    if (active_ && result_.rowCount() > 0) {
        row_ = result_.rowCount() - 1;
    }
}

int TImpQuery::RecordCount() const
{
    return active_ ? static_cast<int>(result_.rowCount()) : 0;
}

// On DBF, a request for "CODIGO_PAIS" looks for "CODIGO_PAI", the name as the table holds it.
QString TImpQuery::FieldName(const QString& name) const
{
    // dBase keeps ten characters of a column name.
    return driver_ == QLatin1String("DBF") ? name.left(10) : name;
}

int TImpQuery::columnIndex(const QString& name) const
{
    const QString wanted = FieldName(name);
    // When two columns share a name, as in a join, the first one answers.
    for (size_t i = 0; i < result_.columns.size(); ++i) {
        // Engines disagree on the case of unquoted names (PostgreSQL folds to lower case).
        if (result_.columns[i].name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QueryField TImpQuery::fieldAt(int index) const
{
    const sql::Column& column = result_.columns.at(static_cast<size_t>(index));
    FieldDef def{column.name,     fieldTypeOfSql(column.sqlType),
                 column.sqlType,  column.size,
                 column.decimals, !column.nullable};
    if (column.wholeNumber) {
        return {std::move(def),
                Eof() ? std::nullopt : result_.integer(row_, static_cast<size_t>(index))};
    }
    std::optional<QString> value;
    if (!Eof()) {
        value = result_.value(row_, static_cast<size_t>(index));
    }
    return {std::move(def), std::move(value)};
}

qint64 TImpQuery::wholeAt(int index) const
{
    if (!Eof() && index >= 0 && index < FieldCount() &&
        result_.columns[static_cast<size_t>(index)].wholeNumber) {
        return result_.integer(row_, static_cast<size_t>(index)).value_or(0);
    }
    return Fields(index).AsInteger();
}

std::optional<std::string_view> TImpQuery::textAt(int index) const
{
    if (Eof() || index < 0 || index >= FieldCount()) {
        return std::nullopt;
    }
    return result_.text(row_, static_cast<size_t>(index));
}

QueryField TImpQuery::FieldByName(const QString& name) const
{
    const int index = columnIndex(name);
    if (index < 0) {
        throw Error(QStringLiteral("La consulta no tiene el campo '%1'").arg(FieldName(name)));
    }
    return fieldAt(index);
}

QueryField TImpQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount()) {
        throw Error(QStringLiteral("La consulta no tiene el campo número %1").arg(index));
    }
    return fieldAt(index);
}

void TImpQuery::GetFieldNames(QStringList& list) const
{
    list.clear();
    for (const sql::Column& column : result_.columns) {
        list << column.name;
    }
}

std::vector<FieldDef> TImpQuery::FieldDefs() const
{
    std::vector<FieldDef> defs;
    defs.reserve(result_.columns.size());
    for (const sql::Column& column : result_.columns) {
        defs.push_back({column.name, fieldTypeOfSql(column.sqlType), column.sqlType, column.size,
                        column.decimals, !column.nullable});
    }
    return defs;
}

void TImpQuery::ParamByName(const QString& param, const QString& value)
{
    params_.set(param, value);
}

void TImpQuery::ParamByName(const QString& param, qint64 value)
{
    params_.set(param, value);
}

sql::BoundValue TImpQuery::boundForm(const sql::BoundValue& value) const
{
    const auto* given = std::get_if<QString>(&value);
    if (given == nullptr) {
        return value;
    }
    // As StrQuoted writes it, so that either way a text is stored alike.
    QString text = *given;
    text.remove(QChar(u'\0'));
    if (text.isEmpty() && driver_ == QLatin1String("ACCESS")) {
        text = QStringLiteral(" ");
    }
    return text;
}

TImpQuery::Prepared TImpQuery::prepared() const
{
    Prepared out;
    const QString statement = statementText();
    if (params_.isEmpty()) {
        out.text = statement;
        return out;
    }
    const bool binds = connection().bindsParameters();
    const QStringView whole(statement);
    const qsizetype n = statement.size();
    out.text.reserve(n);
    qsizetype i = 0;
    const auto copyTo = [&](qsizetype end) {
        out.text += whole.mid(i, end - i);
        i = end;
    };
    const auto isNameChar = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    };
    // Markers count only outside literals, quoted names and comments: a time literal's
    // colons or PostgreSQL's "::" casts are left as they are.
    while (i < n) {
        const QChar c = statement.at(i);
        const QChar after = i + 1 < n ? statement.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype end = i + 1;
            for (;;) {
                end = statement.indexOf(c, end);
                if (end < 0) {
                    end = n;
                    break;
                }
                ++end;
                if (end < n && statement.at(end) == c) {
                    ++end; // a doubled quote stays inside
                    continue;
                }
                break;
            }
            copyTo(end);
        } else if (c == u'-' && after == u'-') {
            const qsizetype end = statement.indexOf(u'\n', i);
            copyTo(end < 0 ? n : end);
        } else if (c == u'/' && after == u'*') {
            const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
            copyTo(end < 0 ? n : end + 2);
        } else if (c == u':' && after == u':') {
            copyTo(i + 2);
        } else if (c == u':') {
            qsizetype end = i + 1;
            while (end < n && isNameChar(statement.at(end))) {
                ++end;
            }
            const sql::BoundValue* value =
                end > i + 1 ? params_.find(whole.mid(i + 1, end - i - 1)) : nullptr;
            if (value == nullptr) {
                copyTo(end > i + 1 ? end : i + 1);
                continue;
            }
            const sql::BoundValue bound = boundForm(*value);
            if (binds) {
                out.text += QLatin1Char('?');
                out.values.push_back(bound);
            } else if (const auto* number = std::get_if<qint64>(&bound)) {
                out.text += formats::integer(*number);
            } else {
                out.text += StrQuoted(std::get<QString>(bound));
            }
            i = end;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

void TImpQuery::execText(const QString& text)
{
    rowsAffected_ = connection().execute(text).rowsAffected;
}

QString TImpQuery::ExecSQL()
{
    const Prepared statement = prepared();
    rowsAffected_ = connection().execute(statement.text, statement.values).rowsAffected;
    if (validarUpdate_) {
        Seteo_Vigencia(changedTable(statementText()));
    }
    return {};
}

QString TImpQuery::StrQuoted(const QString& s, bool ReplaceQuote, bool btrim) const
{
    Q_UNUSED(ReplaceQuote)
    Q_UNUSED(btrim)
    // A NUL would cut the statement short in the drivers' C strings, and no engine keeps it
    // in a text column.
    QString text = s;
    text.remove(QChar(u'\0'));
    // NULs are removed before this test, so a text made only of them counts as empty too.
    if (text.isEmpty() && driver_ == QLatin1String("ACCESS")) {
        text = QStringLiteral(" ");
    }
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QDate TImpQuery::strYYYYMMDDtodate(const QString& s)
{
    // Only the first eight characters count, so a longer stamp gives its date part. The limit of
    // 128 is needed because isDigit also accepts the digits of other scripts. "20230230" passes
    // this check but is no calendar day, and gives the zero date below.
    bool ok = s.size() >= 8;
    for (qsizetype i = 0; ok && i < 8; ++i) {
        ok = s.at(i).isDigit() && s.at(i).unicode() < 128;
    }
    if (!ok) {
        return zeroDate();
    }
    const QDate date(s.mid(0, 4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    return date.isValid() ? date : zeroDate();
}

qint64 TImpQuery::ProximoCodigo(const QString& Tabla, int ValorID, const QString& nombre_clave,
                                qint64 highest)
{
    Close();
    sql_.clear();
    sql_ << QStringLiteral("SELECT MAX(") + nombre_clave + QStringLiteral(") AS MaxCodigo From ") +
                Tabla;
    setActive(true);
    const qint64 largest = FieldByName(QStringLiteral("MaxCodigo")).AsInteger();

    const QString insert = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") +
                           nombre_clave + QStringLiteral(") Values (");
    if (ValorID != 0) {
        Close();
        sql_.clear();
        sql_ << QStringLiteral("delete from ") + Tabla
             << QStringLiteral("where ") + nombre_clave + QStringLiteral(" = ") +
                    formats::integer(ValorID);
        ExecSQL();
        sql_.clear();
        sql_ << insert << formats::integer(ValorID) + QLatin1Char(')');
        ExecSQL();
        Close();
        sql_.clear();
        return ValorID;
    }
    // A key past what the column holds would be refused (or, kept by SQLite, read back wrapped by
    // a caller's narrower value): no key is reserved beyond it.
    Close();
    sql_.clear();
    sql_ << QStringLiteral("select ") + nombre_clave + QStringLiteral(" from ") + Tabla
         << QStringLiteral("where 1=0");
    setActive(true);
    const bool sqlite =
        database_->dbmsName().contains(QLatin1String("SQLITE"), Qt::CaseInsensitive);
    const qint64 limit = std::min(highest, largestKey(FieldDefs().at(0), sqlite));
    const auto refuse = [&] {
        return Error(QStringLiteral("No quedan códigos libres en %1: la columna %2 admite hasta %3")
                         .arg(Tabla, nombre_clave, formats::integer(limit)));
    };
    if (largest >= limit) {
        Close();
        sql_.clear();
        throw refuse();
    }
    qint64 candidate = largest + 1;
    // A taken key moves to the next number; any other refusal would repeat for ever, so the
    // attempts are bounded and the last refusal is raised.
    std::optional<Error> last;
    for (int attempt = 0; attempt < kMaxReserveAttempts; ++attempt) {
        if (candidate > limit) {
            throw refuse();
        }
        Close();
        sql_.clear();
        sql_ << insert << formats::integer(candidate) + QLatin1Char(')');
        last = tolerating([this] { ExecSQL(); });
        if (!last) {
            return candidate;
        }
        ++candidate;
    }
    throw *last;
}

std::optional<Error> TImpQuery::tolerating(const std::function<void()>& run)
{
    // Inside a transaction a failed statement would spoil it on PostgreSQL (and the commit
    // would quietly roll everything back): a savepoint keeps the failure to itself.
    static int counter = 0;
    const bool guarded = database_->inTransaction();
    const QString savepoint = QStringLiteral("tramidoc_intento_") + formats::integer(++counter);
    if (guarded) {
        execText(QStringLiteral("SAVEPOINT ") + savepoint);
    }
    try {
        run();
    } catch (const Error& e) {
        if (guarded) {
            execText(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            execText(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
        return e;
    }
    if (guarded) {
        execText(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    return std::nullopt;
}

QString TImpQuery::changedTable(const QString& statement)
{
    QString text = statement;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // With single blanks, the words have fixed places: "delete from", a line break and "PAISES"
    // give PAISES as word 2, and "update PAISES set" gives it as word 1. The name is returned in
    // upper case, and ExecSQL stamps it so.
    while (text.contains(QLatin1String("  "))) {
        text.replace(QLatin1String("  "), QLatin1String(" "));
    }
    text = text.trimmed().toUpper();

    const QStringList words = splitOutsideQuotes(text, QLatin1Char(' '));
    const QString first = words.value(0);
    if (first == QLatin1String("UPDATE")) {
        return words.value(1);
    }
    if (first == QLatin1String("DELETE") || first == QLatin1String("INSERT")) {
        return words.value(2);
    }
    return {};
}

void TImpQuery::Seteo_Vigencia(const QString& tabla, const QString& Vigencia)
{
    // An empty name (a statement that changes no table) has nothing to stamp.
    if (!validarUpdate_ || tabla.isEmpty() || tabla.toUpper() == kStampTable) {
        return;
    }
    const QString stamp = Vigencia.isEmpty() ? now17() : Vigencia;
    Close();
    sql_.clear();
    sql_ << QStringLiteral("insert into TABLESUPDATE (tabla) values (:tabla)");
    ParamByName(QStringLiteral("tabla"), tabla);
    tolerating([this] { ExecSQL(); }); // the row is usually there already
    Close();
    sql_.clear();
    sql_ << QStringLiteral("update TABLESUPDATE set vigencia=:vigencia")
         << QStringLiteral("where tabla=:tabla");
    ParamByName(QStringLiteral("vigencia"), stamp);
    ParamByName(QStringLiteral("tabla"), tabla);
    ExecSQL();
}

bool TImpQuery::Datos_Vigentes(const QString& tabla)
{
    if (!validarUpdate_) {
        return true;
    }
    if (tabla.isEmpty()) {
        return false;
    }
    Close();
    sql_.clear();
    sql_ << QStringLiteral("select vigencia from TABLESUPDATE")
         << QStringLiteral("where tabla=:tabla");
    ParamByName(QStringLiteral("tabla"), tabla);
    const bool opened = !tolerating([this] { setActive(true); }); // no stamp table yet
    QString stamp;
    if (opened && !Eof()) {
        stamp = FieldByName(QStringLiteral("vigencia")).AsString();
    } else if (opened) {
        stamp = now17();
        Seteo_Vigencia(tabla, stamp);
    } else {
        for (const QString& statement :
             {QStringLiteral(
                  "create table TABLESUPDATE (tabla varchar(100), vigencia varchar(20))"),
              QStringLiteral("create unique index TABLESUPDATEpx on TABLESUPDATE (tabla)")}) {
            Close();
            sql_.clear();
            sql_ << statement;
            // Another program may have created it meanwhile.
            tolerating([this] { ExecSQL(); });
        }
        stamp = now17();
    }
    if (stamp.compare(lastUpdate_) <= 0) {
        return true;
    }
    lastUpdate_ = stamp;
    return false;
}

} // namespace tramidoc
