/*
 * Checks how certificates are found, listed, read, unlocked and imported, using real PKCS#12 files
 * written into a store folder inside an isolated environment. A test first sets up the
 * environment, then a fixed clock or a recording notifier where it needs one, then the files, and
 * only after that calls TX509Certificate or PersonalStore. The notifier plays the user: it hands
 * out queued password answers and keeps the messages, so a test can count the questions asked.
 * Several tests overwrite files while keeping their size and times, which shows whether an answer
 * came from the store's index or from the file.
 */
#include "common/error.h"
#include "signing/certificate.h"
#include "signing/personal_store.h"
#include "support/fixed_clock.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tramidoc;
using test::RecordingNotifier;
using test::TestCertificates;

namespace {

// One file of a test store: common name, serial byte, validity relative to the fixed clock.
struct StoreFile {
    QString name;
    QString commonName;
    // Tells apart files that share a common name: SerialNumber() returns it in hexadecimal, so
    // 0x02 reads as "02".
    char serial;
    // Both offsets count from fixedMoment(): negative is in the past, and an end of 0 is the very
    // second the clock shows.
    qint64 startSecs;
    qint64 endSecs;
    // When false, the file holds the certificate without its private key.
    bool withKey = true;
};

constexpr qint64 kDay = 24 * 60 * 60;
constexpr qint64 kHour = 60 * 60;

// Seconds precision, as certificates keep it.
QDateTime fixedMoment()
{
    // Each call gives the same moment, so writeStore() and the clock of a test agree without
    // sharing a variable.
    return QDateTime(QDate(2026, 6, 15), QTime(10, 0), Qt::LocalTime);
}

QString storeFolder(const test::IsolatedEnvironment& env)
{
    // writeStore() and some tests spell the same folder as a relative path for writeFile(). The
    // two spellings must change together, or the tests look in a folder they did not fill.
    return env.path(QStringLiteral("data/Norvalia/certificados"));
}

// Files are written in the order given, which need not be their name order; a test uses that to
// tell the two apart.
void writeStore(const test::IsolatedEnvironment& env, const QList<StoreFile>& files)
{
    const QDateTime now = fixedMoment();
    for (const StoreFile& file : files) {
        // The empty second field leaves the issuer unset, and QByteArray(1, byte) makes a serial
        // of exactly one byte.
        auto cert = TestCertificates::make(
            {QStringLiteral("/C=UY/CN=") + file.commonName, QString(), QByteArray(1, file.serial),
             now.addSecs(file.startSecs), now.addSecs(file.endSecs)});
        env.writeFile(QStringLiteral("data/Norvalia/certificados/") + file.name,
                      TestCertificates::pkcs12(cert.get(), file.withKey));
    }
}

// Writes `content` over a store file and gives it back its size and modification time, as a
// change that the file's stamp cannot show.
void replaceKeepingStamp(const QString& path, const QByteArray& content)
{
    // Taken before the file is opened, because opening for writing empties it and moves its
    // modification time.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The new content must have the old length, or the size would give the change away. A failed
    // check returns from this helper only: the test counts as failed, but its caller goes on.
    QCOMPARE(content.size(), static_cast<qsizetype>(before.st_size));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes what is buffered. If it came after utimensat(), that late write would move
    // the modification time again.
    file.close();
    // utimensat() expects the access time first and the modification time second. Both keep their
    // nanoseconds, so even a stamp finer than a second matches.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// With Kind::Input this is the number of times a password was asked for.
qsizetype count(const RecordingNotifier& notes, RecordingNotifier::Message::Kind kind)
{
    return notes.texts(kind).size();
}

} // namespace

// Lets the list travel through addColumn() and QFETCH. The macro has to stand outside any
// namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(QList<StoreFile>)

class TestCertificate : public QObject {
    Q_OBJECT

private slots:
    void loadByCommonName_data()
    {
        QTest::addColumn<QList<StoreFile>>("files");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("serial"); // empty: not found

        const QString juan = QStringLiteral("Juan Pérez");
        // b.p12 comes later by name and would win, but it ended a day ago, so the answer falls
        // back to a.p12 with serial 01.
        QTest::newRow("later expired twin skipped")
            << QList<StoreFile>{{QStringLiteral("a.p12"), juan, 0x01, -kDay, 30 * kDay},
                                {QStringLiteral("b.p12"), juan, 0x02, -30 * kDay, -kDay}}
            << juan << QStringLiteral("01");
        // b.pfx is written first and must still win, so it is the name order that decides and not
        // the order of creation. The pair also covers both file extensions.
        QTest::newRow("both valid: the later in name order")
            << QList<StoreFile>{{QStringLiteral("b.pfx"), juan, 0x02, -kDay, 30 * kDay},
                                {QStringLiteral("a.p12"), juan, 0x01, -kDay, 30 * kDay}}
            << juan << QStringLiteral("02");
        // The end equals the clock's second, so a certificate is valid only while its end lies
        // strictly ahead.
        QTest::newRow("expiring this very second is expired")
            << QList<StoreFile>{{QStringLiteral("a.p12"), juan, 0x01, -kDay, 0}} << juan
            << QString();
        // This lookup does not look at the start of validity. The filtered list in
        // comboListsCurrentCertificatesWithKey() does.
        QTest::newRow("not yet valid is still taken")
            << QList<StoreFile>{{QStringLiteral("a.p12"), juan, 0x01, kDay, 30 * kDay}} << juan
            << QStringLiteral("01");
        QTest::newRow("case counts")
            << QList<StoreFile>{{QStringLiteral("a.p12"), juan, 0x01, -kDay, 30 * kDay}}
            << juan.toUpper() << QString();
        // Empty but for z.p12, which the test adds to every row.
        QTest::newRow("empty store") << QList<StoreFile>{} << juan << QString();
    }

