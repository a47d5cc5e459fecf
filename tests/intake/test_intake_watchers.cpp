// The intake folder watched by several `tramidocctl watch` at once, with files arriving whole,
// broken, twice and slowly, and with the watchers killed at random moments: every good file is
// imported exactly once, every broken one is refused with its reason, nothing is imported half.
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/ctl_installation.h"
#include "support/damaged_images.h"
#include "support/engine_database.h"
#include "support/statements.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>

#include <memory>
#include <vector>

using namespace tramidoc;
using tramidoc::test::ctlOk;

namespace {

constexpr int kFiles = 200;
constexpr int kBroken = 20;
constexpr int kDuplicates = 20;
constexpr int kSlow = 10;
constexpr int kKills = 20;
constexpr int kDotsPerMeter200Dpi = 7874;
// Short waits, so that the suite runs in seconds; the slow writers pause for longer than the
// settling wait with the file held open, which only the writer check sees.
constexpr int kSettleMs = 300;
constexpr int kWriterPauseMs = 700;
constexpr int kWriterChunks = 3;
// Only hang guards.
constexpr qint64 kDrainLimitMs = 240000;
constexpr int kReconnectLimitMs = 90000;

QString digestOf(const QByteArray& content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QByteArray bmpOf(const QImage& page)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "BMP");
    return data;
}

// A page of its own for `seed`: a black block placed by the seed on a white 200 dpi page.
QByteArray goodFile(quint32 seed, QString& extension)
{
    if (seed % 5 == 0) {
        extension = QStringLiteral("jpg");
        return test::jpegOf(test::busyPage(320, 240, QImage::Format_RGB32, seed), false);
    }
    QImage page(400, 300, QImage::Format_Mono);
    page.fill(1);
    page.setDotsPerMeterX(kDotsPerMeter200Dpi);
    page.setDotsPerMeterY(kDotsPerMeter200Dpi);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            page.setPixel(static_cast<int>(seed % 390) + x, static_cast<int>(seed / 390 % 290) + y,
                          0);
        }
    }
    extension = QStringLiteral("bmp");
    return bmpOf(page);
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Written beside and renamed in, as a scanner's complete file appears.
    const QString partial =
        QFileInfo(path).dir().filePath(QStringLiteral(".") + QFileInfo(path).fileName());
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(partial));
    }
    file.close();
    QFile::rename(partial, path);
}

// Written in its place in a few pieces by a program of its own, which holds the file open all
// along; the pieces wait in `scratch`.
std::unique_ptr<QProcess> writeSlowly(const QString& path, const QByteArray& content,
                                      const QString& scratch)
{
    QStringList script{QStringLiteral("exec 3>\"$0\"")};
    const qsizetype piece = content.size() / kWriterChunks + 1;
    for (qsizetype at = 0; at < content.size(); at += piece) {
        const QString part =
            scratch + QStringLiteral("/%1.%2").arg(QFileInfo(path).fileName()).arg(at);
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly) || file.write(content.mid(at, piece)) < 0) {
            qFatal("cannot write %s", qPrintable(part));
        }
        script << QStringLiteral("cat '%1' >&3").arg(part)
               << QStringLiteral("sleep %1").arg(kWriterPauseMs / 1000.0);
    }
    auto writer = std::make_unique<QProcess>();
    writer->start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), script.join(QLatin1Char('\n')), path});
    if (!writer->waitForStarted()) {
        qFatal("the writer did not start");
    }
    return writer;
}

// What a batch of files is meant to become.
struct Batch {
    QSet<QString> goodDigests; // each imported once
    QSet<QString> processed;   // names that end in procesados/
    QSet<QString> rejected;    // names that end in rechazados/
    QList<QPair<QString, QByteArray>> quick;
    QList<QPair<QString, QByteArray>> slow;
};

