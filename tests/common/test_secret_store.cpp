/*
 * Puts the secret store through its file route: what is stored comes back by service and name, can
 * be replaced and removed, and lands in a JSON file with private permissions. Each test builds its
 * own IsolatedEnvironment and calls withoutBus before it touches the store, because a keyring that
 * answered would take the file out of play. A damaged file shows how errors travel: a lookup tells
 * the notifier, while a store or a remove throws tramidoc::Error.
 */
#include "common/error.h"
#include "common/secret_store.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace ss = tramidoc::secret_store;

// The file route: the tests have no session bus.
class TestSecretStore : public QObject {
    Q_OBJECT

    static unsigned mode(const QString& path)
    {
        struct stat info {};
        // A path that cannot be examined gives 0, which equals neither 0600 nor 0700, so a missing
        // file fails the comparison.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return 0;
        }
        // Drops the file type bits: a regular file's 0100600 becomes 0600.
        return info.st_mode & 0777U;
    }

    static void withoutBus(tramidoc::test::IsolatedEnvironment& env)
    {
        env.setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // Bus libraries also look for a socket under XDG_RUNTIME_DIR when the address is unset, so
        // this must move too.
        env.setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env.path(QStringLiteral("tmp"))));
    }

private slots:
    void keepsSecretsByServiceAndName_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("plain") << QStringLiteral("quillwort");
        QTest::newRow("json and quotes") << QStringLiteral("\"}{'\\\n;=");
        QTest::newRow("non-ascii") << QStringLiteral("contraseña€");
        // An empty secret is still a stored one: the lookup must hold a value here, unlike after a
        // removal.
        QTest::newRow("empty") << QString();
    }

    void keepsSecretsByServiceAndName()
    {
        QFETCH(QString, secret);
        tramidoc::test::IsolatedEnvironment env;
        withoutBus(env);
        QVERIFY(!ss::keyringAvailable());
        QVERIFY(!ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")));

        ss::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"), secret);
        // One neighbour shares the service and the other shares the name; a key made of either
        // half alone would mix them up.
        ss::store(QStringLiteral("Norvalia"), QStringLiteral("FTP"), QStringLiteral("f"));
        ss::store(QStringLiteral("Otro"), QStringLiteral("DBPASS"), QStringLiteral("o"));
        QCOMPARE(ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")), secret);
        QCOMPARE(ss::lookup(QStringLiteral("Otro"), QStringLiteral("DBPASS")), QStringLiteral("o"));

        ss::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"), QStringLiteral("nueva"));
        QCOMPARE(ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")),
                 QStringLiteral("nueva"));

        ss::remove(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"));
        QVERIFY(!ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")));
        QCOMPARE(ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("FTP")),
                 QStringLiteral("f"));
        // Removing what is already gone must not throw.
        ss::remove(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"));
    }

    // A secrets file that cannot be parsed is never written over: it is told and left as it is.
    void unusableFileIsLeftAsItIs()
    {
        tramidoc::test::IsolatedEnvironment env;
        withoutBus(env);
        tramidoc::test::RecordingNotifier notes;
        // Both closing braces are missing, as in a file cut short.
        const QByteArray broken("{\"Norvalia\": {\"DBPASS\": \"vieja\"");
        const QString path = env.writeFile(QStringLiteral("config/Norvalia/secretos.json"), broken);

        QVERIFY(!ss::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")));
        // Stays empty if the store throws nothing, and then the path check below fails.
        QString failure;
        try {
            ss::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"),
                      QStringLiteral("nueva"));
        } catch (const tramidoc::Error& e) {
            failure = e.message();
        }
        QVERIFY2(failure.contains(path), qPrintable(failure));
        QVERIFY_THROWS_EXCEPTION(tramidoc::Error,
                                 ss::remove(QStringLiteral("Norvalia"), QStringLiteral("DBPASS")));
        // The lookup, the store and the remove together give one notice, because the two writes
        // report by exception.
        QCOMPARE(notes.errors().size(), 1);
        QVERIFY(notes.errors().first().contains(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), broken);
    }

    void fileIsTheOwnersOnly()
    {
        tramidoc::test::IsolatedEnvironment env;
        withoutBus(env);
        ss::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"), QStringLiteral("x"));
        const QString path = ss::filePath();
        QCOMPARE(path, env.path(QStringLiteral("config/Norvalia/secretos.json")));
        QCOMPARE(mode(path), 0600U);
        QCOMPARE(mode(QFileInfo(path).absolutePath()), 0700U);
        // No temporary copy is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("secretos.json")});
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
