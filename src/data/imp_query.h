#pragma once

#include "common/error.h"
#include "data/bindings.h"
#include "data/db_conn.h"
#include "data/engine_connection.h"
#include "data/query_field.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace tramidoc {

// Runs SQL on a DBConn: the statement lines, their bound parameters, the rows of an open result,
// quoting for the database product, key reservation and the validity stamps of cached tables.
class TImpQuery {
public:
    explicit TImpQuery(DBConn& Db, bool UniDirectional = true);

    // The statement, one clause per line.
    QStringList& SQL() { return sql_; }
    [[nodiscard]] const QStringList& SQL() const { return sql_; }

    // true: opens the result with the parameters bound (nothing when it is open on the same
    // text and values); false: closes it and empties the parameters. Engine errors raise Error.
    void setActive(bool active);
    [[nodiscard]] bool Active() const { return active_; }
    // Opens the result a block of rows at a time, calling `block` with the query on the first
    // row of each (and once with no row when there is none); closed when it returns.
    void openInBlocks(const std::function<void()>& block);
    void Open() { setActive(true); }
    void Close();
    void Disconnect() { Close(); }

    [[nodiscard]] bool Eof() const;
    void Next();
    void Last();
    [[nodiscard]] int RecordCount() const;

    // Whether the result has a column of that name (case ignored).
    [[nodiscard]] bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    // The column of the current row with that name (without regard to case); raises Error
    // when the result has no such column or no current row.
    [[nodiscard]] QueryField FieldByName(const QString& name) const;
    [[nodiscard]] QString FieldName(const QString& name) const;
    [[nodiscard]] QueryField Fields(int index) const;
    // Fields(index).AsInteger() without building the field, for results read row by row.
    [[nodiscard]] qint64 wholeAt(int index) const;
    // The UTF-8 text of a column of the current row, without a copy, valid until the query
    // moves on; nullopt for NULL, no row, or a whole-number column.
    [[nodiscard]] std::optional<std::string_view> textAt(int index) const;
    [[nodiscard]] int FieldCount() const { return static_cast<int>(result_.columns.size()); }
    void GetFieldNames(QStringList& list) const;
    [[nodiscard]] std::vector<FieldDef> FieldDefs() const;

    // Gives the marker ":name" (`param`, with or without its colon, in any case) a value: where
    // it stands outside quotes and comments, the statement takes the value as a bound
    // parameter, so that no text changes the statement. As in a quoted text, a text loses its
    // NUL characters (no engine keeps them) and an empty text is one blank on Access. A driver
    // without parameters gets the value's literal instead. Kept until Close.
    void ParamByName(const QString& param, const QString& value);
    void ParamByName(const QString& param, qint64 value);
    // Gives every marker of `values` its value at once, in place of those given before.
    void setParameters(const sql::Bindings& values) { params_ = values; }
    [[nodiscard]] const sql::Bindings& Parameters() const { return params_; }

    // Runs the statement as a command, its parameters bound; with ValidarUpdate on, stamps the
    // table it changed.
    QString ExecSQL();
    // Rows the last ExecSQL changed, when the driver tells; -1 otherwise.
    [[nodiscard]] qint64 RowsAffected() const { return rowsAffected_; }

    [[nodiscard]] const QString& Driver() const { return driver_; }
    [[nodiscard]] TDBAccess Tipo() const { return tipo_; }
    [[nodiscard]] DBConn& Database() const { return *database_; }

    // The text as an SQL literal: enclosed in apostrophes, inner apostrophes doubled; an empty
    // text is one blank on Access. ReplaceQuote and btrim change nothing.
    [[nodiscard]] QString StrQuoted(const QString& s, bool ReplaceQuote = true,
                                    bool btrim = false) const;
    // "yyyyMMdd" as a date; the zero date (30/12/1899) when the text is not one.
    [[nodiscard]] static QDate strYYYYMMDDtodate(const QString& s);
    static QDate zeroDate() { return {1899, 12, 30}; }

    // Reserves a key of `Tabla` by inserting a row that holds only it (ValorID when not 0,
    // else the largest key plus one, moving up while another row has taken it). A key past
    // `highest` or past what the column holds is refused with Error, never wrapped.
    qint64 ProximoCodigo(const QString& Tabla, int ValorID, const QString& nombre_clave,
                         qint64 highest = std::numeric_limits<qint64>::max());
    // How many failed inserts ProximoCodigo tolerates before raising the last error.
    static constexpr int kMaxReserveAttempts = 100;

    void setValidarUpdate(bool on) { validarUpdate_ = on; }
    [[nodiscard]] bool ValidarUpdate() const { return validarUpdate_; }
    [[nodiscard]] const QString& LastUpdate() const { return lastUpdate_; }
    // Whether the caller's copy of `tabla` is still current.
    bool Datos_Vigentes(const QString& tabla);
    void Seteo_Vigencia(const QString& tabla, const QString& Vigencia = {});

    // Runs `run` (statements of this object whose failure is an expected answer) and gives the
    // failure it tolerated, none when it ran through; inside a transaction a savepoint keeps
    // the failure from spoiling it.
    std::optional<Error> tolerating(const std::function<void()>& run);

    // The table an INSERT, UPDATE or DELETE statement changes; empty for other statements.
    static QString changedTable(const QString& statement);

private:
    // The statement as the engine runs it: its markers made placeholders, with their values.
    struct Prepared {
        QString text;
        sql::BoundValues values;
    };

    [[nodiscard]] QString statementText() const { return sql_.join(QLatin1Char('\n')); }
    [[nodiscard]] Prepared prepared() const;
    [[nodiscard]] sql::BoundValue boundForm(const sql::BoundValue& value) const;
    [[nodiscard]] int columnIndex(const QString& name) const;
    [[nodiscard]] QueryField fieldAt(int index) const;
    void execText(const QString& text);
    [[nodiscard]] sql::EngineConnection& connection() const;

    DBConn* database_;
    TDBAccess tipo_;
    QString driver_;
    [[maybe_unused]] bool uniDirectional_; // kept as given; reading is forward-only anyway
    QStringList sql_;
    sql::Bindings params_;
    sql::Result result_;
    QString openedText_;
    sql::Bindings openedParams_;
    size_t row_ = 0;
    bool active_ = false;
    bool validarUpdate_ = false;
    QString lastUpdate_;
    qint64 rowsAffected_ = -1;
};

} // namespace tramidoc
