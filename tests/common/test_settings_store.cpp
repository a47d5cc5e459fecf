/*
 * Checks how settings are read and written: values seeded from an INI file, values kept in the
 * user's own settings file, and a few answers derived from the version, the clock and the
 * environment. leo_ini looks in the stored settings first and then in the INI file, whose value it
 * copies into the settings when it is not empty; salvo_ini and salvo_registro write to the
 * settings alone. Each test or data row runs in a new IsolatedEnvironment with the program named
 * tramidoc, which decides both the seed file and the key that values are stored under.
 */
#include "common/error.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "common/text_routines.h"
#include "common/user_registry.h"
#include "support/fixed_clock.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

using namespace tramidoc;

namespace {
// The first parts of the version the build declares, taken apart by CMake.
QString buildVersion(int parts)
{
    const QStringList all{QString::number(TEST_VERSION_MAJOR), QString::number(TEST_VERSION_MINOR),
                          QString::number(TEST_VERSION_PATCH), QString::number(TEST_VERSION_TWEAK)};
    // Limits the count to the four parts there are: 2 gives "major.minor", 0 gives an empty text
    // and 6 gives all four. first() must not be asked for more entries than the list has.
    return all.first(qBound(0, parts, 4)).join(QLatin1Char('.'));
}
} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        // Set again for each test, so a test that changes the name cannot affect the next one,
        // even if it fails halfway.
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }
    // Destroys the environment before init() builds the next one, so the two never exist at the
    // same time.
    void cleanup() { env_.reset(); }

    void seedsFromIniOnceAndKeepsIt()
    {
        const QString ini =
            env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[CONFIGURACION]\r\nICONOS=1\r\n");
        QCOMPARE(leo_ini({}, QStringLiteral("CONFIGURACION"), QStringLiteral("ICONOS")),
                 QStringLiteral("1"));
        // With the INI file gone, the second read can be answered only from the copy that the
        // first one made.
        QFile::remove(ini);
        QCOMPARE(leo_ini({}, QStringLiteral("CONFIGURACION"), QStringLiteral("ICONOS")),
                 QStringLiteral("1"));
        QCOMPARE(UserRegistry().readString(
                     QStringLiteral("Software\\Norvalia\\tramidoc\\Ini\\CONFIGURACION"),
                     QStringLiteral("ICONOS")),
                 std::optional<QString>(QStringLiteral("1")));
    }

    void iniLookup_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << QByteArray("[CONFIGURACION]\nUSERFTP=guest\n") << "CONFIGURACION"
                               << "USERFTP"
                               << "guest";
        // Section and key are compared without regard to case, but the value is taken as it
        // stands, down to the trailing blank in "Guest ".
        QTest::newRow("case-insensitive section and key")
            << QByteArray("[configuracion]\nuserftp=Guest \n") << "Configuracion"
            << "UserFtp"
            << "Guest ";
        // The section header only marks where the search begins. It does not stop at the next
        // header, so a key under [OTRA] is found for CONFIGURACION.
        QTest::newRow("found in a later section")
            << QByteArray("[CONFIGURACION]\nICONOS=0\n[OTRA]\nUSERFTP=guest\n") << "CONFIGURACION"
            << "USERFTP"
            << "guest";
        // Lines ahead of the header do not count, even when the key matches.
        QTest::newRow("only before the section")
            << QByteArray("USERFTP=early\n[CONFIGURACION]\nICONOS=0\n") << "CONFIGURACION"
            << "USERFTP"
            << "";
        // The bracket must be the first character of the line; with a blank before it, the section
        // is not found at all.
        QTest::newRow("header with a leading blank")
            << QByteArray(" [CONFIGURACION]\nUSERFTP=guest\n") << "CONFIGURACION"
            << "USERFTP"
            << "";
        // The key must be followed directly by the equals sign, so "ICONOS = 1" does not match
        // ICONOS.
        QTest::newRow("blanks around the equals sign")
            << QByteArray("[CONFIGURACION]\nICONOS = 1\n") << "CONFIGURACION"
            << "ICONOS"
            << "";
        QTest::newRow("first occurrence wins") << QByteArray("[A]\nK=one\nK=two\n") << "A"
                                               << "K"
                                               << "one";
        // The mark must be skipped, or the first line would not begin with the bracket and the
        // section would be missed.
        QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\nK=Año\n") << "A"
                                                    << "K"
                                                    << "Año";
        // The lone byte F1 is not valid UTF-8 here, so the text has to be read as Latin-1, where
        // it is ñ.
        QTest::newRow("latin-1 without mark") << QByteArray("[A]\nK=A\xF1o\n") << "A"
                                              << "K"
                                              << "Año";
    }

    void iniLookup()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        env_->writeFile(QStringLiteral("work/tramidoc.ini"), ini);
        QCOMPARE(leo_ini({}, section, key), expected);
    }

    void emptyIniValueIsNeverCopied()
    {
        const QString ini = env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[A]\nK=\n");
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QString());
        // Read again from the file while the stored value stays empty.
        env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[A]\nK=later\n");
        // Had the first read stored the empty value as a final answer, the change in the file
        // would never be seen.
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("later"));
        Q_UNUSED(ini);
    }

    void storedValueWinsOverIni()
    {
        env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[A]\nK=file\n");
        salvo_ini({}, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("saved"));
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("saved"));
        QFile file(env_->path(QStringLiteral("work/tramidoc.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Saving goes to the settings only; the INI file keeps its bytes and still says "file".
        QCOMPARE(file.readAll(), QByteArray("[A]\nK=file\n"));
    }

    void namedIniFileNamesTheProgram()
    {
        env_->writeFile(QStringLiteral("work/ADUANA.INI"), "[S]\nK=v\n");
        QCOMPARE(leo_ini(QStringLiteral("ADUANA.INI"), QStringLiteral("S"), QStringLiteral("K")),
                 QStringLiteral("v"));
        // The file name without its extension takes the place of the program name in the key:
        // ADUANA.INI stores under ADUANA, not under tramidoc.
        QVERIFY(UserRegistry().keyExists(QStringLiteral("Software\\Norvalia\\ADUANA\\Ini\\S")));
    }

    void seedIsNotReadFromTheStartFolder()
    {
        env_->writeFile(QStringLiteral("elsewhere/tramidoc.ini"), "[A]\nK=ajeno\n");
        env_->writeFile(QStringLiteral("elsewhere/OTRO.INI"), "[A]\nK=ajeno\n");
        // Both files now lie in the current folder, so a lookup by bare relative name would find
        // them. Neither the program's own INI nor one named by the caller may be taken from there.
        QVERIFY(QDir::setCurrent(env_->path(QStringLiteral("elsewhere"))));
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QString());
        QCOMPARE(leo_ini(QStringLiteral("OTRO.INI"), QStringLiteral("A"), QStringLiteral("K")),
                 QString());
        // The program's folder under the data directory is a place where seeds are read. The empty
        // answer above must not have been remembered, or this value would stay hidden.
        env_->writeFile(QStringLiteral("data/tramidoc/tramidoc.ini"), "[A]\nK=propio\n");
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("propio"));
    }

    // A settings file that cannot be read or parsed may be the person's only copy: it is told
    // (which file, why) once, read as empty, and never written over.
    void unusableSettingsAreLeftAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray(
            "{\"Software\\\\Norvalia\\\\tramidoc\\\\Ini\\\\A\": {\"K\": \"guardado\"");
        QTest::newRow("not an object") << QByteArray("[\"K\", \"guardado\"]\n");
        // The length is given because the first byte is zero: without it the array would end there
        // and be empty, which this test takes to mean a folder. Four bytes, a blank and the eight
        // letters make 13.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe guardado", 13);
        // Empty content is the sign for the test to create a folder at the path of the settings
        // file.
        QTest::newRow("a folder in its place") << QByteArray();
    }

    void unusableSettingsAreLeftAsTheyAre()
    {
        QFETCH(QByteArray, content);
        test::RecordingNotifier notes;
        const QString path = UserRegistry::defaultFilePath();
        if (content.isEmpty()) {
            QVERIFY(QDir().mkpath(path));
        } else {
            env_->writeFile(QStringLiteral("config/Norvalia/registro.json"), content);
        }
        env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[A]\nK=semilla\n");

        // The seed still answers although its value cannot be copied into the settings, so reading
        // goes on working with a damaged file.
        QCOMPARE(leo_ini({}, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("semilla"));
        QCOMPARE(leo_ini({}, QStringLiteral("B"), QStringLiteral("K")), QString());
        // Two lookups have met the bad file by now, yet there is a single message.
        QCOMPARE(notes.errors().size(), 1);
        QVERIFY2(notes.errors().first().contains(path), qPrintable(notes.errors().first()));

        // Three ways of writing: an INI value, a program value and an integer. Each must throw an
        // Error that names the file rather than drop the value silently.
        for (const auto& write : std::initializer_list<std::function<void()>>{
                 [] {
                     salvo_ini({}, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("x"));
                 },
                 [] { salvo_registro(QStringLiteral("CERT1"), QStringLiteral("x")); },
                 [] { writeRegistryInteger(QStringLiteral("DESA"), 1); },
             }) {
            try {
                write();
                QFAIL("a write to an unusable settings file succeeded");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            }
        }
        // Stands outside the try block on purpose: it also writes to the settings, but a failure
        // to record the version must not throw.
        registro_version();

        if (content.isEmpty()) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Compared after every kind of write has been tried, so it shows that none of them
            // touched the file.
            QCOMPARE(file.readAll(), content);
        }
        // Nothing beside it either: no temporary copy, no lock left.
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("registro.json")});
    }

    void programValues()
    {
        QCOMPARE(leo_registro(QStringLiteral("CERT123")), QString());
        salvo_registro(QStringLiteral("CERT123"), QStringLiteral("JUAN PEREZ"));
        // Names are found whatever their case: CERT123 is read back as cert123.
        QCOMPARE(leo_registro(QStringLiteral("cert123")), QStringLiteral("JUAN PEREZ"));

        salvo_registro(QStringLiteral("DESA"), QStringLiteral("1"));
        // The type is stored with the value, so the text "1" reads as the integer 0.
        // es_desarrollo() needs the integer, and becomes true only after writeRegistryInteger.
        QCOMPARE(leo_registro_entero(QStringLiteral("DESA")), 0); // a string is not an integer
        QVERIFY(!es_desarrollo());
        writeRegistryInteger(QStringLiteral("DESA"), 1);
        QVERIFY(es_desarrollo());
    }

    void quendaBecomesBrisol()
    {
        program::setExecutableFileName(QStringLiteral("quenda"));
        salvo_registro(QStringLiteral("X"), QStringLiteral("y"));
        // The executable name is not always used as it is in the key: quenda is stored under
        // BRISOL.
        QVERIFY(UserRegistry().keyExists(QStringLiteral("Software\\Norvalia\\BRISOL")));
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }

    void versionIsRecorded()
    {
        registro_version();
        const auto version = UserRegistry().readString(
            QStringLiteral("Software\\Norvalia\\tramidoc"), QStringLiteral("Version"));
        // All four parts are recorded, so builds that differ only in the last one can be told
        // apart.
        QCOMPARE(version, std::optional<QString>(buildVersion(4)));
    }

    void versionParts_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("none") << 0;
        QTest::newRow("major") << 1;
        QTest::newRow("major and minor") << 2;
        QTest::newRow("all four") << 4;
        QTest::newRow("more than there are") << 6;
    }

    void versionParts()
    {
        QFETCH(int, parts);
        // A count beyond four gives the full version and zero gives an empty text, in both the
        // program and the helper.
        QCOMPARE(doy_version(parts), buildVersion(parts));
    }

    // The season runs across the new year and includes both ends, so the rows take the first and
    // last day and the day on either side.
    void holidaySeason_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("holiday");
        QTest::newRow("19 December") << QDate(2026, 12, 19) << false;
        QTest::newRow("20 December") << QDate(2026, 12, 20) << true;
        QTest::newRow("6 January") << QDate(2027, 1, 6) << true;
        QTest::newRow("7 January") << QDate(2027, 1, 7) << false;
    }

    void holidaySeason()
    {
        QFETCH(QDate, day);
        QFETCH(bool, holiday);
        // Stops the clock at noon of the given day for as long as this object lives, so the result
        // does not depend on when the test runs.
        test::FixedClock clock(QDateTime(day, QTime(12, 0)));
        QCOMPARE(es_temporada_fiestas(), holiday);
    }

    void temporaryDirectory()
    {
        // Removed first so that only TEMP can supply the folder. Its trailing slash is dropped,
        // and with both variables unset the result is empty instead of a default folder.
        env_->setVariable("TMPDIR", std::nullopt);
        env_->setVariable("TEMP", QByteArray("/var/tmp/"));
        QCOMPARE(doy_directorio_temp(), QStringLiteral("/var/tmp"));
        env_->setVariable("TEMP", std::nullopt);
        QCOMPARE(doy_directorio_temp(), QString());
    }

private:
    std::unique_ptr<test::IsolatedEnvironment> env_;
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