    void loadByCommonName()
    {
        QFETCH(QList<StoreFile>, files);
        QFETCH(QString, wanted);
        QFETCH(QString, serial);
        test::IsolatedEnvironment env;
        test::FixedClock clock(fixedMoment());
        RecordingNotifier notes;
        writeStore(env, files);
        // Gives the object something to hold before the search under test: serial 7F, which no row
        // uses.
        writeStore(env, {{QStringLiteral("z.p12"), QStringLiteral("Otro"), 0x7F, -kDay, kDay}});

        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Otro")));
        // An empty expected serial stands for "not found", so one column gives both the result and
        // the serial.
        QCOMPARE(certificate.LoadByCommonName(wanted), !serial.isEmpty());
        // A failed search keeps what was held.
        QCOMPARE(certificate.SerialNumber(), serial.isEmpty() ? QStringLiteral("7F") : serial);
        // The files carry no password, so opening them must not ask for one.
        QCOMPARE(count(notes, RecordingNotifier::Message::Kind::Input), 0);
    }

    void comboListsCurrentCertificatesWithKey()
    {
        test::IsolatedEnvironment env;
        test::FixedClock clock(fixedMoment());
        // Each file differs in one point: Beta has no key, Gamma and Epsilon start two and four
        // hours from now, Delta ends in two hours, and alfa appears twice. The lower-case alfa
        // also checks the sorting.
        writeStore(env,
                   {
                       {QStringLiteral("1.p12"), QStringLiteral("Zeta"), 1, -kDay, kDay},
                       {QStringLiteral("2.p12"), QStringLiteral("alfa"), 2, -kDay, kDay},
                       {QStringLiteral("3.p12"), QStringLiteral("Beta"), 3, -kDay, kDay, false},
                       {QStringLiteral("4.p12"), QStringLiteral("Gamma"), 4, 2 * kHour, kDay},
                       {QStringLiteral("5.p12"), QStringLiteral("Delta"), 5, -kDay, 2 * kHour},
                       {QStringLiteral("6.p12"), QStringLiteral("Epsilon"), 6, 4 * kHour, kDay},
                       {QStringLiteral("7.p12"), QStringLiteral("alfa"), 7, -kDay, kDay},
                   });
        const TX509Certificate certificate;
        // Beta is dropped for its missing key. Delta, ending in two hours, and Epsilon, starting
        // in four, are dropped too, while Gamma, starting in two, stays. That fits a validity
        // check made for a moment between two and four hours ahead of the clock.
        QCOMPARE(certificate.cargo_combo_certificados(true, true),
                 (QStringList{QStringLiteral("alfa"), QStringLiteral("alfa"),
                              QStringLiteral("Gamma"), QStringLiteral("Zeta")}));
        // With both filters off the seven files are listed. alfa comes before Beta, so case does
        // not count in the sorting, and equal names are not merged.
        QCOMPARE(
            certificate.cargo_combo_certificados(false, false),
            (QStringList{QStringLiteral("alfa"), QStringLiteral("alfa"), QStringLiteral("Beta"),
                         QStringLiteral("Delta"), QStringLiteral("Epsilon"),
                         QStringLiteral("Gamma"), QStringLiteral("Zeta")}));
    }

