/*
 * Tests the per-user settings store, a JSON file addressed by backslash-separated keys and typed
 * values. The tests cover matching without regard to case, values read as the wrong type, damaged
 * files, permissions and simultaneous writers. Each test creates its IsolatedEnvironment before
 * the UserRegistry, so that the registry's file lies inside it. Reading a damaged file gives no
 * value and tells the notifier; writing to it throws an Error with the same message.
 */
#include "common/error.h"
#include "common/user_registry.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tramidoc;

class TestUserRegistry : public QObject {
    Q_OBJECT

private slots:
    void keepsTypesAndIgnoresCase()
    {
        test::IsolatedEnvironment env;
        UserRegistry registry;
        const QString key = QStringLiteral("Software\\Norvalia\\Proxy");
        QVERIFY(!registry.keyExists(key));
        registry.writeString(key, QStringLiteral("HOST"), QStringLiteral("proxy.local"));
        registry.writeInteger(key, QStringLiteral("PORT"), 3128);
        // The key was written with capitals and is looked up without them.
        QVERIFY(registry.keyExists(QStringLiteral("software\\norvalia\\proxy")));
        QCOMPARE(registry.readString(key, QStringLiteral("host")),
                 std::optional<QString>(QStringLiteral("proxy.local")));
        QCOMPARE(registry.readInteger(key, QStringLiteral("PORT")), std::optional<qint64>(3128));
        // A value of the other type reads as absent: nothing is converted and nothing is thrown.
        QCOMPARE(registry.readInteger(key, QStringLiteral("HOST")), std::nullopt);
        QCOMPARE(registry.readString(key, QStringLiteral("PORT")), std::nullopt);
        QCOMPARE(registry.readString(key, QStringLiteral("USER")), std::nullopt);
    }

    // A damaged file is told in Spanish, the place of the damage included, and left as it is.
    void damagedFileIsToldInSpanish_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        // The text is 20 characters long and stops right after the 1, where another digit could
        // still follow, so the place told is 20.
        QTest::newRow("cut in a number") << QByteArray("{\"Software\": {\"a\": 1")
                                         << "termina dentro de un número en el carácter 20";
        // After the 1 the parser accepts a comma or a closing brace, so the damage is told as an
        // unclosed object.
        QTest::newRow("no comma") << QByteArray("{\"a\": 1 \"b\": 2}") << "objeto sin cerrar";
        QTest::newRow("garbage after") << QByteArray("{} x") << "datos sobrantes al final";
        // This is well-formed JSON, but the settings need an object at the top.
        QTest::newRow("a list") << QByteArray("[1, 2]") << "no contiene un objeto JSON";
    }

    void damagedFileIsToldInSpanish()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        test::IsolatedEnvironment env;
        UserRegistry registry;
        // writeFile takes a path relative to the environment, while filePath gives an absolute
        // one.
        const QString file =
            env.writeFile(QDir(env.path({})).relativeFilePath(registry.filePath()), content);
        test::RecordingNotifier notifier;
        QCOMPARE(registry.readString(QStringLiteral("Software"), QStringLiteral("a")),
                 std::nullopt);
        QString failure;
        try {
            registry.writeString(QStringLiteral("Software"), QStringLiteral("a"),
                                 QStringLiteral("b"));
        } catch (const Error& e) {
            failure = e.message();
        }
        // The read gave the one notice; the write reported by exception and added none.
        QCOMPARE(notifier.errors().size(), 1);
        const QString message = notifier.errors().first();
        QCOMPARE(failure, message);
        QVERIFY2(message.startsWith(QStringLiteral("El archivo ") + file +
                                    QStringLiteral(" está dañado (")) &&
                     message.contains(problem) &&
                     message.endsWith(QStringLiteral("Se deja sin cambios.")),
                 qPrintable(message));
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    void fileIsPrivate()
    {
        test::IsolatedEnvironment env;
        UserRegistry registry;
        registry.writeString(QStringLiteral("Software\\Norvalia"), QStringLiteral("a"),
                             QStringLiteral("b"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(registry.filePath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777U, 0600U);
        const QString dir = QFileInfo(registry.filePath()).absolutePath();
        // The folder counts as well as the file: 0700 keeps other users from entering it.
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777U, 0700U);
    }

    // Many writers at once: every write lands, the file always parses.
    void concurrentWritersNeverTear()
    {
        test::IsolatedEnvironment env;
        const QString key = QStringLiteral("Software\\Norvalia\\tramidoc");
        constexpr int kWriters = 4;
        constexpr int kWrites = 25;
        // Worker threads count their errors here, because a QVERIFY inside one would merely leave
        // the lambda, and an exception escaping a thread ends the whole program.
        std::atomic<int> failures{0};
        std::vector<std::thread> writers;
        writers.reserve(kWriters);
        for (int w = 0; w < kWriters; ++w) {
            // w is copied because the loop goes on changing it. The counter is shared by reference
            // and outlives the threads, which are joined below.
            writers.emplace_back([w, key, &failures] {
                // Each thread has its own object, so the writers cannot rely on a lock held inside
                // a shared one.
                UserRegistry registry;
                for (int i = 0; i < kWrites; ++i) {
                    try {
                        // The names differ, from W0_0 to W3_24, so an update lost to another
                        // writer shows as one of the 100 values missing.
                        registry.writeInteger(key, QStringLiteral("W%1_%2").arg(w).arg(i), i);
                    } catch (const Error&) {
                        ++failures;
                    }
                }
            });
        }
        // All the threads must have ended before the counter and the file are read.
        for (auto& writer : writers) {
            writer.join();
        }
        QCOMPARE(failures.load(), 0);
        UserRegistry registry;
        for (int w = 0; w < kWriters; ++w) {
            for (int i = 0; i < kWrites; ++i) {
                QCOMPARE(registry.readInteger(key, QStringLiteral("W%1_%2").arg(w).arg(i)),
                         std::optional<qint64>(i));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUserRegistry)
#include "test_user_registry.moc"
