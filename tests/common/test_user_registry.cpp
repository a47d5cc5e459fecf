/*
 * Checks the file-backed settings store for typed values and case-blind names, for the permissions
 * of its file and folder, and for parallel writers. Each slot creates its isolated environment
 * before its first UserRegistry, so the tests start from separate, empty stores and may run in any
 * order.
 */
#include "common/user_registry.h"
#include "support/isolated_environment.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <atomic>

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
        QVERIFY(registry.writeString(key, QStringLiteral("HOST"), QStringLiteral("proxy.local")));
        QVERIFY(registry.writeInteger(key, QStringLiteral("PORT"), 3128));
        // The key was written in mixed case and is looked up in lower case; value names get the
        // same treatment with "host" below.
        QVERIFY(registry.keyExists(QStringLiteral("software\\norvalia\\proxy")));
        QCOMPARE(registry.readString(key, QStringLiteral("host")),
                 std::optional<QString>(QStringLiteral("proxy.local")));
        QCOMPARE(registry.readInteger(key, QStringLiteral("PORT")), std::optional<qint64>(3128));
        // Reading a value as the other type gives nullopt, not a conversion, so a caller cannot
        // tell a wrong type from a missing name such as USER.
        QCOMPARE(registry.readInteger(key, QStringLiteral("HOST")), std::nullopt);
        QCOMPARE(registry.readString(key, QStringLiteral("PORT")), std::nullopt);
        QCOMPARE(registry.readString(key, QStringLiteral("USER")), std::nullopt);
    }

    void fileIsPrivate()
    {
        test::IsolatedEnvironment env;
        UserRegistry registry;
        QVERIFY(registry.writeString(QStringLiteral("Software\\Norvalia"), QStringLiteral("a"),
                                     QStringLiteral("b")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(registry.filePath()).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also holds. What remains must be exactly
        // read and write for the owner, and for the folder 0700.
        QCOMPARE(info.st_mode & 0777U, 0600U);
        const QString dir = QFileInfo(registry.filePath()).absolutePath();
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
        std::atomic<int> failures{0};
        QList<QFuture<void>> writers;
        for (int w = 0; w < kWriters; ++w) {
            // Each writer has a registry object of its own. The counter is captured by reference,
            // which holds because the loop below waits for all writers before the function can
            // return.
            writers.append(QtConcurrent::run([w, key, &failures] {
                UserRegistry registry;
                for (int i = 0; i < kWrites; ++i) {
                    // The names run from W0_0 to W3_24, 100 different values. Were a writer to
                    // save over another's changes from an older reading, its own call could still
                    // succeed, and only the reading back below would show the loss.
                    if (!registry.writeInteger(key, QStringLiteral("W%1_%2").arg(w).arg(i), i)) {
                        ++failures;
                    }
                }
            }));
        }
        for (auto& writer : writers) {
            writer.waitForFinished();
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
