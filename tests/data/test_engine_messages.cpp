// Engine and system texts as the person reads them.
#include "common/error.h"
#include "data/engine_messages.h"

#include <QTest>

#include <cerrno>

namespace {

// Expected both alone and after the program's heading, with its capital in either place.
const QString kRestart = QStringLiteral(
    "El servidor de la base de datos se reinició o se está deteniendo; vuelva a intentarlo en "
    "unos momentos y, si sigue, avise a quien administra el servidor");
// Only for rows where the sentence opens a line; after words such as "Error: " the expected text
// starts in lower case and is written out in its row.
const QString kLocked =
    QStringLiteral("La base de datos está ocupada por otro puesto; vuelva a intentarlo en unos "
                   "momentos");
// Starts in lower case because it is expected only after a colon.
const QString kAccess = QStringLiteral(
    "no tiene permiso para usar ese archivo o carpeta; pida acceso a quien administra el equipo");

} // namespace

// Covers the two translations, forPerson for messages in general and connectionFailure for a
// failed connect, plus what forPerson leaves in the log.
class TestEngineMessages : public QObject {
    Q_OBJECT

private slots:
    void forPerson_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The heading's lines end in \r, while the engine's diagnostics are separated by \n. The
        // heading must come through untouched, with only the text after it replaced.
        const QString opening = QStringLiteral("No se pudo abrir la base de datos de Imagenes\r"
                                               "ODBC: DBSCAN\r");
        // Two diagnostics become one sentence. 08S01 alone gives the lost-link text further down,
        // so the restart has to win over it.
        QTest::newRow("server restarted, with the lost link after it")
            << QStringLiteral("57P01: FATAL: terminating connection due to administrator "
                              "command\n08S01: server closed the connection unexpectedly")
            << kRestart;
        QTest::newRow("after the program's heading")
            << opening + QStringLiteral("57P01: FATAL: terminating connection due to "
                                        "administrator command")
            << opening + kRestart;
        // HY000 is the general error state: in this table it stands before a busy, a full and a
        // read-only database, so the wording has to decide.
        QTest::newRow("sqlite locked") << QStringLiteral("HY000: database is locked") << kLocked;
        // Following a colon, the sentence continues the line and its first letter becomes small.
        QTest::newRow("after the program's words")
            << QStringLiteral("Error: HY000: database is locked")
            << QStringLiteral("Error: la base de datos está ocupada por otro puesto; vuelva a "
                              "intentarlo en unos momentos");
        QTest::newRow("postgresql lock")
            << QStringLiteral("55P03: ERROR: could not obtain lock") << kLocked;
        // The driver's prefix in brackets stands between the state and the words and must not hide
        // them.
        QTest::newRow("mariadb lock wait")
            << QStringLiteral("HY000: [ma-3.1.18]Lock wait timeout exceeded; try restarting "
                              "transaction")
            << kLocked;
        // The file named in parentheses is carried into the sentence, in quotes.
        QTest::newRow("sqlite full, naming the file")
            << QStringLiteral("HY000: database or disk is full (/srv/tramidoc.db)")
            << QStringLiteral("No hay espacio en el disco de la base de datos "
                              "\"/srv/tramidoc.db\"; libere espacio en ese disco y vuelva a "
                              "intentarlo");
        // This message has a quoted name too, but it is a path inside the server's own storage,
        // and the person's text leaves it out.
        QTest::newRow("postgresql disk full")
            << QStringLiteral("53100: ERROR: could not extend file \"base/1/2\": No space left "
                              "on device")
            << QStringLiteral("No hay espacio en el disco de la base de datos; libere espacio en "
                              "ese disco y vuelva a intentarlo");
        QTest::newRow("read-only sqlite")
            << QStringLiteral("HY000: attempt to write a readonly database")
            << QStringLiteral("La base de datos es de solo lectura; pida permiso de escritura a "
                              "quien la administra");
        // The same state as the second line of the first row, now with nothing before it to
        // explain the loss.
        QTest::newRow("lost link alone")
            << QStringLiteral("08S01: [unixODBC]Could not send Query(connection dead)")
            << QStringLiteral("Se perdió la conexión con el servidor de la base de datos; "
                              "compruebe la red y vuelva a intentarlo");
        QTest::newRow("timeout") << QStringLiteral("HYT00: Query timeout expired")
                                 << QStringLiteral("La base de datos tardó demasiado en "
                                                   "responder; vuelva a intentarlo");
        // What is not recognised comes back whole, state included, so that no information is lost.
        QTest::newRow("unknown engine text stays")
            << QStringLiteral("42S02: no such table: SCAN0099")
            << QStringLiteral("42S02: no such table: SCAN0099");
        // Only the known line is replaced; the unknown one stays with its line break. The sentence
        // opens a new line and so keeps its capital, unlike after "Error: ".
        QTest::newRow("unknown before a known one keeps its line")
            << QStringLiteral("01000: aviso\nHY000: database is locked")
            << QStringLiteral("01000: aviso\n") + kLocked;
        // qt_error_string supplies the text for the error code, so the row follows what Qt gives
        // on this system rather than a copy typed here. The program's words and the file name
        // before it stay.
        QTest::newRow("permission denied after a file")
            << QStringLiteral("No se pudo grabar la imagen \"/img/00000001.img\": ") +
                   qt_error_string(EACCES)
            << QStringLiteral("No se pudo grabar la imagen \"/img/00000001.img\": ") + kAccess;
        QTest::newRow("file name too long")
            << QStringLiteral("No se pudo leer \"x\": ") + qt_error_string(ENAMETOOLONG)
            << QStringLiteral("No se pudo leer \"x\": el nombre del archivo es demasiado largo; "
                              "acórtelo o use una carpeta de nombre más corto");
        // With no words before it, the system text becomes a sentence of its own and starts with a
        // capital.
        QTest::newRow("system text alone")
            << qt_error_string(EROFS)
            << QStringLiteral("El disco es de solo lectura; use otro disco o pida que lo "
                              "habiliten para escribir");
        // Begins like the system's text for EACCES but goes on after it; a match on part of the
        // words would wrongly replace it.
        QTest::newRow("system text inside words stays")
            << QStringLiteral("Permission denied twice")
            << QStringLiteral("Permission denied twice");
        // Text the program wrote itself is already meant for the person and passes unchanged.
        QTest::newRow("program's own text")
            << QStringLiteral("La carpeta no existe") << QStringLiteral("La carpeta no existe");
    }

    void forPerson()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(tramidoc::engine_messages::forPerson(message), shown);
    }

    // The engine's text is not lost: it is what the log gets.
    void theEngineTextGoesToTheLog()
    {
        // ignoreMessage has to come before the call and is itself a check: the test fails if the
        // warning never appears. An Error with a single text logs that text and shows its
        // translation.
        QTest::ignoreMessage(QtWarningMsg, "HY000: database is locked");
        QCOMPARE(tramidoc::engine_messages::forPerson(
                     tramidoc::Error(QStringLiteral("HY000: database is locked"))),
                 kLocked);
        // With two texts, the second goes to the log and the first is shown as it is.
        QTest::ignoreMessage(QtWarningMsg, "IM002: Data source name not found");
        QCOMPARE(tramidoc::engine_messages::forPerson(
                     tramidoc::Error(QStringLiteral("La fuente de datos no existe"),
                                     QStringLiteral("IM002: Data source name not found"))),
                 QStringLiteral("La fuente de datos no existe"));
    }

    // These rows go through connectionFailure, whose answers suit a connect: whether the server
    // was reached, the password accepted and the database found.
    void connectionFailures_data()
    {
        QTest::addColumn<QString>("diagnostics");
        QTest::addColumn<QString>("reason");
        // Shared by the closed-port rows of both engines, whose diagnostics have neither state nor
        // wording in common.
        const QString reached = QStringLiteral("No se pudo llegar al servidor de la base de datos; "
                                               "compruebe que esté en marcha y que la red llegue a "
                                               "él");
        const QString refused = QStringLiteral(
            "El servidor de la base de datos rechazó el usuario o la contraseña; compruebe la "
            "contraseña de la base de datos (tramidocctl config secret DBPASS)");
        // PostgreSQL's driver reports 08001 for a wrong password, a closed port and a missing
        // database alike, so the server's words must tell them apart.
        QTest::newRow("postgresql password")
            << QStringLiteral("08001: connection to server at \"127.0.0.1\", port 5432 failed: "
                              "FATAL:  password authentication failed for user \"sysdba\"")
            << refused;
        QTest::newRow("mariadb password")
            << QStringLiteral("28000: [ma-3.1.18]Access denied for user 'sysdba'@'localhost'")
            << refused;
        // The diagnostic runs over two lines, the second a hint from the client library; the
        // reason is in the first.
        QTest::newRow("postgresql closed port")
            << QStringLiteral("08001: connection to server at \"127.0.0.1\", port 1 failed: "
                              "Connection refused\n\tIs the server running on that host?")
            << reached;
        QTest::newRow("mariadb closed port")
            << QStringLiteral("HY000: [ma-3.1.18]Can't connect to MySQL server on '127.0.0.1' "
                              "(111)")
            << reached;
        // The host is quoted as well and comes first, so taking the first quoted text would name
        // the server instead of "nada".
        QTest::newRow("postgresql missing database")
            << QStringLiteral("08001: connection to server at \"127.0.0.1\", port 5432 failed: "
                              "FATAL:  database \"nada\" does not exist")
            << QStringLiteral("La base de datos \"nada\" no existe en el servidor; compruebe su "
                              "nombre en la fuente de datos");
        // Single quotes and another state, yet the same sentence as for PostgreSQL.
        QTest::newRow("mariadb missing database")
            << QStringLiteral("42000: [ma-3.1.18]Unknown database 'nada'")
            << QStringLiteral("La base de datos \"nada\" no existe en el servidor; compruebe su "
                              "nombre en la fuente de datos");
        // Unlike forPerson, which returns unknown text whole, this keeps only the state:
        // "something else" is dropped and HY024 remains to look up.
        QTest::newRow("unknown") << QStringLiteral("HY024: something else")
                                 << QStringLiteral(
                                        "La base de datos rechazó la conexión (código HY024)");
    }

    void connectionFailures()
    {
        QFETCH(QString, diagnostics);
        QFETCH(QString, reason);
        QCOMPARE(tramidoc::engine_messages::connectionFailure(diagnostics), reason);
    }
};

QTEST_GUILESS_MAIN(TestEngineMessages)
#include "test_engine_messages.moc"
