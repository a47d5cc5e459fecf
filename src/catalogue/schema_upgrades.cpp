#include "catalogue/schema_upgrades.h"

#include "catalogue/document_texts.h"
#include "catalogue/learnt_issuers.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <QStringList>

#include <exception>

namespace tramidoc {

namespace {

// Country with at least three digits, then the date and number texts: the exchange name.
QString exchangeName(qint64 pais, const QString& fecha, const QString& numero)
{
    return QStringLiteral("%1").arg(pais, 3, 10, QLatin1Char('0')) + fecha + numero;
}

void step1(TImpQuery& cons)
{
    sql::run(cons, {QStringLiteral("Alter Table SCAN0002 Add NomImgDNA VarChar(200)")});
    sql::run(cons, {QStringLiteral("Create Index SCAN0002_07 On SCAN0002(NomImgDNA)")});
    std::vector<std::pair<qint64, QString>> names;
    sql::eachRow(cons, {QStringLiteral("Select ID, Pais, Fecha, Numero From SCAN0002")},
                 [&](const TImpQuery& row) {
                     names.emplace_back(
                         row.FieldByName(QStringLiteral("ID")).AsInteger(),
                         exchangeName(row.FieldByName(QStringLiteral("Pais")).AsInteger(),
                                      row.FieldByName(QStringLiteral("Fecha")).AsString(),
                                      row.FieldByName(QStringLiteral("Numero")).AsString()));
                 });
    for (const auto& [id, name] : names) {
        sql::Bindings values;
        values.set(QStringLiteral("nombre"), name);
        sql::run(cons,
                 {QStringLiteral("Update SCAN0002 Set NomImgDNA=:nombre Where ID=") +
                  formats::integer(id)},
                 values);
    }
}

// The intake folder's record of the files it took, a table of its own so that a workstation that
// does not know it keeps working on the catalogue.
void step8(TImpQuery& cons)
{
    for (const QString& statement : intakeDigestStatements()) {
        sql::run(cons, {statement});
    }
}

QString dropIndexStatement(const QString& motor)
{
    if (motor == QLatin1String("SQLSERVER")) {
        return QStringLiteral("drop index SCAN0005.SCAN0005_00");
    }
    // MariaDB and Access name the table after the index; without it the old index would stay.
    if (motor == QLatin1String("MYSQL") || motor == QLatin1String("ACCESS")) {
        return QStringLiteral("drop index SCAN0005_00 on SCAN0005");
    }
    // The remaining engines, such as PostgreSQL and SQLite, find an index by its own name and take
    // no table here.
    return QStringLiteral("drop index SCAN0005_00");
}

// The documents' texts, in a table of their own with the engine's full-text index.
void step7(TImpQuery& cons)
{
    createTextTable(cons);
}

void runStep(TImpQuery& cons, int step)
{
    switch (step) {
    case 1: step1(cons); break;
    case 2:
        sql::run(cons, {QStringLiteral("Alter Table SCAN0001 Add RUC VarChar(12);")});
        sql::run(cons, {QStringLiteral("Alter Table SCAN0001 Add Casilla VarChar(4);")});
        break;
    case 3: sql::run(cons, {QStringLiteral("Update SCAN0002 Set Tipo=1 Where Tipo=2;")}); break;
    case 4:
        sql::run(cons, {QStringLiteral("Alter Table SCAN0002 Add Importe Float;")});
        sql::run(cons, {QStringLiteral("Update SCAN0002 Set Importe=0;")});
        break;
    case 5:
        sql::run(cons, {QStringLiteral("Alter Table SCAN0001 Add tipo_doc integer;")});
        sql::run(cons, {QStringLiteral("Update SCAN0001 Set tipo_doc=4;")});
        break;
    case 6:
        sql::runIgnoringError(cons,
                              {QStringLiteral("Alter Table SCAN0005 Add carpeta varchar(10)")});
        sql::runIgnoringError(cons, {dropIndexStatement(cons.Driver())});
        sql::runIgnoringError(
            cons,
            {QStringLiteral("create index SCAN0005_00 on SCAN0005 (id_imagen,dua,ano,carpeta)")});
        break;
    case 7: step7(cons); break;
    case 8: step8(cons); break;
    case 9:
        sql::runIgnoringError(cons,
                              {QStringLiteral("Alter Table SCAN0002 Add por_revisar integer")});
        break;
    case 10:
        // A catalogue created by this version has the table already.
        if (!sql::opens(cons, {QStringLiteral("select id from SCAN0010 where id=0")})) {
            for (const QString& statement : LearntIssuers::tableStatements()) {
                sql::run(cons, {statement});
            }
        }
        break;
    case 11:
        sql::runIgnoringError(cons,
                              {QStringLiteral("Alter Table SCAN0002 Add digesto varchar(64)")});
        sql::runIgnoringError(cons,
                              {QStringLiteral("Alter Table SCAN0009 Add en_documento integer")});
        break;
    default: break;
    }
}

} // namespace

const QStringList& intakeDigestStatements()
{
    static const QStringList statements{
        QStringLiteral("create table SCAN0009 (digesto varchar(64) not null, id_imagen integer, "
                       "archivo varchar(240), fecha varchar(14), en_documento integer)"),
        QStringLiteral("create unique index SCAN0009PX on SCAN0009 (digesto)"),
    };
    return statements;
}

void probeImageColumns(TImpQuery& cons)
{
    // Naming the column is the whole test: the select fails when it does not exist, whether or not
    // a row has id 0.
    if (!sql::opens(cons, {QStringLiteral("select declarante from SCAN0002"),
                           QStringLiteral("where id=0")})) {
        sql::runIgnoringError(cons,
                              {QStringLiteral("alter table SCAN0002 add declarante integer")});
    }
    // This column also marks the whole conversion below as done, so md5 and the copied numbers are
    // handled only in the run that adds it.
    if (sql::opens(cons, {QStringLiteral("select numero_IMG from SCAN0002"),
                          QStringLiteral("where id=0")})) {
        return;
    }
    // Only a column this run really added takes the old numbers: a probe can fail for other
    // reasons (a lost connection), and copying then would overwrite numbers given since.
    try {
        // Twenty characters hold any 64-bit number with its sign, which is all that is copied
        // here; widenImageNumber later makes room for longer ones.
        sql::run(cons, {QStringLiteral("alter table SCAN0002 add numero_IMG varchar(20)")});
    } catch (const std::exception&) {
        cons.Close();
        return;
    }
    sql::runIgnoringError(cons, {QStringLiteral("alter table SCAN0002 add md5 varchar(50)")});

    // The old customs number becomes the image number where there is one; 0 or NULL meant "not
    // numbered", so those rows get the empty number that keeps them pending.
    QStringList updates;
    sql::eachRow(cons, {QStringLiteral("select id,dna from SCAN0002")}, [&](const TImpQuery& row) {
        const qint64 dna = row.FieldByName(QStringLiteral("dna")).AsInteger();
        // A dna of 4567 becomes the text 4567, and 0 becomes the empty text.
        const QString number = dna != 0 ? formats::integer(dna) : QString();
        updates.append(QStringLiteral("update SCAN0002\nset numero_img=") + row.StrQuoted(number) +
                       QStringLiteral("\nwhere id=") +
                       formats::integer(row.FieldByName(QStringLiteral("id")).AsInteger()));
    });
    for (const QString& update : updates) {
        // The line breaks put in above split each update into the separate lines that sql::run
        // takes; the number is made of digits, so it cannot add a break of its own.
        sql::run(cons, update.split(QLatin1Char('\n')));
    }
}

// Each index is tried by itself, so a failure on SCAN0002, because the index exists or ids repeat,
// does not keep SCAN0003 from getting its key.
void ensureUniqueKeys(TImpQuery& cons)
{
    sql::runIgnoringError(cons,
                          {QStringLiteral("create unique index SCAN0002PX on SCAN0002 (id)")});
    sql::runIgnoringError(cons,
                          {QStringLiteral("create unique index SCAN0003PX on SCAN0003 (id)")});
}

void widenImageNumber(TImpQuery& cons)
{
    const QString width =
        QStringLiteral("varchar(") + formats::integer(kImageNumberWidth) + QLatin1Char(')');
    QString statement;
    // Each engine has its own wording for changing a column's type, so the full statement is
    // prepared before the size is known.
    if (cons.Driver() == QLatin1String("POSTGRESQL")) {
        statement = QStringLiteral("alter table SCAN0002 alter column numero_img type ") + width;
    } else if (cons.Driver() == QLatin1String("MYSQL")) {
        statement = QStringLiteral("alter table SCAN0002 modify numero_img ") + width;
    } else if (cons.Driver() == QLatin1String("SQLSERVER")) {
        statement = QStringLiteral("alter table SCAN0002 alter column numero_img ") + width;
    } else {
        return; // SQLite keeps any length; a file catalogue is not changed here
    }
    qint64 size = 0;
    try {
        // Only the column's declared size is wanted, so it is taken from the field definitions and
        // the row callback does nothing.
        sql::eachRow(
            cons, {QStringLiteral("select numero_img from SCAN0002"), QStringLiteral("where id=0")},
            [&size](const std::vector<FieldDef>& fields) {
                size = fields.empty() ? 0 : fields.front().Size;
            },
            [](const TImpQuery&) {});
    } catch (const std::exception&) {
        return;
    }
    // Rewriting a table at every start would be costly: only a narrower column is changed.
    if (size > 0 && size < kImageNumberWidth) {
        sql::runIgnoringError(cons, {statement});
    }
}

void actualizar_base(TImpQuery& cons, const std::function<void(const QString&)>& progreso)
{
    const std::optional<QueryField> stored =
        sql::oneValue(cons, {QStringLiteral("Select Ult_Act From SCAN0001")});
    // Without a stored value the level counts as 0 and every step runs; with a stored 4, steps 5
    // and 6 run.
    const int level = stored ? static_cast<int>(stored->AsInteger()) : 0;

    for (int step = level + 1; step <= kCatalogueLevel; ++step) {
        if (progreso) {
            progreso(QStringLiteral("Ejectuando actualización ") + formats::integer(step) +
                     QStringLiteral(" ..."));
        }
        runStep(cons, step);
        // Recorded after each step and not once at the end: if step 5 throws, the level stays at 4
        // and the next run begins with step 5 again.
        sql::run(cons, {QStringLiteral("Update SCAN0001 Set Ult_Act=") + formats::integer(step)});
        if (progreso) {
            progreso(QStringLiteral("Actualizado correctamente ") + formats::integer(step) +
                     QStringLiteral(" ..."));
        }
    }
    // Runs whatever the level, since a catalogue already at the last one can still have a narrow
    // column.
    widenImageNumber(cons);
}

} // namespace tramidoc