Batch makeBatch(const QString& scratch, quint32 firstSeed)
{
    Batch batch;
    const std::vector<test::DamagedImage> damaged = test::damagedImages(scratch);
    for (int i = 0; i < kBroken; ++i) {
        const QString name = QStringLiteral("roto-%1.tif").arg(i);
        batch.quick.append({name, damaged.at(static_cast<size_t>(i) % damaged.size()).data});
        batch.rejected.insert(name);
    }
    QList<QByteArray> goods;
    for (int i = 0; i < kFiles - kBroken - kDuplicates; ++i) {
        QString extension;
        const QByteArray content = goodFile(firstSeed + static_cast<quint32>(i), extension);
        const QString name = QStringLiteral("doc-%1.%2").arg(i).arg(extension);
        (i < kSlow ? batch.slow : batch.quick).append({name, content});
        batch.goodDigests.insert(digestOf(content));
        batch.processed.insert(name);
        goods.append(content);
    }
    for (int i = 0; i < kDuplicates; ++i) {
        const QString name = QStringLiteral("copia-%1.bmp").arg(i);
        batch.quick.append({name, goods.at(kSlow + i * 3)});
        batch.processed.insert(name);
    }
    // Mixed, so that duplicates may arrive before their originals.
    QRandomGenerator shuffle(firstSeed);
    for (qsizetype i = batch.quick.size() - 1; i > 0; --i) {
        batch.quick.swapItemsAt(i, shuffle.bounded(static_cast<int>(i + 1)));
    }
    return batch;
}

// A PDF of `pages` A4 pages, each a full-page scan of busy grey, which the import takes some
// seconds over.
QByteArray busyPdf(int pages)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            pdf.newPage();
        }
        painter.drawImage(QPoint(0, 0),
                          test::busyPage(1600, 2200, QImage::Format_RGB32, 77 + page));
    }
    painter.end();
    return data;
}

// The moments of the log lines of `folder` that start with `entry` (after host and colon).
QList<QDateTime> loggedAt(const QString& folder, const QString& entry)
{
    QList<QDateTime> moments;
    QFile log(folder + QStringLiteral("/entrada.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return moments;
    }
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral(": ") + entry);
        if (at > 0) {
            moments << QDateTime::fromString(line.left(19), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        }
    }
    return moments;
}

