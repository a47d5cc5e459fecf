#include "common/program_identity.h"
#include "common/settings_store.h"
#include "common/text_routines.h"
#include "common/user_registry.h"
#include "support/fixed_clock.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QFile>
#include <QTest>

using namespace tramidoc;

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }
    void cleanup() { env_.reset(); }

    void seedsFromIniOnceAndKeepsIt()
    {
        const QString ini =
            env_->writeFile(QStringLiteral("work/tramidoc.ini"), "[CONFIGURACION]\r\nICONOS=1\r\n");
        QCOMPARE(leo_ini({}, QStringLiteral("CONFIGURACION"), QStringLiteral("ICONOS")),
                 QStringLiteral("1"));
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
        QTest::newRow("case-insensitive section and key")
            << QByteArray("[configuracion]\nuserftp=Guest \n") << "Configuracion"
            << "UserFtp"
            << "Guest ";
        QTest::newRow("found in a later section")
            << QByteArray("[CONFIGURACION]\nICONOS=0\n[OTRA]\nUSERFTP=guest\n") << "CONFIGURACION"
            << "USERFTP"
            << "guest";
        QTest::newRow("only before the section")
            << QByteArray("USERFTP=early\n[CONFIGURACION]\nICONOS=0\n") << "CONFIGURACION"
            << "USERFTP"
            << "";
        QTest::newRow("header with a leading blank")
            << QByteArray(" [CONFIGURACION]\nUSERFTP=guest\n") << "CONFIGURACION"
            << "USERFTP"
            << "";
        QTest::newRow("blanks around the equals sign")
            << QByteArray("[CONFIGURACION]\nICONOS = 1\n") << "CONFIGURACION"
            << "ICONOS"
            << "";
        QTest::newRow("first occurrence wins") << QByteArray("[A]\nK=one\nK=two\n") << "A"
                                               << "K"
                                               << "one";
        QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\nK=Año\n") << "A"
                                                    << "K"
                                                    << "Año";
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
        QCOMPARE(file.readAll(), QByteArray("[A]\nK=file\n"));
    }

    void namedIniFileNamesTheProgram()
    {
        env_->writeFile(QStringLiteral("work/ADUANA.INI"), "[S]\nK=v\n");
        QCOMPARE(leo_ini(QStringLiteral("ADUANA.INI"), QStringLiteral("S"), QStringLiteral("K")),
                 QStringLiteral("v"));
        QVERIFY(UserRegistry().keyExists(QStringLiteral("Software\\Norvalia\\ADUANA\\Ini\\S")));
    }

    void programValues()
    {
        QCOMPARE(leo_registro(QStringLiteral("CERT123")), QString());
        salvo_registro(QStringLiteral("CERT123"), QStringLiteral("JUAN PEREZ"));
        QCOMPARE(leo_registro(QStringLiteral("cert123")), QStringLiteral("JUAN PEREZ"));

        salvo_registro(QStringLiteral("DESA"), QStringLiteral("1"));
        QCOMPARE(leo_registro_entero(QStringLiteral("DESA")), 0); // a string is not an integer
        QVERIFY(!es_desarrollo());
        salvo_registro_entero(QStringLiteral("DESA"), 1);
        QVERIFY(es_desarrollo());
    }

    void quendaBecomesBrisol()
    {
        program::setExecutableFileName(QStringLiteral("quenda"));
        salvo_registro(QStringLiteral("X"), QStringLiteral("y"));
        QVERIFY(UserRegistry().keyExists(QStringLiteral("Software\\Norvalia\\BRISOL")));
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }

    void versionIsRecorded()
    {
        registro_version();
        const auto version = UserRegistry().readString(
            QStringLiteral("Software\\Norvalia\\tramidoc"), QStringLiteral("Version"));
        QCOMPARE(version, std::optional<QString>(doy_version(4)));
        QCOMPARE(doy_version(0), QString());
        QCOMPARE(doy_version(2).count(QLatin1Char('.')), 1);
    }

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
        test::FixedClock clock(QDateTime(day, QTime(12, 0)));
        QCOMPARE(es_temporada_fiestas(), holiday);
    }

    void temporaryDirectory()
    {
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
