// A command connected with connectCommand: what reaches its slot, and where its errors go.
#include "common/error.h"
#include "support/recording_notifier.h"
#include "ui/shared/connect_command.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace tramidoc;

namespace {

// Sends what the commands are connected to.
class Sender final : public QObject {
    Q_OBJECT

signals:
    void chosen(int id);
};

// Records what its command slots were called with; a negative id is refused with an error.
class Commands final : public QObject {
    Q_OBJECT

public:
    // The signal carries an int, so the id arrives here widened to qint64. The check comes before
    // the append, so a refused id leaves no trace in ids: after -1 and then 3, the list holds just
    // 3.
    void abrir(qint64 id)
    {
        if (id < 0) {
            throw Error(QStringLiteral("No existe la imagen"));
        }
        ids << id;
    }
    void refrescar() { ++refreshed; }

    QList<qint64> ids;
    int refreshed = 0;
};

} // namespace

class TestConnectCommand : public QObject {
    Q_OBJECT

private slots:
    void slotsGetTheArgumentsTheyTake()
    {
        Sender sender;
        Commands commands;
        int seen = 0;
        // Three connections on one signal cover a slot with a wider parameter, a slot that takes
        // no argument and a lambda. One emit of 7 must reach all three, each with as many
        // arguments as it accepts.
        ui::connectCommand(&sender, &Sender::chosen, &commands, &Commands::abrir);
        ui::connectCommand(&sender, &Sender::chosen, &commands, &Commands::refrescar);
        ui::connectCommand(&sender, &Sender::chosen, &commands, [&seen](int id) { seen = id; });
        emit sender.chosen(7);
        QCOMPARE(commands.ids, QList<qint64>{7});
        QCOMPARE(commands.refreshed, 1);
        QCOMPARE(seen, 7);
    }

    void anErrorIsShownAndTheNextSignalStillRuns()
    {
        // The notifier is not handed to connectCommand; that it exists while the signal is sent is
        // enough for errors() to hold the message.
        test::RecordingNotifier notifier;
        Sender sender;
        Commands commands;
        ui::connectCommand(&sender, &Sender::chosen, &commands, &Commands::abrir);
        // The exception must end inside the connection. If it came out of this emit, the test
        // would stop here and the second signal would never be sent.
        emit sender.chosen(-1);
        QCOMPARE(notifier.errors(), QStringList{QStringLiteral("No existe la imagen")});
        emit sender.chosen(3);
        QCOMPARE(commands.ids, QList<qint64>{3});
    }

    // What the engine or the system said reaches the person as a sentence in Spanish.
    void anEngineErrorIsShownInSpanish()
    {
        test::RecordingNotifier notifier;
        Sender sender;
        Sender other;
        Commands commands;
        ui::connectCommand(&sender, &Sender::chosen, &commands, [] {
            throw Error(QStringLiteral("57P01: FATAL: terminating connection due to administrator "
                                       "command\n08S01: server closed the connection"));
        });
        // The second sender keeps the two failures apart, so each emit runs one failing slot. This
        // one throws a plain std::runtime_error, which shows that exceptions other than Error are
        // turned into a message too.
        ui::connectCommand(&other, &Sender::chosen, &commands,
                           [] { throw std::runtime_error("HY000: database is locked"); });
        // The expected log line has to be announced before the emit that writes it, and QTest
        // fails the test if it never comes. The raw text goes to the log while the person gets the
        // sentence in Spanish.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("57P01")));
        emit sender.chosen(1);
        QTest::ignoreMessage(QtWarningMsg, "HY000: database is locked");
        emit other.chosen(1);
        QCOMPARE(
            notifier.errors(),
            (QStringList{QStringLiteral("El servidor de la base de datos se reinició o se está "
                                        "deteniendo; vuelva a intentarlo en unos momentos y, "
                                        "si sigue, avise a quien administra el servidor"),
                         QStringLiteral("La base de datos está ocupada por otro puesto; "
                                        "vuelva a intentarlo en unos momentos")}));
    }

    void theConnectionEndsWithTheReceiver()
    {
        Sender sender;
        auto commands = std::make_unique<Commands>();
        int calls = 0;
        // A lambda has no lifetime Qt can follow, so the receiver given beside it decides how long
        // the connection lasts. Once commands is destroyed the second signal finds no slot, and
        // calls stays at 1.
        ui::connectCommand(&sender, &Sender::chosen, commands.get(), [&calls] { ++calls; });
        emit sender.chosen(1);
        commands.reset();
        emit sender.chosen(2);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestConnectCommand)
#include "test_connect_command.moc"