QString logOf(const QString& folder)
{
    QFile log(folder + QStringLiteral("/entrada.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QSet<QString> namesIn(const QString& folder)
{
    QSet<QString> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (!name.endsWith(QLatin1String(".txt")) && !name.endsWith(QLatin1String(".tmp"))) {
            names.insert(name);
        }
    }
    return names;
}

} // namespace

class TestIntakeWatchers : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    QStringList switches_;
    std::unique_ptr<DBConn> db_;
    QString scratch_;
    QString alias_;
    quint32 seed_ = 1000;

    // Makes every new document's save fail, as a catalogue with a lasting fault does, or ends
    // that fault.
    void failSaves(bool failing) const
    {
        const bool postgres = test::EngineDatabases::product() == QLatin1String("POSTGRESQL");
        if (!failing && postgres) {
            test::exec(*db_, QStringLiteral("drop trigger if exists sin_altas on SCAN0002"));
            test::exec(*db_, QStringLiteral("drop function if exists sin_altas()"));
        } else if (!failing) {
            test::exec(*db_, QStringLiteral("drop trigger if exists sin_altas"));
        } else if (postgres) {
            test::exec(*db_, QStringLiteral("create function sin_altas() returns trigger "
                                            "language plpgsql as $$ begin raise exception "
                                            "'catalogo averiado'; end $$"));
            test::exec(*db_, QStringLiteral("create trigger sin_altas before insert on SCAN0002 "
                                            "for each row execute function sin_altas()"));
        } else {
            test::exec(*db_, QStringLiteral("create trigger sin_altas before insert on SCAN0002 "
                                            "begin select raise(abort, 'catalogo averiado'); end"));
        }
    }

    std::unique_ptr<QProcess> startWatcher(const QString& folder) const
    {
        auto watcher = std::make_unique<QProcess>();
        watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watcher->setStandardOutputFile(QProcess::nullDevice());
        // A suite that dies leaves no watcher behind.
        watcher->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        watcher->start(QStringLiteral(TRAMIDOCCTL_EXE),
                       QStringList{QStringLiteral("watch"), folder} + switches_);
        if (!watcher->waitForStarted()) {
            qFatal("the watcher did not start");
        }
        return watcher;
    }

    static void kill(QProcess& watcher)
    {
        ::kill(static_cast<pid_t>(watcher.processId()), SIGKILL);
        watcher.waitForFinished();
    }

    // Whether nothing waits: no file to take in the folder, none held in a claim.
    static bool drained(const QString& folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            if (!name.startsWith(QLatin1Char('.')) && name != QLatin1String("entrada.log")) {
                return false;
            }
        }
        const QDir claims(folder + QStringLiteral("/en_curso"));
        for (const QString& claim : claims.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& name : QDir(claims.filePath(claim)).entryList(QDir::Files)) {
                if (name != QLatin1String("latido") && !name.endsWith(QLatin1String(".tmp"))) {
                    return false;
                }
            }
        }
        return true;
    }

    // Waits until the folder is drained twice in a row, a second apart (a file put back between
    // the two looks of one check would otherwise pass unseen).
    static bool waitUntilDrained(const QString& folder)
    {
        QElapsedTimer guard;
        guard.start();
        int quiet = 0;
        while (guard.elapsed() < kDrainLimitMs) {
            quiet = drained(folder) ? quiet + 1 : 0;
            if (quiet == 2) {
                return true;
            }
            QTest::qWait(1000);
        }
        return false;
    }

    QSet<QString> recordedDigests() const
    {
        QSet<QString> digests;
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select digesto, id_imagen from SCAN0009");
        q.Open();
        while (!q.Eof()) {
            digests.insert(q.Fields(0).AsString());
            q.Next();
        }
        q.Close();
        return digests;
    }

    qint64 count(const QString& statement) const
    {
        return test::scalar(*db_, statement).toLongLong();
    }

    // Every good file once, as a pending document with its digest; every duplicate beside
    // them; every broken file refused with its reason; nothing left waiting.
    void verify(const QString& folder, const Batch& batch, qint64 documentsBefore,
                const QSet<QString>& digestsBefore) const
    {
        QVERIFY(waitUntilDrained(folder));
        const QSet<QString> digests = recordedDigests();
        QCOMPARE(digests - digestsBefore, batch.goodDigests);
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0002")) - documentsBefore,
                 qint64(batch.goodDigests.size()));
        // Each digest points at a document of its own that is pending.
        QCOMPARE(count(QStringLiteral("select count(distinct d.id_imagen) from SCAN0009 d, "
                                      "SCAN0002 s where s.id=d.id_imagen and "
                                      "s.numero_img='' and s.enviado<='19000101'")),
                 qint64(digests.size()));
        QCOMPARE(namesIn(folder + QStringLiteral("/procesados")), batch.processed);
        QCOMPARE(namesIn(folder + QStringLiteral("/rechazados")), batch.rejected);
        for (const QString& name : batch.rejected) {
            QFile reason(folder + QStringLiteral("/rechazados/") + name + QStringLiteral(".txt"));
            QVERIFY2(reason.open(QIODevice::ReadOnly), qPrintable(name));
            const QString text = QString::fromUtf8(reason.readAll());
            QVERIFY2(text.contains(QLatin1String("roto-")), qPrintable(text));
        }
        // The log refuses each broken file once at most (a watcher killed before its line says
        // nothing) and no good one.
        QFile log(folder + QStringLiteral("/entrada.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList refusedNames;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(QLatin1String(": Rechazado: "));
            if (at >= 0) {
                refusedNames << line.mid(at + 13).section(QLatin1Char(':'), 0, 0);
            }
        }
        QVERIFY2(QSet<QString>(refusedNames.begin(), refusedNames.end()).size() ==
                     refusedNames.size(),
                 qPrintable(refusedNames.join(QLatin1Char(' '))));
        for (const QString& name : refusedNames) {
            QVERIFY2(batch.rejected.contains(name), qPrintable(name));
        }
    }

    // Drops the batch: the quick files at a steady pace, the slow ones written meanwhile.
    void drop(const QString& folder, const Batch& batch,
              const std::function<void(int)>& afterEach = {}) const
    {
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const auto& [name, content] : batch.slow) {
            writers.push_back(writeSlowly(folder + QLatin1Char('/') + name, content, scratch_));
        }
        for (int i = 0; i < batch.quick.size(); ++i) {
            writeFile(folder + QLatin1Char('/') + batch.quick.at(i).first,
                      batch.quick.at(i).second);
            if (afterEach) {
                afterEach(i);
            }
        }
        for (const auto& writer : writers) {
            writer->waitForFinished();
        }
    }

    QString freshFolder(const QString& name) const
    {
        const QString folder = engine_->environment().path(name);
        if (!QDir().mkpath(folder)) {
            qFatal("cannot make %s", qPrintable(folder));
        }
        return folder;
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        engine_->environment().setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        engine_->environment().setVariable("TRAMIDOC_ENTRADA_ESPERA_MS",
                                           QByteArray::number(kSettleMs));
        const QString alias = test::installCtlCatalogue(*engine_);
        QVERIFY(!alias.isEmpty());
        alias_ = alias;
        if (alias != QLatin1String("DBSCAN")) {
            switches_ << QStringLiteral("/ALIAS=") + alias;
        }
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("IMPORTACION/INTERVALO_ENTRADA"), QStringLiteral("1")})
                     .code,
                 0);
        db_ = test::EngineDatabases::connectTo(alias);
        QVERIFY(db_);
        scratch_ = freshFolder(QStringLiteral("scratch"));
    }

    void cleanupTestCase()
    {
        db_.reset();
        engine_.reset();
    }

    // Without a folder given or set there is nothing to watch: the command says how to set one.
    void watchingNoFolderIsRefused()
    {
        const test::ProgramRun run = test::ctl(QStringList{QStringLiteral("watch")} + switches_);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("IMPORTACION/CARPETA_ENTRADA")),
                 qPrintable(run.err));
    }

    void twoWatchersTakeEachFileOnce()
    {
        const QString folder = freshFolder(QStringLiteral("entrada-dos"));
        const Batch batch = makeBatch(scratch_, seed_ += 1000);
        const qint64 before = count(QStringLiteral("select count(*) from SCAN0002"));
        const QSet<QString> digestsBefore = recordedDigests();
        const auto first = startWatcher(folder);
        const auto second = startWatcher(folder);
        drop(folder, batch);
        verify(folder, batch, before, digestsBefore);
        kill(*first);
        kill(*second);
    }

    // A save that keeps failing is tried again after a pause that grows, though the folder keeps
    // changing meanwhile (each change used to bring a new try at once); once the catalogue takes
    // it again, the file is imported.
    void aLastingFaultIsTriedAfterGrowingPauses()
    {
        const QString folder = freshFolder(QStringLiteral("entrada-averia"));
        failSaves(true);
        const auto ended = qScopeGuard([this] { failSaves(false); });
        const auto watcher = startWatcher(folder);
        QString extension;
        const QByteArray content = goodFile(seed_ += 1001, extension);
        const QString name = QStringLiteral("espera.") + extension;
        writeFile(folder + QLatin1Char('/') + name, content);
        const QString attempt = QStringLiteral("Sin importar por ahora: ") + name;
        QElapsedTimer guard;
        guard.start();
        int pokes = 0;
        while (loggedAt(folder, attempt).size() < 3 && guard.elapsed() < kDrainLimitMs) {
            writeFile(folder + QStringLiteral("/.toque-%1").arg(++pokes % 2), "x");
            QTest::qWait(300);
        }
        const QList<QDateTime> attempts = loggedAt(folder, attempt);
        QVERIFY2(attempts.size() >= 3, qPrintable(logOf(folder)));
        // The log tells the seconds only: a pause of 5 s shows as 4 at least, one of 10 as 9.
        const qint64 first = attempts.at(0).secsTo(attempts.at(1));
        const qint64 second = attempts.at(1).secsTo(attempts.at(2));
        QVERIFY2(first >= 4 && second >= 9 && second > first, qPrintable(logOf(folder)));
        failSaves(false);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/procesados/") + name),
                                 kDrainLimitMs);
        QCOMPARE(watcher->state(), QProcess::Running);
        kill(*watcher);
    }

    // The suite's PostgreSQL server restarted under an idle watcher and under one importing a
    // file: the watcher stays up, opens its connection again, says so, and imports what arrives.
    void aRestartedServerIsReachedAgain_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle") << false;
        QTest::newRow("busy") << true;
    }

    void aRestartedServerIsReachedAgain()
    {
        QFETCH(bool, busy);
        test::PostgresServer* server = engine_->postgres();
        if (server == nullptr) {
            QSKIP("a server of the suite's own to restart runs on PostgreSQL only");
        }
        const QString folder = freshFolder(busy ? QStringLiteral("entrada-reinicio-ocupado")
                                                : QStringLiteral("entrada-reinicio"));
        const auto watcher = startWatcher(folder);
        QString extension;
        const QByteArray first = goodFile(seed_ += 1001, extension);
        const QString before = QStringLiteral("antes.") + extension;
        writeFile(folder + QLatin1Char('/') + before, first);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(folder + QStringLiteral("/procesados/") + before), kReconnectLimitMs);
        if (busy) {
            writeFile(folder + QStringLiteral("/largo.pdf"), busyPdf(8));
            const auto claimed = [&] {
                const QDir claims(folder + QStringLiteral("/en_curso"));
                for (const QString& claim : claims.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    if (QFileInfo::exists(claims.filePath(claim + QStringLiteral("/largo.pdf")))) {
                        return true;
                    }
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(claimed(), kReconnectLimitMs);
        }
        db_.reset();
        server->stop();
        QVERIFY2(server->resume(), qPrintable(server->error()));
        db_ = test::EngineDatabases::connectTo(alias_);
        QVERIFY(db_);
        const QByteArray last = goodFile(seed_ += 1001, extension);
        const QString after = QStringLiteral("despues.") + extension;
        writeFile(folder + QLatin1Char('/') + after, last);
        QTRY_VERIFY2_WITH_TIMEOUT(
            QFileInfo::exists(folder + QStringLiteral("/procesados/") + after),
            qPrintable(logOf(folder)), kReconnectLimitMs);
        if (busy) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                QFileInfo::exists(folder + QStringLiteral("/procesados/largo.pdf")),
                qPrintable(logOf(folder)), kReconnectLimitMs);
        }
        QCOMPARE(watcher->state(), QProcess::Running);
        QVERIFY2(logOf(folder).contains(QStringLiteral("Conexión con el catálogo restablecida")),
                 qPrintable(logOf(folder)));
        kill(*watcher);
    }

    // Two watchers killed in turn at random moments while the files arrive and are imported,
    // each started again at once; the last one left running to the end.
    void killedWatchersLoseNothing()
    {
        const QString folder = freshFolder(QStringLiteral("entrada-muertes"));
        const Batch batch = makeBatch(scratch_, seed_ += 1000);
        const qint64 before = count(QStringLiteral("select count(*) from SCAN0002"));
        const QSet<QString> digestsBefore = recordedDigests();
        std::unique_ptr<QProcess> watchers[2] = {startWatcher(folder), startWatcher(folder)};
        QRandomGenerator moments(seed_);
        int kills = 0;
        const auto killOne = [&] {
            std::unique_ptr<QProcess>& victim = watchers[kills % 2];
            kill(*victim);
            victim = startWatcher(folder);
            ++kills;
        };
        // Half the kills while the files arrive, the rest while the watchers work through them.
        drop(folder, batch, [&](int i) {
            if (kills < kKills / 2 && i % (kFiles / kKills) == 0) {
                QTest::qWait(moments.bounded(50, 400));
                killOne();
            }
        });
        while (kills < kKills) {
            QTest::qWait(moments.bounded(100, 600));
            killOne();
        }
        verify(folder, batch, before, digestsBefore);
        kill(*watchers[0]);
        kill(*watchers[1]);
    }
};

QTEST_GUILESS_MAIN(TestIntakeWatchers)
#include "test_intake_watchers.moc"
