// Several command lines importing into one catalogue at once, as scripts beside the desktop
// program and the intake folder do: on the embedded default and on a shared server's catalogue.
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "imagestore/image_store.h"
#include "support/commit_cutting_relay.h"
#include "support/ctl_installation.h"
#include "support/engine_database.h"
#include "support/statements.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

using namespace tramidoc;
using tramidoc::test::ctlOk;

namespace {

constexpr int kProcesses = 10;
constexpr int kRounds = 20;
constexpr int kDotsPerMeter200Dpi = 7874;

// A black-and-white page at 200 dpi, written as BMP.
QString writePage(const QString& path)
{
    QImage page(400, 300, QImage::Format_Mono);
    page.fill(1);
    page.setDotsPerMeterX(kDotsPerMeter200Dpi);
    page.setDotsPerMeterY(kDotsPerMeter200Dpi);
    if (!page.save(path, "BMP")) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

} // namespace

class TestCtlConcurrentImports : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    QStringList switches_; // the catalogue's data source, for every command
    QString alias_;
    std::unique_ptr<DBConn> db_;
    QString images_;
    QString page_;

    // Ids of SCAN0002 by number.
    QMultiMap<QString, qint64> storedNumbers() const
    {
        QMultiMap<QString, qint64> stored;
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select numero, id from SCAN0002");
        q.Open();
        while (!q.Eof()) {
            stored.insert(q.Fields(0).AsString(), q.Fields(1).AsInteger());
            q.Next();
        }
        q.Close();
        return stored;
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        engine_->environment().setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // The embedded default: the catalogue and the customs reference as SQLite files; on a
        // server engine the catalogue there, the reference data still the embedded one.
        const QString alias = test::installCtlCatalogue(*engine_);
        QVERIFY(!alias.isEmpty());
        alias_ = alias;
        if (alias != QLatin1String("DBSCAN")) {
            switches_ << QStringLiteral("/ALIAS=") + alias;
        }
        db_ = test::EngineDatabases::connectTo(alias);
        QVERIFY(db_);
        QCOMPARE(db_->TipoMotor(), test::EngineDatabases::product());
        images_ = test::scalar(*db_, QStringLiteral("select directorio from SCAN0001"));
        QVERIFY(QFileInfo(images_).isDir());
        page_ = writePage(engine_->environment().path(QStringLiteral("pagina.bmp")));
    }

    void cleanupTestCase()
    {
        db_.reset();
        engine_.reset();
    }

    // Ten imports started together, round after round: each one succeeds, each document is
    // stored once with the number it was given, and the images folder holds exactly the image
    // of every stored document.
    void tenImportsAtOnce()
    {
        QSet<qint64> printed;
        for (int round = 1; round <= kRounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> imports;
            for (int i = 0; i < kProcesses; ++i) {
                auto process = std::make_unique<QProcess>();
                process->start(QStringLiteral(TRAMIDOCCTL_EXE),
                               QStringList{QStringLiteral("import"), page_,
                                           QStringLiteral("--tipo"), QStringLiteral("1"),
                                           QStringLiteral("--numero"),
                                           QStringLiteral("R%1-%2").arg(round).arg(i),
                                           QStringLiteral("--fecha"), QStringLiteral("15/03/2024"),
                                           QStringLiteral("--pais"), QStringLiteral("858")} +
                                   switches_);
                imports.push_back(std::move(process));
            }
            for (int i = 0; i < kProcesses; ++i) {
                QProcess& process = *imports.at(static_cast<size_t>(i));
                // Only a hang guard: the imports wait their turn in seconds.
                const bool finished = process.waitForFinished(180000);
                if (!finished) {
                    process.kill();
                    process.waitForFinished();
                }
                const QString err = QString::fromUtf8(process.readAllStandardError());
                QVERIFY2(finished && process.exitStatus() == QProcess::NormalExit &&
                             process.exitCode() == 0,
                         qPrintable(
                             QStringLiteral("round %1, import %2: %3").arg(round).arg(i).arg(err)));
                bool ok = false;
                const qint64 id =
                    QString::fromUtf8(process.readAllStandardOutput()).trimmed().toLongLong(&ok);
                QVERIFY(ok && id > 0);
                QVERIFY2(!printed.contains(id), qPrintable(QString::number(id)));
                printed.insert(id);
            }

            const QMultiMap<QString, qint64> stored = storedNumbers();
            QCOMPARE(stored.size(), round * kProcesses);
            QSet<QString> expectedFiles;
            for (int r = 1; r <= round; ++r) {
                for (int i = 0; i < kProcesses; ++i) {
                    const QString numero = QStringLiteral("R%1-%2").arg(r).arg(i);
                    QCOMPARE(stored.count(numero), 1);
                    QVERIFY(printed.contains(stored.value(numero)));
                    expectedFiles.insert(nombre_archivo_imagen(stored.value(numero)));
                }
            }
            const QStringList files = QDir(images_).entryList(QDir::Files);
            QCOMPARE(QSet<QString>(files.begin(), files.end()), expectedFiles);
        }
    }