    void indexSparesUnchangedFiles()
    {
        test::IsolatedEnvironment env;
        test::FixedClock clock(fixedMoment());
        RecordingNotifier notes;
        writeStore(env, {{QStringLiteral("a.p12"), QStringLiteral("Uno"), 1, -kDay, kDay},
                         {QStringLiteral("b.p12"), QStringLiteral("Dos"), 2, -kDay, kDay},
                         {QStringLiteral("c.p12"), QStringLiteral("Tres"), 3, -kDay, kDay}});
        // This first search leaves the index behind. The object is a temporary, so the later
        // checks cannot draw on anything it held.
        QVERIFY(TX509Certificate().LoadByCommonName(QStringLiteral("Uno")));

        const QString index = storeFolder(env) + QStringLiteral("/.certificate-index");
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(index).constData(), &info), 0);
        // The mask removes the file-type bits, leaving the permissions: read and write for the
        // owner alone.
        QCOMPARE(info.st_mode & 0777U, 0600U);
        unsigned char* keyDer = nullptr;
        // Given a null pointer, i2d_PrivateKey() allocates the buffer itself and the caller must
        // free it. The QByteArray takes its own copy, so the buffer can go before the key is used.
        const int keySize = i2d_PrivateKey(TestCertificates::key(), &keyDer);
        const QByteArray key(reinterpret_cast<const char*>(keyDer), keySize);
        OPENSSL_free(keyDer);
        QVERIFY(!readAll(index).contains(key.toBase64()));

        // Files a later run has no reason to open may be anything: they are not read.
        for (const char* name : {"b.p12", "c.p12"}) {
            const QString path = storeFolder(env) + QLatin1Char('/') + QLatin1String(name);
            // Same size and times but nothing except x inside, so any attempt to open the file
            // would fail and show that it was read.
            replaceKeepingStamp(path, QByteArray(QFileInfo(path).size(), 'x'));
        }
        StoreListing<StoreCertificate> listed = PersonalStore().certificates();
        // Two of the three files are junk by now, yet all three are listed, which is possible only
        // from the index.
        QCOMPARE(listed.found.size(), std::size_t{3});
        QCOMPARE(listed.leftOut, QStringList());
        TX509Certificate later;
        QVERIFY(later.LoadByCommonName(QStringLiteral("Uno")));
        QVERIFY(later.privateKey() != nullptr);
        // Here the index does lead to b.p12, and opening it finds the junk. The search fails, and
        // the object keeps Uno with serial 01.
        QVERIFY(!later.LoadByCommonName(QStringLiteral("Dos")));
        QCOMPARE(later.SerialNumber(), QStringLiteral("01"));

