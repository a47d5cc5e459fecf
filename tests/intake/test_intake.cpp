// One intake watcher run in the suite's own process, on the cases a busy folder rarely shows:
// hostile files, claims left behind, a crash between the import and the filing, reused names.
#include "catalogue/configuration_settings.h"
#include "catalogue/schema_upgrades.h"
#include "common/file_names.h"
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

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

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

// The bytes of a name that is not UTF-8 as the folder lists it.
QString rawName(const QByteArray& bytes)
{
    return fileNameFromBytes(bytes);
}

void writeRaw(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), content.size()) != content.size()) {
        qFatal("cannot write %s", path.constData());
    }
    ::close(fd);
}

// This thread's rights on files those of "nobody" while it lives, so that a folder's mode holds
// though the suite runs as root (the file system ids are the thread's own).
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0) {
            return;
        }
        const passwd* account = ::getpwnam("nobody");
        if (account == nullptr) {
            qFatal("no account nobody");
        }
        ::setfsgid(account->pw_gid);
        ::setfsuid(account->pw_uid);
        active_ = static_cast<uid_t>(::setfsuid(account->pw_uid)) == account->pw_uid;
    }
    ~AsOrdinaryUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    Q_DISABLE_COPY_MOVE(AsOrdinaryUser)
    [[nodiscard]] bool active() const { return active_ || ::geteuid() != 0; }

private:
    bool active_ = false;
};