    // The link to the server goes right after it takes the import's COMMIT: the import says it
    // succeeded, with its id, and the document is stored with its image.
    void linkCutRightAfterTheCommit()
    {
        if (test::testEngine() != test::Engine::PostgreSql) {
            QSKIP("a link to a PostgreSQL server");
        }
        test::CommitCuttingRelay relay(engine_->serverPort());
        QVERIFY(relay.start());
        const QString through = engine_->dataSourceAt(alias_, relay.port());
        relay.cutAtNextCommit(test::CommitCuttingRelay::Cut::AfterCommit, "insert into SCAN0002");
        const test::ProgramRun run = test::ctl(
            {QStringLiteral("import"), page_, QStringLiteral("--tipo"), QStringLiteral("1"),
             QStringLiteral("--numero"), QStringLiteral("CORTE-1"), QStringLiteral("--fecha"),
             QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858"),
             QStringLiteral("/ALIAS=") + through});
        QCOMPARE(relay.cuts(), 1);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString id =
            test::scalar(*db_, QStringLiteral("select id from SCAN0002 where numero='CORTE-1'"));
        QCOMPARE(run.out, id + QLatin1Char('\n'));
        QVERIFY(
            QFileInfo::exists(images_ + QLatin1Char('/') + nombre_archivo_imagen(id.toLongLong())));
    }

    // With the 32-bit edge taken, the next import takes the id after it where the column holds
    // it (SQLite) and is refused, storing nothing, where it does not.
    void importPastTheThirtyTwoBitEdge()
    {
        test::exec(*db_, QStringLiteral("insert into SCAN0002 (id, numero) values "
                                        "(2147483647, 'borde')"));
        const QStringList files = QDir(images_).entryList(QDir::Files);
        const test::ProgramRun run = test::ctl(
            QStringList{QStringLiteral("import"), page_, QStringLiteral("--tipo"),
                        QStringLiteral("1"), QStringLiteral("--numero"), QStringLiteral("B-1"),
                        QStringLiteral("--fecha"), QStringLiteral("15/03/2024"),
                        QStringLiteral("--pais"), QStringLiteral("858")} +
            switches_);
        const QString stored =
            test::scalar(*db_, QStringLiteral("select id from SCAN0002 where numero='B-1'"));
        if (test::testEngine() == test::Engine::Sqlite) {
            QVERIFY2(run.code == 0, qPrintable(run.err));
            QCOMPARE(run.out, QStringLiteral("2147483648\n"));
            QCOMPARE(stored, QStringLiteral("2147483648"));
            QVERIFY(
                QFileInfo::exists(images_ + QLatin1Char('/') + nombre_archivo_imagen(2147483648)));
            const test::ProgramRun listed =
                test::ctl(QStringList{QStringLiteral("list"), QStringLiteral("--carpeta"),
                                      QStringLiteral("1"), QStringLiteral("--desde"),
                                      QStringLiteral("01/01/2024")} +
                          switches_);
            QVERIFY2(listed.out.contains(QStringLiteral("2147483648\tB-1\t")),
                     qPrintable(listed.out));
            return;
        }
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("No quedan códigos libres en SCAN0002: la columna "
                                                 "id admite hasta 2147483647")),
                 qPrintable(run.err));
        QCOMPARE(stored, QStringLiteral("<none>"));
        QCOMPARE(QDir(images_).entryList(QDir::Files), files);
    }
};

QTEST_GUILESS_MAIN(TestCtlConcurrentImports)
#include "test_ctl_concurrent_imports.moc"
