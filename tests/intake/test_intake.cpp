// One intake watcher run in the suite's own process, on the cases a busy folder rarely shows:
// hostile files, claims left behind, a crash between the import and the filing, reused names.
#include "catalogue/configuration_settings.h"
#include "catalogue/schema_upgrades.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "intake/intake.h"
#include "session/program_session.h"
#include "support/document_corpus.h"
#include "support/engine_database.h"
#include "support/image_fixtures.h"
#include "support/session_factory.h"
#include "support/statements.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

#include <memory>

using namespace tramidoc;

namespace {

constexpr int kDotsPerMeter200Dpi = 7874;

QByteArray bmpPage(int width, int height, int blockAt)
{
    QImage page(width, height, QImage::Format_Mono);
    page.fill(1);
    page.setDotsPerMeterX(kDotsPerMeter200Dpi);
    page.setDotsPerMeterY(kDotsPerMeter200Dpi);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            page.setPixel(blockAt + x, y, 0);
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "BMP");
    return data;
}

// A two-page A4 PDF: the scan of `first`, then the blank back of the sheet.
void writeScanWithBlankBack(const QString& path, const QImage& first)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    painter.drawImage(QPoint(0, 0), first);
    pdf.newPage();
    painter.end();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// A process number that no process has now.
qint64 deadProcess()
{
    QProcess done;
    done.start(QStringLiteral("/bin/true"));
    done.waitForFinished();
    return done.processId() != 0 ? done.processId() : 999999;
}

} // namespace