// The lines of the folder's own log.
QStringList logLines(const QString& folder)
{
    QFile log(folder + QStringLiteral("/entrada.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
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

    std::unique_ptr<Intake> intake(const std::function<void()>& beforeOpening = {})
    {
        IntakeOptions options;
        options.folder = folder_;
        options.settle = std::chrono::milliseconds(0);
        options.log = [this](const QString& line) { log_ << line; };
        const QString images = engine_->environment().path(QStringLiteral("imagenes"));
        return std::make_unique<Intake>(
            options,
            [catalogue = catalogueAlias_, reference = referenceAlias_, images, beforeOpening] {
                if (beforeOpening) {
                    beforeOpening();
                }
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

    void aDeletedDocumentsFileIsImportedAgain_data()
    {
        QTest::addColumn<bool>("olderWorkstation");
        QTest::newRow("deleted here") << false;
        // Its delete leaves the digest behind, pointing at whatever document takes the id.
        QTest::newRow("deleted by an older workstation") << true;
    }

    // The document a file became is deleted and its id goes to the next import: the same file
    // dropped again is a new document, not a duplicate of the unrelated one under that id.
    void aDeletedDocumentsFileIsImportedAgain()
    {
        QFETCH(bool, olderWorkstation);
        const QByteArray first = bmpPage(72, 56, olderWorkstation ? 43 : 41);
        writeFile(folder_ + QStringLiteral("/primero.bmp"), first);
        auto watcher = intake();
        const QList<qint64> imported = twoLooks(*watcher).imported;
        QCOMPARE(imported.size(), 1);
        const QString id = QString::number(imported.first());
        if (olderWorkstation) {
            test::exec(*db_, QStringLiteral("delete from SCAN0002 where id=") + id);
        } else {
            auto session = test::sessionOn(test::EngineDatabases::connectTo(catalogueAlias_),
                                           test::EngineDatabases::connectTo(referenceAlias_),
                                           engine_->environment().path(QStringLiteral("imagenes")));
            QVERIFY(session);
            session->document().document.eliminar(imported.first());
        }
        QCOMPARE(test::scalar(*db_, QStringLiteral("select count(*) from SCAN0009 where "
                                                   "id_imagen=") +
                                        id),
                 olderWorkstation ? QStringLiteral("1") : QStringLiteral("0"));

        writeFile(folder_ + QStringLiteral("/segundo.bmp"),
                  bmpPage(72, 56, olderWorkstation ? 44 : 42));
        const QList<qint64> other = twoLooks(*watcher).imported;
        QCOMPARE(other, imported); // the freed id, taken again

        writeFile(folder_ + QStringLiteral("/primero-otra-vez.bmp"), first);
        log_.clear();
        const IntakePass again = twoLooks(*watcher);
        QCOMPARE(again.duplicates, 0);
        QCOMPARE(again.imported.size(), 1);
        QVERIFY(again.imported.first() != imported.first());
        QVERIFY2(!log_.join(QLatin1Char('\n')).contains(QStringLiteral("Duplicado")),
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
        // Nobody looked: the document waits for a person's review.
        QCOMPARE(column("por_revisar").toInt(), 1);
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

    // A name is taken as the bytes it is: one that is not UTF-8 is imported, filed under the same
    // bytes and shown with U+FFFD; control characters in a name are shown escaped, so that no
    // name breaks or forges a line of the log.
    void oddNamesAreImportedAndShownOnOneLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Latin-1 ñ")
            << QByteArray("factura_a\xF1o_2024.bmp") << QStringLiteral("factura_a\uFFFDo_2024.bmp");
        QTest::newRow("cut UTF-8") << QByteArray("a\xC3.bmp") << QStringLiteral("a\uFFFD.bmp");
        QTest::newRow("forged line")
            << QByteArray("x\n01.01.2024 00:00:00 otra: Importado: y.bmp")
            << QStringLiteral("x\\n01.01.2024 00:00:00 otra: Importado: y.bmp");
        QTest::newRow("escape and tab")
            << QByteArray("a\x1b[2J\tb\r.bmp") << QStringLiteral("a\\x1b[2J\\tb\\r.bmp");
    }

    void oddNamesAreImportedAndShownOnOneLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        writeRaw(fileNameBytes(folder_) + '/' + bytes, bmpPage(64, 40, 3 + cases_ % 50));
        auto watcher = intake();
        const QList<qint64> imported = twoLooks(*watcher).imported;
        QCOMPARE(imported.size(), 1);
        struct stat filed {};
        const QByteArray filedPath = fileNameBytes(folder_) + "/procesados/" + bytes;
        // Qt's own removal of the suite's folder would not find a name that is not UTF-8.
        const auto removed = qScopeGuard([&] { ::unlink(filedPath.constData()); });
        QCOMPARE(::lstat(filedPath.constData(), &filed), 0);
        const QString line = QStringLiteral("Importado: %1, documento %2")
                                 .arg(shown, QString::number(imported.first()));
        QCOMPARE(log_, QStringList{line});
        const QStringList lines = logLines(folder_);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral(": ") + line), qPrintable(lines.first()));
        QCOMPARE(test::scalar(*db_, QStringLiteral("select archivo from SCAN0009 where "
                                                   "id_imagen=") +
                                        QString::number(imported.first())),
                 readableFileName(rawName(bytes)));
    }

    // A refused file whose reason file would have too long a name: filed with the reason beside
    // it under a shortened name, and the file after it is imported in the same look.
    void aLongNameIsRefusedBesideAShortenedReason_data()
    {
        QTest::addColumn<bool>("takenAlready");
        QTest::newRow("255 bytes") << false;
        QTest::newRow("255 bytes, the name taken in rechazados/") << true;
    }

    void aLongNameIsRefusedBesideAShortenedReason()
    {
        QFETCH(bool, takenAlready);
        const QString name = QString(120, QChar(0x00F1)) + QStringLiteral("abcdefghijk.pdf");
        QCOMPARE(fileNameBytes(name).size(), 255);
        if (takenAlready) {
            QVERIFY(QDir().mkpath(folder_ + QStringLiteral("/rechazados")));
            writeFile(folder_ + QStringLiteral("/rechazados/") + name, "before");
        }
        writeFile(folder_ + QLatin1Char('/') + name, "%PDF? no, only words\n");
        writeFile(folder_ + QStringLiteral("/zz.bmp"), bmpPage(64, 44, 11 + cases_ % 40));
        auto watcher = intake();
        const IntakePass pass = twoLooks(*watcher);
        QCOMPARE(pass.refused, 1);
        QCOMPARE(pass.imported.size(), 1);
        QVERIFY(!QFileInfo::exists(folder_ + QLatin1Char('/') + name));
        QStringList reasons;
        for (const QString& entry : QDir(folder_ + QStringLiteral("/rechazados")).entryList()) {
            if (entry.endsWith(QLatin1String(".txt"))) {
                QVERIFY2(fileNameBytes(entry).size() <= 255, qPrintable(entry));
                QFile file(folder_ + QStringLiteral("/rechazados/") + entry);
                QVERIFY(file.open(QIODevice::ReadOnly));
                reasons << QString::fromUtf8(file.readAll());
            }
        }
        QCOMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().contains(QLatin1String("no es una imagen de un formato")),
                 qPrintable(reasons.first()));
    }

    // rechazados/ not writable for the watcher's user: the refused file stays waiting with one
    // line in the log, and the files after it are filed all the same, look after look.
    void anUnwritableRejectedFolderBlocksOnlyItsFile()
    {
        const QByteArray content = bmpPage(64, 52, 30 + cases_ % 20);
        writeFile(folder_ + QStringLiteral("/original.bmp"), content);
        auto watcher = intake();
        QCOMPARE(twoLooks(*watcher).imported.size(), 1);
        // Refused and listed first, so that it would hold up the duplicate after it.
        writeFile(folder_ + QStringLiteral("/a-roto.pdf"), "%PDF? no, only words\n");
        writeFile(folder_ + QStringLiteral("/copia.bmp"), content);
        log_.clear();
        QVERIFY(watcher->pass().duplicates == 0); // sighted, not yet settled
        const auto open = [](const QString& path, QFileDevice::Permissions rights) {
            QVERIFY(QFile::setPermissions(path, rights));
        };
        const QFileDevice::Permissions all =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        const QString home = QFileInfo(QFileInfo(folder_).path()).filePath();
        const QFileDevice::Permissions homeBefore = QFile::permissions(home);
        open(home, homeBefore | QFileDevice::ExeOther);
        open(folder_, all);
        for (const QString& sub : {QStringLiteral("procesados"), QStringLiteral("en_curso")}) {
            open(folder_ + QLatin1Char('/') + sub, all);
        }
        for (const QString& claim : QDir(folder_ + QStringLiteral("/en_curso"))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            open(folder_ + QStringLiteral("/en_curso/") + claim, all);
        }
        open(folder_ + QStringLiteral("/rechazados"), readOnly);
        const auto restored = qScopeGuard([&] {
            QFile::setPermissions(home, homeBefore);
            QFile::setPermissions(folder_ + QStringLiteral("/rechazados"), all);
        });
        IntakePass second;
        IntakePass third;
        {
            const AsOrdinaryUser ordinary;
            QVERIFY(ordinary.active());
            second = watcher->pass();
            third = watcher->pass();
        }
        QCOMPARE(second.duplicates, 1);
        QCOMPARE(second.refused + third.refused, 0);
        QVERIFY(QFileInfo::exists(folder_ + QStringLiteral("/procesados/copia.bmp")));
        QVERIFY(QFileInfo::exists(folder_ + QStringLiteral("/a-roto.pdf")));
        QStringList unfiled;
        for (const QString& line : log_) {
            if (line.contains(QLatin1String("a-roto.pdf"))) {
                unfiled << line;
            }
        }
        QCOMPARE(unfiled.size(), 1);
        QVERIFY2(
            unfiled.first().startsWith(QStringLiteral("Sin archivar: a-roto.pdf se queda en ")),
            qPrintable(unfiled.first()));
    }

    // Whatever a layer below raises reaches the watcher's event handler as Error, which it
    // tells and goes on from: the next look imports the file.
    void anyFailureOfALookIsAnError()
    {
        writeFile(folder_ + QStringLiteral("/tras-fallo.bmp"), bmpPage(64, 60, 50 + cases_ % 10));
        int opened = 0;
        auto watcher = intake([&opened] {
            if (opened++ == 0) {
                throw std::out_of_range("no such row");
            }
        });
        QVERIFY_THROWS_EXCEPTION(Error, watcher->pass());
        QCOMPARE(twoLooks(*watcher).imported.size(), 1);
    }

    // What the engine said reaches the log, the file's watcher and the person as the sentence of
    // what to do, not as the engine's text.
    void theEngineIsToldInSpanish()
    {
        test::exec(*db_, QStringLiteral("create trigger ocupado before insert on SCAN0002 "
                                        "begin select raise(abort, 'database is locked'); end"));
        const auto dropped = qScopeGuard(
            [&] { test::exec(*db_, QStringLiteral("drop trigger if exists ocupado")); });
        writeFile(folder_ + QStringLiteral("/ocupado.bmp"), bmpPage(60, 52, 10 + cases_ % 20));
        auto watcher = intake();
        QString told;
        for (int look = 0; look < 4 && told.isEmpty(); ++look) {
            try {
                watcher->pass();
            } catch (const Error& e) {
                told = e.message();
            }
        }
        QVERIFY2(told.contains(QStringLiteral("ocupada por otro puesto")), qPrintable(told));
        const QString logged = log_.join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QStringLiteral("Sin importar por ahora: ocupado.bmp: ")) &&
                     logged.contains(QStringLiteral("ocupada por otro puesto")) &&
                     !logged.contains(QStringLiteral("database is locked")),
                 qPrintable(logged));
    }

    // A save that keeps failing: the file waits, and each try takes the pages and text read the
    // first time; once the catalogue takes it, the document is made of them.
    void aRetriedFileIsReadOnce()
    {
        test::exec(*db_, QStringLiteral("create trigger sin_altas before insert on SCAN0002 "
                                        "begin select raise(abort, 'catálogo averiado'); end"));
        const auto dropped = qScopeGuard(
            [&] { test::exec(*db_, QStringLiteral("drop trigger if exists sin_altas")); });
        writeFile(folder_ + QStringLiteral("/reintento.bmp"), bmpPage(64, 56, 40 + cases_ % 20));
        const qint64 before = documents();
        auto watcher = intake();
        int failures = 0;
        QList<qint64> imported;
        for (int look = 0; look < 8 && imported.isEmpty(); ++look) {
            if (failures == 3) {
                test::exec(*db_, QStringLiteral("drop trigger if exists sin_altas"));
            }
            try {
                imported += watcher->pass().imported;
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(QStringLiteral("catálogo averiado")),
                         qPrintable(e.message()));
                ++failures;
            }
        }
        QCOMPARE(failures, 3);
        QCOMPARE(imported.size(), 1);
        QCOMPARE(documents(), before + 1);
        QCOMPARE(watcher->filesRead(), 1);
        QCOMPARE(std::count_if(log_.begin(), log_.end(),
                               [](const QString& line) {
                                   return line.startsWith(
                                       QStringLiteral("Sin importar por ahora: reintento.bmp: "));
                               }),
                 3);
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
