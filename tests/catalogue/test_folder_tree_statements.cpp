// The folder tree costs the same statements whatever the number of folders: counted in the
// driver manager's own trace of the calls it receives, on SQLite's ODBC driver.
#include "catalogue/folders.h"
#include "catalogue/new_catalogue.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace tramidoc;

class TestFolderTreeStatements : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> env_;
    std::unique_ptr<test::OdbcDataSources> sources_;
    QString trace_;
    int databases_ = 0;

    // Statements the driver manager has been given so far.
    int statementsTraced() const
    {
        QFile file(trace_);
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        static const QRegularExpression entry(
            QStringLiteral(R"(\[(SQLExecDirect|SQLPrepare)W?\.c\]\[\d+\]\s*\n\s*Entry:)"));
        return static_cast<int>(QString::fromLatin1(file.readAll()).count(entry));
    }

    // Statements the tree of a catalogue with `folders` user folders takes.
    int treeStatements(int folders)
    {
        const QString name = QStringLiteral("ARBOL%1").arg(++databases_);
        sources_->addSqliteThroughOdbc(name, env_->path(name + QStringLiteral(".db")));
        DBConn db;
        TDBParameters parameters;
        parameters.Alias = name;
        if (!db.Connect(parameters)) {
            return -1;
        }
        createCatalogue(db, env_->path(QStringLiteral("imagenes")));
        // One statement for all the folders: every traced call costs time.
        TImpQuery q(db);
        q.SQL() = QStringList{
            QStringLiteral(
                "with recursive c(x) as (select 0 union all select x+1 from c where x<%1) "
                "insert into SCAN0003 (id,padre,nombre,sistema,icono,orden) "
                "select 100+x, case when x<50 then 0 else 100+x%50 end, 'C'||x, 0, 0, x from c")
                .arg(folders - 1)};
        q.ExecSQL();

        TCarpetasScann carpetas(db);
        const int before = statementsTraced();
        const auto rows = carpetas.arbol();
        const int used = statementsTraced() - before;
        return rows.size() == static_cast<size_t>(folders + 5) ? used : -2;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        sources_ = std::make_unique<test::OdbcDataSources>(*env_);
        // Tracing is read when the first environment handle is made, which is still to come.
        trace_ = env_->path(QStringLiteral("odbc-trace.log"));
        const QString drivers = sources_->systemFolder() + QStringLiteral("/odbcinst.ini");
        QFile file(drivers);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray existing = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[ODBC]\nTrace=Yes\nTraceFile=" + QFile::encodeName(trace_) + "\n\n" + existing);
    }

    void constantWhateverTheSize()
    {
        const int small = treeStatements(50);
        const int large = treeStatements(5000);
        QVERIFY2(small > 0, "the trace shows no statement");
        QCOMPARE(large, small);
        QCOMPARE(small, 1);
    }
};

QTEST_GUILESS_MAIN(TestFolderTreeStatements)
#include "test_folder_tree_statements.moc"