        // A file found broken on opening, and one whose stamp moved, are read again.
        QFile touched(storeFolder(env) + QStringLiteral("/c.p12"));
        // ReadWrite leaves the content as it is, so only the modification time changes;
        // setFileTime() needs the file to be open.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(fixedMoment().addDays(1), QFileDevice::FileModificationTime));
        touched.close();
        listed = PersonalStore().certificates();
        // Only a.p12 is left. b.p12 was found broken by the search for Dos, and the moved stamp of
        // c.p12 made the store read it again.
        QCOMPARE(listed.found.size(), std::size_t{1});
        QCOMPARE(listed.leftOut.size(), 2);
        QCOMPARE(count(notes, RecordingNotifier::Message::Kind::Input), 0);
    }

    void indexThatNoLongerFitsIsReadAgain()
    {
        test::IsolatedEnvironment env;
        test::FixedClock clock(fixedMoment());
        // The names Uno and Dos have the same length, which lets the two files come out equally
        // long, as replaceKeepingStamp() requires.
        writeStore(env, {{QStringLiteral("a.p12"), QStringLiteral("Uno"), 1, -kDay, kDay},
                         {QStringLiteral("b.p12"), QStringLiteral("Dos"), 2, -kDay, kDay}});
        QVERIFY(TX509Certificate().LoadByCommonName(QStringLiteral("Uno")));

        // The two files trade contents but keep their stamps: the index now says the opposite.
        const QString a = storeFolder(env) + QStringLiteral("/a.p12");
        const QString b = storeFolder(env) + QStringLiteral("/b.p12");
        // Both contents are read before either file is overwritten; otherwise the second copy
        // would put back what the first had just written.
        const QByteArray first = readAll(a);
        const QByteArray second = readAll(b);
        replaceKeepingStamp(a, second);
        replaceKeepingStamp(b, first);

        TX509Certificate certificate;
        // The index still ties Uno to a.p12, which now holds Dos. The name in the opened file has
        // to be checked against the one sought, and serial 01 proves that the search went on to
        // b.p12.
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Uno")));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("01"));
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Dos")));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("02"));
    }

    void cargo_datos_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("serialHex");
        QTest::addColumn<QString>("serialDec");
        QTest::addColumn<QString>("rut");
        QTest::addColumn<QString>("uniqueId");

        const QString plain = QStringLiteral("/C=UY/O=Despachos/CN=Ana");
        const QString ca = QStringLiteral("/C=UY/O=Correo/CN=CA");
        // The top bit of 0x80 is set, so the encoding puts a zero byte in front to keep the number
        // positive. The hexadecimal form shows that byte; the decimal form, 2148606515, does not
        // change with it.
        QTest::newRow("serial with a leading zero byte")
            << plain << ca << QByteArray::fromHex("80112233") << QStringLiteral("0080112233")
            << QStringLiteral("2148606515") << QString() << QStringLiteral("CN=CA,O=Correo,C=UY");
        // Thirteen bytes do not fit in a 64-bit integer, so the decimal form needs big-number
        // arithmetic.
        QTest::newRow("long serial")
            << plain << ca << QByteArray::fromHex("0123456789abcdef0123456789")
            << QStringLiteral("0123456789ABCDEF0123456789")
            << QStringLiteral("90144042682896311822508713865") << QString()
            << QStringLiteral("CN=CA,O=Correo,C=UY");
        QTest::newRow("serial zero")
            << plain << ca << QByteArray(1, '\0') << QStringLiteral("00") << QStringLiteral("0")
            << QString() << QStringLiteral("CN=CA,O=Correo,C=UY");
        // Thirteen digits follow RUC and the result is the first twelve: 2112345600189 gives
        // 211234560018.
        QTest::newRow("RUT after /SN=RUC")
            << QStringLiteral("/C=UY/CN=Ana/serialNumber=RUC2112345600189") << ca
            << QByteArray(1, 5) << QStringLiteral("05") << QStringLiteral("5")
            << QStringLiteral("211234560018") << QStringLiteral("CN=CA,O=Correo,C=UY");
        QTest::newRow("short RUC gives what there is")
            << QStringLiteral("/CN=Ana/serialNumber=RUC1234") << ca << QByteArray(1, 5)
            << QStringLiteral("05") << QStringLiteral("5") << QStringLiteral("1234")
            << QStringLiteral("CN=CA,O=Correo,C=UY");
        // Without the RUC prefix the attribute is not taken for a RUT, and the result is empty.
        QTest::newRow("serial attribute without RUC")
            << QStringLiteral("/CN=Ana/serialNumber=CI12345678") << ca << QByteArray(1, 5)
            << QStringLiteral("05") << QStringLiteral("5") << QString()
            << QStringLiteral("CN=CA,O=Correo,C=UY");
        // The issuer is written in reverse, last field first. The e-mail appears as E, and the
        // unique identifier under its dotted number, 2.5.4.45.
        QTest::newRow("issuer with a unique-identifier field and e-mail")
            << plain
            << QStringLiteral("/C=UY/O=Correo/x500UniqueIdentifier=ID-77/emailAddress=ca@correo.uy/"
                              "CN=CA Raíz")
            << QByteArray(1, 9) << QStringLiteral("09") << QStringLiteral("9") << QString()
            << QStringLiteral("CN=CA Raíz,E=ca@correo.uy,2.5.4.45=ID-77,O=Correo,C=UY");
    }

    void cargo_datos()
    {
        QFETCH(QString, subject);
        QFETCH(QString, issuer);
        QFETCH(QByteArray, serial);
        test::IsolatedEnvironment env;
        // Certificates keep UTC; a zone away from it shows a missed conversion.
        env.setVariable("TZ", QByteArray("America/Montevideo"));
        // Read after the zone is set, so that the dates below are built in it. There is no fixed
        // clock here: the validity has to surround the real present.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime from(now.date().addDays(-1), QTime(8, 30), Qt::LocalTime);
        const QDateTime to(now.date().addDays(300), QTime(17, 45, 10), Qt::LocalTime);
        auto cert = TestCertificates::make({subject, issuer, serial, from, to});
        // The last argument is the friendly name stored in the file, which the test expects back
        // as the subject's FullName.
        env.writeFile(
            QStringLiteral("data/Norvalia/certificados/a.p12"),
            TestCertificates::pkcs12(cert.get(), true, QString(), QStringLiteral("Mi firma")));

        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Ana")));
        QTEST(certificate.SerialNumber(), "serialHex");
        QTEST(certificate.Subject().SerialNumber, "serialHex");
        QTEST(certificate.SerialNumberDec(), "serialDec");
        QTEST(certificate.Rut(), "rut");
        QTEST(certificate.Issuer().UniqueID, "uniqueId");
        QCOMPARE(certificate.ValidFrom(), from);
        // Comparing two QDateTime values compares instants, so the line above would also accept a
        // value left in UTC. Reading the clock time shows that difference: 8:30 in this zone is
        // 11:30 in UTC.
        QCOMPARE(certificate.ValidFrom().time(), QTime(8, 30));
        QCOMPARE(certificate.ValidTo(), to);
        QCOMPARE(certificate.Subject().FullName, QStringLiteral("Mi firma"));
        // The friendly name belongs to the holder's certificate, so the issuer's full name is its
        // common name.
        QCOMPARE(certificate.Issuer().FullName, certificate.Issuer().CommonName);
        QCOMPARE(certificate.Issuer().Country, QStringLiteral("UY"));
    }

    void passwordProtectedFiles_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QStringList>("answers"); // a null string cancels
        QTest::addColumn<bool>("loads");

        // The ñ matters: PKCS#12 does not use the password's UTF-8 bytes as they are, so a wrong
        // conversion would show as a wrong password.
        QTest::newRow("legacy export, right password")
            << true << QStringList{QStringLiteral("clave ñ")} << true;
        QTest::newRow("legacy export, wrong then right")
            << true << QStringList{QStringLiteral("mala"), QStringLiteral("clave ñ")} << true;
        QTest::newRow("cancelled") << false << QStringList{QString()} << false;
        // Three wrong answers end the matter; the count of questions below fails if a fourth is
        // asked.
        QTest::newRow("wrong three times")
            << false << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
            << false;
    }

    void passwordProtectedFiles()
    {
        QFETCH(bool, legacy);
        QFETCH(QStringList, answers);
        QFETCH(bool, loads);
        test::IsolatedEnvironment env;
        RecordingNotifier notes;
        for (const QString& answer : std::as_const(answers)) {
            // A null string becomes "no answer", which is how a cancelled prompt is queued.
            notes.answerInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        }
        auto cert = TestCertificates::make(QStringLiteral("Protegido"));
        const QString password = QStringLiteral("clave ñ");
        env.writeFile(QStringLiteral("data/Norvalia/certificados/p.p12"),
                      legacy ? TestCertificates::legacyPkcs12(cert.get(), password, env.root())
                             : TestCertificates::pkcs12(cert.get(), true, password));

        TX509Certificate certificate;
        QCOMPARE(certificate.LoadByCommonName(QStringLiteral("Protegido")), loads);
        const QStringList wrong = notes.errors();
        // One error for each wrong answer: the right one and a cancellation give none. Wrong then
        // right is 2 - 1 = 1, cancelled is 1 - 1 = 0, three wrong is 3. contains(QString())
        // matches an empty string as well as a null one, so a row with an empty password would
        // upset this sum.
        QCOMPARE(wrong.size(),
                 answers.size() - (loads ? 1 : 0) - (answers.contains(QString()) ? 1 : 0));
        for (const QString& text : wrong) {
            QCOMPARE(text,
                     QStringLiteral("La contraseña del certificado \"p.p12\" no es correcta."));
        }
        if (loads) {
            QVERIFY(certificate.privateKey() != nullptr);
        }
        // Asked once per run: nothing more is asked, right or not.
        QCOMPARE(certificate.LoadByCommonName(QStringLiteral("Protegido")), loads);
        QCOMPARE(count(notes, RecordingNotifier::Message::Kind::Input), answers.size());
        QCOMPARE(notes.unanswered(), 0);
    }

    void openTellsWhyAFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("reason");

        auto cert = TestCertificates::make(QStringLiteral("Protegido"));
        QTest::newRow("not PKCS#12") << "roto.p12" << QByteArray("not a certificate")
                                     << u"El archivo \"roto.p12\" no es un certificado PKCS#12."_qs;
        QTest::newRow("password cancelled")
            << "p.p12" << TestCertificates::pkcs12(cert.get(), true, QStringLiteral("clave"))
            << u"El certificado \"p.p12\" quedó sin abrir: falta su contraseña."_qs;
        // A null QByteArray means that no file is written. An empty but non-null one would create
        // a file.
        QTest::newRow("gone") << "ido.p12" << QByteArray()
                              << u"El certificado \"ido.p12\" ya no está en el almacén."_qs;
    }

    void openTellsWhyAFileIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        test::IsolatedEnvironment env;
        RecordingNotifier notes;
        // Queued for every row, though only p.p12 has a password to ask for.
        notes.answerInput(std::nullopt);
        const QString path = storeFolder(env) + QLatin1Char('/') + name;
        if (!content.isNull()) {
            env.writeFile(QStringLiteral("data/Norvalia/certificados/") + name, content);
        }
        // A refusal comes back as a value whose text is meant for the user; it is not thrown.
        const Refusable<StoreEntry> entry = PersonalStore().open(path);
        QVERIFY(!entry);
        QCOMPARE(entry.error().text, reason);
    }

    // A file that cannot be read is a failure, not a refusal; the lookup still tells nothing.
    void openFailsOnAnUnreadableFile()
    {
        test::IsolatedEnvironment env;
        RecordingNotifier notes;
        const QString path = storeFolder(env) + QStringLiteral("/carpeta.p12");
        // A folder with a certificate's name exists but cannot be read as a file. Unlike removed
        // permissions, this also holds when the tests run as root.
        QVERIFY(QDir().mkpath(path));
        QVERIFY_THROWS_EXCEPTION(Error, static_cast<void>(PersonalStore().open(path)));
        // The search meets the same folder and passes over it, answering only that nothing was
        // found.
        QVERIFY(!TX509Certificate().LoadByCommonName(QStringLiteral("Protegido")));
        QCOMPARE(notes.texts(RecordingNotifier::Message::Kind::Warning).size(), 0);
    }

    void importCopiesIntoPrivateStore()
    {
        test::IsolatedEnvironment env;
        RecordingNotifier notes;
        // One answer for the whole test, since the import is the only step expected to ask.
        notes.answerInput(QStringLiteral("secreto"));
        auto cert = TestCertificates::make(QStringLiteral("Importado"));
        const QString source =
            env.writeFile(QStringLiteral("descargas/firma.pfx"),
                          TestCertificates::pkcs12(cert.get(), true, QStringLiteral("secreto")));

        const PersonalStore store;
        const QString stored = store.importFile(source);
        QCOMPARE(stored, storeFolder(env) + QStringLiteral("/firma.pfx"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(stored).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777U, 0600U);
        QCOMPARE(::stat(QFile::encodeName(storeFolder(env)).constData(), &info), 0);
        // The folder is closed to others as well, so that not even the file names can be listed.
        QCOMPARE(info.st_mode & 0777U, 0700U);

        // The password given for the import serves the stored copy in the same run.
        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Importado")));
        QCOMPARE(count(notes, RecordingNotifier::Message::Kind::Input), 1);

        // The store already has a firma.pfx. A second import under that name throws, even with
        // identical content.
        QVERIFY_THROWS_EXCEPTION(Error, store.importFile(source));
        const QString junk =
            env.writeFile(QStringLiteral("descargas/roto.p12"), QByteArray("not a certificate"));
        QVERIFY_THROWS_EXCEPTION(Error, store.importFile(junk));
        // The failed import must leave nothing behind, or later searches would meet a broken file.
        QVERIFY(!QFileInfo::exists(storeFolder(env) + QStringLiteral("/roto.p12")));
    }
};

// The password questions go to the recording notifier, so a main without a graphical interface is
// enough.
QTEST_GUILESS_MAIN(TestCertificate)
#include "test_certificate.moc"