class TestIntake : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    std::unique_ptr<DBConn> db_;
    QString catalogueAlias_;
    QString referenceAlias_;
    QString folder_;
    QStringList log_;
    int cases_ = 0;

    std::unique_ptr<Intake> intake()
    {
        IntakeOptions options;
        options.folder = folder_;
        options.settle = std::chrono::milliseconds(0);
        options.log = [this](const QString& line) { log_ << line; };
        const QString images = engine_->environment().path(QStringLiteral("imagenes"));
        return std::make_unique<Intake>(
            options, [catalogue = catalogueAlias_, reference = referenceAlias_, images] {
                return test::sessionOn(test::EngineDatabases::connectTo(catalogue),
                                       test::EngineDatabases::connectTo(reference), images);
            });
    }

    // Two looks: the first sees a file, the second takes it once it has not changed.
    IntakePass twoLooks(Intake& watcher)
    {
        IntakePass first = watcher.pass();
        IntakePass second = watcher.pass();
        second.imported = first.imported + second.imported;
        second.duplicates += first.duplicates;
        second.refused += first.refused;
        return second;
    }

    qint64 documents() const
    {
        return test::scalar(*db_, QStringLiteral("select count(*) from SCAN0002")).toLongLong();
    }

    QString reason(const QString& name) const
    {
        QFile file(folder_ + QStringLiteral("/rechazados/") + name + QStringLiteral(".txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        catalogueAlias_ = engine_->freshDataSource();
        referenceAlias_ = engine_->freshDataSource();
        db_ = test::EngineDatabases::connectTo(catalogueAlias_);
        QVERIFY(db_);
        // The catalogue and its reference data, as a first start makes them.
        QVERIFY(test::sessionOn(test::EngineDatabases::connectTo(catalogueAlias_),
                                test::EngineDatabases::connectTo(referenceAlias_),
                                engine_->environment().path(QStringLiteral("imagenes"))));
    }

    void init()
    {
        folder_ = engine_->environment().path(QStringLiteral("entrada-%1").arg(++cases_));
        QVERIFY(QDir().mkpath(folder_));
        log_.clear();
    }

    void cleanup()
    {
        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"), QString());
        for (const SettingKey& key : {setting_keys::kImportColour, setting_keys::kImportResolution,
                                      setting_keys::kImportBlankPages}) {
            key.write(QString());
        }
    }

    void cleanupTestCase()
    {
        db_.reset();
        engine_.reset();
    }

    // A FIFO would block the read, a link may lead out of the folder: both stay where they are,
    // named once in the log, and nothing is imported from them.
    void fifosAndLinksAreLeftAlone()
    {
        const QString outside = engine_->environment().path(QStringLiteral("fuera.bmp"));
        writeFile(outside, bmpPage(64, 64, 1));
        QVERIFY(QFile::link(outside, folder_ + QStringLiteral("/enlace.bmp")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder_ + QStringLiteral("/tubo.pdf")).constData(), 0600),
            0);
        const qint64 before = documents();
        auto watcher = intake();
        const IntakePass pass = twoLooks(*watcher);
        QVERIFY(pass.imported.isEmpty());
        QCOMPARE(documents(), before);
        QVERIFY(QFileInfo(folder_ + QStringLiteral("/enlace.bmp")).isSymLink());
        QVERIFY(QFileInfo::exists(folder_ + QStringLiteral("/tubo.pdf")));
        QCOMPARE(log_, (QStringList{QStringLiteral("Omitido: enlace.bmp: es un enlace simbólico"),
                                    QStringLiteral("Omitido: tubo.pdf: no es un archivo común")}));
    }

    void hostileFilesAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("over the page limit")
            << QStringLiteral("muchas.tif") << QStringLiteral("el máximo por documento es 1000");
        QTest::newRow("over the pixel budget")
            << QStringLiteral("grande.bmp") << QStringLiteral("IMAGENES/MAX_MEGAPIXELES");
        QTest::newRow("no image at all")
            << QStringLiteral("texto.pdf") << QStringLiteral("no es una imagen de un formato");
    }

    void hostileFilesAreRefusedWithTheirReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString path = folder_ + QLatin1Char('/') + name;
        if (name == QLatin1String("muchas.tif")) {
            QVERIFY(test::writeRawTiff(path, std::vector<test::RawPage>(1001)));
        } else if (name == QLatin1String("grande.bmp")) {
            salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                      QStringLiteral("1"));
            writeFile(path, bmpPage(1200, 1000, 1));
        } else {
            writeFile(path, "%PDF? no, only words\n");
        }
        const qint64 before = documents();
        auto watcher = intake();
        const IntakePass pass = twoLooks(*watcher);
        QCOMPARE(pass.refused, 1);
        QCOMPARE(documents(), before);
        QVERIFY(QFileInfo::exists(folder_ + QStringLiteral("/rechazados/") + name));
        const QString told = reason(name);
        QVERIFY2(told.contains(expected), qPrintable(told));
    }

    // Imported, then the watcher died before filing it: taken back from its claim, the file is
    // filed as the duplicate it is, and no second document is made.
    void aFileImportedButNotFiledIsNotImportedAgain()
    {
        const QByteArray content = bmpPage(64, 64, 5);
        writeFile(folder_ + QStringLiteral("/a.bmp"), content);
        auto watcher = intake();
        QCOMPARE(twoLooks(*watcher).imported.size(), 1);
        const qint64 after = documents();

        const QString claim = folder_ + QStringLiteral("/en_curso/") + QSysInfo::machineHostName() +
                              QStringLiteral("-muerto");
        QVERIFY(QDir().mkpath(claim));
        writeFile(claim + QStringLiteral("/latido"), QSysInfo::machineHostName().toUtf8() + '\n' +
                                                         QByteArray::number(deadProcess()) + '\n');
        writeFile(claim + QStringLiteral("/b.bmp"), content);
        log_.clear();
        const IntakePass pass = watcher->pass();
        QCOMPARE(pass.duplicates, 1);
        QCOMPARE(documents(), after);
        QVERIFY(QFileInfo::exists(folder_ + QStringLiteral("/procesados/b.bmp")));
        QVERIFY(!QFileInfo::exists(claim));
        QVERIFY2(
            log_.constFirst().startsWith(QStringLiteral("Duplicado: b.bmp, ya es el documento ")),
            qPrintable(log_.join(QLatin1Char('\n'))));
    }

    void aReadDocumentTakesItsProposalsAndLosesItsBlankBack_data()
    {
        QTest::addColumn<bool>("upsideDown");
        QTest::addColumn<QString>("note");
        QTest::newRow("fed upright") << false << QStringLiteral(", sin las páginas en blanco 2");
        QTest::newRow("fed upside down")
            << true
            << QStringLiteral(", con las páginas giradas 1 (180°), sin las páginas en "
                              "blanco 2");
    }

    // A document's fields come from the reading of its pages where they propose them, its text
    // is kept for the search, and the blank back of the sheet goes, named in the log; a sheet
    // fed upside down is turned, named in the log too, and read as the upright one.
    void aReadDocumentTakesItsProposalsAndLosesItsBlankBack()
    {
        QFETCH(bool, upsideDown);
        QFETCH(QString, note);
        setting_keys::kImportColour.write(QStringLiteral("2"));
        setting_keys::kImportResolution.write(QStringLiteral("1"));
        setting_keys::kImportBlankPages.write(QStringLiteral("1"));
        const test::CorpusDocument invoice = test::corpusDocument({.typeIndex = 0, .seed = 42});
        const QImage first = invoice.pages.get_item(0).image();
        writeScanWithBlankBack(folder_ + QStringLiteral("/escaneo.pdf"),
                               upsideDown ? first.mirrored(true, true) : first);
        auto watcher = intake();
        const QList<qint64> imported = twoLooks(*watcher).imported;
        QCOMPARE(imported.size(), 1);
        const QString id = QString::number(imported.first());
        const auto column = [&](const char* name) {
            return test::scalar(
                *db_,
                QStringLiteral("select %1 from SCAN0002 where id=%2").arg(QLatin1String(name), id));
        };
        QCOMPARE(column("numero").trimmed(), invoice.numero);
        QCOMPARE(column("pais").toInt(), invoice.pais);
        QCOMPARE(column("tipo").toInt(), *invoice.tipo);
        QCOMPARE(test::scalar(*db_, QStringLiteral("select count(*) from SCAN0002_TEXTO where "
                                                   "id=") +
                                        id)
                     .toInt(),
                 1);
        QVERIFY2(log_.join(QLatin1Char('\n'))
                     .contains(QStringLiteral("escaneo.pdf, documento ") + id + note),
                 qPrintable(log_.join(QLatin1Char('\n'))));
    }

    // While no channel is chosen a type named PROFORMA fixes the number: the intake stores that
    // number, as the editor fills it, and the save's checks take the document.
    void aProformaTypeTakesItsFixedNumber()
    {
        setting_keys::kImportColour.write(QStringLiteral("2"));
        setting_keys::kImportResolution.write(QStringLiteral("1"));
        const test::CorpusDocument invoice = test::corpusDocument({.typeIndex = 0, .seed = 7});
        const auto reference = test::EngineDatabases::connectTo(referenceAlias_);
        QVERIFY(reference);
        const QString code = QString::number(*invoice.tipo);
        const QString former = test::scalar(
            *reference, QStringLiteral("select nombre from DUA00150 where codigo=") + code);
        const auto rename = [&](const QString& name) {
            for (const char* table : {"DUA00150", "DUA00175"}) {
                test::exec(*reference, QStringLiteral("update %1 set nombre='%2' where codigo=%3")
                                           .arg(QLatin1String(table), name, code));
            }
        };
        rename(QStringLiteral("Factura proforma"));
        const auto restored = qScopeGuard([&] { rename(former); });
        writeScanWithBlankBack(folder_ + QStringLiteral("/proforma.pdf"),
                               invoice.pages.get_item(0).image());
        auto watcher = intake();
        const QList<qint64> imported = twoLooks(*watcher).imported;
        QCOMPARE(imported.size(), 1);
        QCOMPARE(test::scalar(*db_, QStringLiteral("select numero from SCAN0002 where id=") +
                                        QString::number(imported.first()))
                     .trimmed(),
                 QStringLiteral("PROFORMA"));
    }

    // Another host's claim is taken back only once its beat is older than the set time.
    void anotherHostsClaimWaitsForItsTime_data()
    {
        QTest::addColumn<int>("beatAgeSeconds");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("alive") << 30 << false;
        QTest::newRow("abandoned") << 3600 << true;
    }

    void anotherHostsClaimWaitsForItsTime()
    {
        QFETCH(int, beatAgeSeconds);
        QFETCH(bool, takenBack);
        const QString claim = folder_ + QStringLiteral("/en_curso/otra-maquina-42-ab");
        QVERIFY(QDir().mkpath(claim));
        const QString beat = claim + QStringLiteral("/latido");
        writeFile(beat, "otra-maquina\n42\n");
        const time_t then = ::time(nullptr) - beatAgeSeconds;
        const utimbuf times{then, then};
        QCOMPARE(::utime(QFile::encodeName(beat).constData(), &times), 0);
        writeFile(claim + QStringLiteral("/c.bmp"), bmpPage(64, 64, 9 + beatAgeSeconds % 50));
        const qint64 before = documents();
        auto watcher = intake();
        const IntakePass pass = watcher->pass();
        QCOMPARE(pass.imported.size(), takenBack ? 1 : 0);
        QCOMPARE(documents(), before + (takenBack ? 1 : 0));
        QCOMPARE(QFileInfo::exists(claim + QStringLiteral("/c.bmp")), !takenBack);
        QCOMPARE(QFileInfo::exists(folder_ + QStringLiteral("/procesados/c.bmp")), takenBack);
    }

    // The record of what was imported keeps each file's name as it arrived, whatever it holds.
    void theRecordKeepsTheNameAsItArrived_data()
    {
        QTest::addColumn<QString>("name");
        // Apostrophes, the statement's own parameter markers, a backslash and accents.
        for (const QString& name :
             {QStringLiteral("O'Neil ''x''.bmp"), QStringLiteral("a :digesto :archivo.bmp"),
              QStringLiteral("factura\\ñandú ü.bmp")}) {
            QTest::newRow(name.toUtf8().constData()) << name;
        }
    }

    void theRecordKeepsTheNameAsItArrived()
    {
        QFETCH(QString, name);
        writeFile(folder_ + QLatin1Char('/') + name, bmpPage(64, 48, cases_ % 60));
        auto watcher = intake();
        const QList<qint64> imported = twoLooks(*watcher).imported;
        QCOMPARE(imported.size(), 1);
        QCOMPARE(test::scalar(*db_, QStringLiteral("select archivo from SCAN0009 where "
                                                   "id_imagen=") +
                                        QString::number(imported.first())),
                 name);
    }

    // A scanner that reuses its names: a second file of the same name is a document of its own
    // and is filed beside the first, never over it.
    void aReusedNameIsFiledBesideTheFirst()
    {
        auto watcher = intake();
        for (int i = 0; i < 2; ++i) {
            writeFile(folder_ + QStringLiteral("/scan.bmp"), bmpPage(64, 64, 20 + i));
            QCOMPARE(twoLooks(*watcher).imported.size(), 1);
        }
        QCOMPARE(QDir(folder_ + QStringLiteral("/procesados")).entryList(QDir::Files),
                 (QStringList{QStringLiteral("scan (2).bmp"), QStringLiteral("scan.bmp")}));
        QCOMPARE(test::scalar(*db_, QStringLiteral("select count(*) from SCAN0002 where "
                                                   "numero='scan' and tipo=99 and pais=0")),
                 QStringLiteral("2"));
    }
};

QTEST_MAIN(TestIntake)
#include "test_intake.moc"
