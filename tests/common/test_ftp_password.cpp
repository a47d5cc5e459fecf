/*
 * Checks where the FTP password ends up when it starts out in the user's settings, in the seed INI
 * file, in the secret store, or in several of these at once. Each test plants its values, asks for
 * the current password, then reads the stores back to see what was moved and what was left. A
 * fresh isolated environment per data row keeps one row's password from answering for the next.
 * One test covers the move itself, the other a secret store file that cannot be parsed.
 */
#include "common/ftp_password.h"
#include "common/program_identity.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "common/user_registry.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QFile>
#include <QTest>

using namespace tramidoc;

namespace {

const QString kSection = QStringLiteral("CONFIGURACION");
const QString kName = QStringLiteral("PASSFTP");

QByteArray fileBytes(const QString& path)
{
    // A file that is absent or cannot be opened reads as empty, so a search for a password in it
    // finds nothing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The FTP password found in the plain settings or the seed INI file goes to the secret store.
class TestFtpPassword : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        program::setExecutableFileName(QStringLiteral("tramidoc"));
        // The file route of the secret store: no session bus.
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // With the address variable unset, a D-Bus client may still look for a socket in the
        // runtime folder; pointing that folder into the environment keeps the session's real bus
        // out of reach.
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env_->path(QStringLiteral("tmp"))));
    }
    void cleanup() { env_.reset(); }

    // Together the rows fix the precedence: settings first, then the kept password, then the INI
    // file. With nueva4, vieja4 and semilla4 in those places, nueva4 wins; without a settings
    // value, guardada3 beats semilla3.
    void movesPlainPasswords_data()
    {
        QTest::addColumn<QString>("inSettings");
        QTest::addColumn<QString>("inIni");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed into the settings") << "plano1"
                                                 << ""
                                                 << ""
                                                 << "plano1";
        QTest::newRow("seed INI, none kept") << ""
                                             << "semilla2"
                                             << ""
                                             << "semilla2";
        QTest::newRow("seed INI, one kept") << ""
                                            << "semilla3"
                                            << "guardada3"
                                            << "guardada3";
        QTest::newRow("settings newer than the kept one") << "nueva4"
                                                          << "semilla4"
                                                          << "vieja4"
                                                          << "nueva4";
        QTest::newRow("none anywhere") << ""
                                       << ""
                                       << ""
                                       << "";
    }

    void movesPlainPasswords()
    {
        QFETCH(QString, inSettings);
        QFETCH(QString, inIni);
        QFETCH(QString, kept);
        QFETCH(QString, expected);
        test::RecordingNotifier notes;
        const QString key = settings::iniKey({}, kSection);
        // An empty column means the source is not written at all, rather than written with an
        // empty value.
        if (!inSettings.isEmpty()) {
            UserRegistry().writeString(key, kName, inSettings);
        }
        if (!inIni.isEmpty()) {
            env_->writeFile(QStringLiteral("work/tramidoc.ini"),
                            "[CONFIGURACION]\nUSERFTP=scan\nPASSFTP=" + inIni.toUtf8() + "\n");
        }
        if (!kept.isEmpty()) {
            secret_store::store(QStringLiteral("Norvalia"), kName, kept);
        }

        QCOMPARE(ftp_password::current(), expected);
        // Twice: the second start finds it where the first put it.
        QCOMPARE(ftp_password::current(), expected);
        // With no password anywhere the store must hold no entry, which is different from holding
        // an empty one.
        QCOMPARE(secret_store::lookup(QStringLiteral("Norvalia"), kName),
                 expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
        const QByteArray plain = fileBytes(UserRegistry::defaultFilePath());
        // Every byte array contains the empty one, so empty columns have to be let through before
        // the search.
        for (const QString& value : {inSettings, inIni, kept}) {
            QVERIFY(value.isEmpty() || !plain.contains(value.toUtf8()));
        }
        // The rest of the INI file still seeds as before.
        if (!inIni.isEmpty()) {
            QCOMPARE(leo_ini({}, kSection, QStringLiteral("USERFTP")), QStringLiteral("scan"));
        }
        QCOMPARE(notes.errors(), QStringList());
    }

    // When the secret store cannot take it, the password is used and stays where it was.
    void keptInPlaceWhenTheSecretStoreRefuses()
    {
        test::RecordingNotifier notes;
        const QString key = settings::iniKey({}, kSection);
        UserRegistry().writeString(key, kName, QStringLiteral("plano"));
        // JSON cut off after its key, so it cannot be parsed.
        const QByteArray broken("{\"Norvalia\": ");
        env_->writeFile(QStringLiteral("config/Norvalia/secretos.json"), broken);

        QCOMPARE(ftp_password::current(), QStringLiteral("plano"));
        QCOMPARE(UserRegistry().readString(key, kName),
                 std::optional<QString>(QStringLiteral("plano")));
        // Byte for byte the same: the unreadable file is not overwritten with a new one, which
        // would lose whatever it held.
        QCOMPARE(fileBytes(secret_store::filePath()), broken);
        QVERIFY(!notes.errors().isEmpty());
        // The error has to name the file, so that the user can find it.
        QVERIFY(notes.errors().join(QLatin1Char('\n')).contains(secret_store::filePath()));
    }
};

QTEST_GUILESS_MAIN(TestFtpPassword)
#include "test_ftp_password.moc"
