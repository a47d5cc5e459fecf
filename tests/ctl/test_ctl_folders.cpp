// Folders through the command line: the tree's folder commands and filing images, with the
// refusals the tree gives (system folders, folders that are not empty, blank names).
#include "support/ctl_program.h"

#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTest>

using tramidoc::test::IsolatedEnvironment;
using Run = tramidoc::test::ProgramRun;
using tramidoc::test::ctl;

// Runs the command line's folder and filing commands one after another and checks the exit code,
// the text printed and the tree and listings that follow. The test methods share one environment
// and build on each other in the order they are declared: createRenameDelete leaves folders 6 and
// 7, fileMoveUnfile puts images 1 and 2 in folder 6, and the refusals count on finding exactly
// that. A method run by itself, or moved, would meet other ids and fail.
class TestCtlFolders : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;

    // A failed run gives "(failed)" instead of its output, so a comparison with the expected text,
    // or with an empty one for a silent command, also checks that the command succeeded.
    static QString ok(const QStringList& arguments)
    {
        const Run run = tramidoc::test::ctlOk(arguments);
        return run.code == 0 ? run.out : QStringLiteral("(failed)");
    }

    // The ids a folder lists, newest first.
    static QStringList listed(int folder)
    {
        QStringList ids;
        // The start date lies well before the documents' 15/03/2024, so the date filter hides none
        // of them.
        const QString out =
            ok({QStringLiteral("list"), QStringLiteral("--carpeta"), QString::number(folder),
                QStringLiteral("--desde"), QStringLiteral("01/01/2000")});
        // A row such as "2\tA-2\t..." gives "2". The output ends in a newline, and the empty part
        // after it is skipped; a folder with nothing in it thus gives an empty list, while a
        // failed listing gives one entry, "(failed)".
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            ids.append(line.section(QLatin1Char('\t'), 0, 0));
        }
        return ids;
    }

    // Returns the new folder's id as the program prints it, less the newline; parent 0 is the
    // root.
    static QString addFolder(const QString& name, int parent = 0)
    {
        return ok({QStringLiteral("folder"), QStringLiteral("add"), name, QStringLiteral("--padre"),
                   QString::number(parent)})
            .trimmed();
    }

private slots:
    // Two documents, 1 and 2, pending in system folder 1.
    void initTestCase()
    {
        env_ = tramidoc::test::ctlEnvironment();
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
        // A page of one colour is enough, as these tests look at listings and not at what the
        // image holds.
        QImage page(300, 200, QImage::Format_Mono);
        page.fill(1);
        page.setDotsPerMeterX(7874); // 200 dpi
        page.setDotsPerMeterY(7874);
        const QString file = env_->path(QStringLiteral("page.bmp"));
        QVERIFY(page.save(file, "BMP"));
        // The order gives the ids the other tests write out: A-1 becomes image 1 and A-2 image 2.
        // The numbers differ because the rest of the data is the same.
        for (const QString& number : {QStringLiteral("A-1"), QStringLiteral("A-2")}) {
            QVERIFY(
                !ok({QStringLiteral("import"), file, QStringLiteral("--tipo"), QStringLiteral("1"),
                     QStringLiteral("--numero"), number, QStringLiteral("--fecha"),
                     QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858")})
                     .isEmpty());
        }
    }

    void cleanupTestCase() { env_.reset(); }

    void createRenameDelete()
    {
        // The ids 6, 7 and 8 are those a catalogue gives right after init, so no folder may be
        // added before this test.
        QCOMPARE(addFolder(QStringLiteral("Clientes")), QStringLiteral("6"));
        QCOMPARE(addFolder(QStringLiteral("Sur"), 6), QStringLiteral("7"));
        // Blanks around a name are kept, as the name dialog keeps them.
        QCOMPARE(addFolder(QStringLiteral("  Norte")), QStringLiteral("8"));
        QCOMPARE(ok({QStringLiteral("folder"), QStringLiteral("rename"), QStringLiteral("7"),
                     QStringLiteral("Sur y Este")}),
                 QString());
        // Two spaces before the id mark a folder one level down, as with 7 under 6; spaces after
        // the tab belong to the name. "  Norte" comes before "Clientes" because a blank sorts
        // before a letter.
        const QString tree = ok({QStringLiteral("folders")});
        // User folders by name, after the system folders, each under its parent.
        QVERIFY2(
            tree.endsWith(QStringLiteral("(sistema)\n8\t  Norte\n6\tClientes\n  7\tSur y Este\n")),
            qPrintable(tree));

        // A folder with a sub-folder stays; an empty one goes.
        const Run refused =
            ctl({QStringLiteral("folder"), QStringLiteral("delete"), QStringLiteral("6")});
        // ctl is used here rather than ok, since a refusal is judged by its exit code and its
        // error text.
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral(
                     "La carpeta no se puede eliminar, ya que tiene carpetas y/o imágenes hijas")),
                 qPrintable(refused.err));
        QCOMPARE(ok({QStringLiteral("folder"), QStringLiteral("delete"), QStringLiteral("8")}),
                 QString());
        QVERIFY(!ok({QStringLiteral("folders")}).contains(QStringLiteral("Norte")));
    }

    void fileMoveUnfile()
    {
        // The id is read from the output instead of written out, because folder 8 was added and
        // deleted before.
        const QString north = addFolder(QStringLiteral("Norte"));
        const auto run = [](const QString& command, const QStringList& ids) {
            return ok(QStringList{command} + ids);
        };
        run(QStringLiteral("file"), {QStringLiteral("1"), north});
        run(QStringLiteral("file"), {QStringLiteral("1"), north}); // filed once only
        QCOMPARE(listed(north.toInt()), QStringList{QStringLiteral("1")});
        // Filed images keep a folder from going, until they are unfiled.
        QCOMPARE(ctl({QStringLiteral("folder"), QStringLiteral("delete"), north}).code, 1);

        // The arguments are the image, the folder it leaves and the folder it enters.
        run(QStringLiteral("move"), {QStringLiteral("1"), north, QStringLiteral("6")});
        QCOMPARE(listed(north.toInt()), QStringList());
        QCOMPARE(listed(6), QStringList{QStringLiteral("1")});

        // Out of a system folder, a move only files; into a folder that holds the image already,
        // nothing changes and the image stays in both.
        run(QStringLiteral("move"), {QStringLiteral("2"), QStringLiteral("1"), north});
        // Image 2 is now in the new folder and still listed in system folder 1.
        QCOMPARE(listed(1), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        // Files image 2 in folder 6 as well, so that the next move finds it already in the folder
        // it goes to.
        run(QStringLiteral("file"), {QStringLiteral("2"), QStringLiteral("6")});
        run(QStringLiteral("move"), {QStringLiteral("2"), QStringLiteral("6"), north});
        QCOMPARE(listed(6), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(listed(north.toInt()), QStringList{QStringLiteral("2")});

        run(QStringLiteral("unfile"), {QStringLiteral("2"), north});
        QCOMPARE(listed(north.toInt()), QStringList());
        // Image 1 was moved out and image 2 has just been unfiled, so the folder is empty and may
        // go. Folder 6 keeps both images for the refusals.
        QCOMPARE(ok({QStringLiteral("folder"), QStringLiteral("delete"), north}), QString());
        // The documents themselves stay.
        QCOMPARE(listed(1), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    }

    // Folder 6 holds images 1 and 2, folder 7 is empty under it.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // One string holds the whole command, cut at each bar: "folder|add|   " gives three
        // arguments, the last one three blanks. An argument can therefore not contain a bar
        // itself.
        const auto row = [](const char* name, const QString& arguments, const QString& message) {
            QTest::newRow(name) << arguments.split(QLatin1Char('|')) << message;
        };
        const QString system = QStringLiteral("es del sistema");
        row("blank name", QStringLiteral("folder|add|   "), QStringLiteral("Nombre Invalido"));
        // 101 characters, one more than the message allows.
        row("long name", QStringLiteral("folder|add|") + QString(101, QLatin1Char('x')),
            QStringLiteral("a lo sumo 100 caracteres"));
        row("under a system folder", QStringLiteral("folder|add|X|--padre|1"), system);
        row("under no folder", QStringLiteral("folder|add|X|--padre|99"),
            QStringLiteral("No existe la carpeta 99"));
        row("rename the root", QStringLiteral("folder|rename|0|X"), system);
        row("rename a system folder", QStringLiteral("folder|rename|4|X"), system);
        row("delete a system folder", QStringLiteral("folder|delete|3"), system);
        row("folder id not a number", QStringLiteral("folder|delete|seis"),
            QStringLiteral("Identificador de carpeta no válido: seis"));
        row("unknown action", QStringLiteral("folder|copy|6"),
            QStringLiteral("acción desconocida copy"));
        row("unknown option", QStringLiteral("folder|add|X|--color|2"),
            QStringLiteral("Opción desconocida: --color"));
        row("file into a system folder", QStringLiteral("file|1|2"), system);
        // Folder 7 exists, which leaves the image as the only thing to refuse.
        row("file no image", QStringLiteral("file|99|7"), QStringLiteral("No existe la imagen 99"));
        row("file without a folder", QStringLiteral("file|1"),
            QStringLiteral("Uso: file ID CARPETA"));
        row("image id not a number", QStringLiteral("file|x|7"),
            QStringLiteral("Identificador de imagen no válido: x"));
        row("move from where it is not", QStringLiteral("move|1|7|6"),
            QStringLiteral("La imagen 1 no está en la carpeta 7"));
        // Image 1 really is in folder 6, so the refusal comes from the destination.
        row("move into a system folder", QStringLiteral("move|1|6|4"), system);
        row("unfile where it is not", QStringLiteral("unfile|1|7"),
            QStringLiteral("La imagen 1 no está en la carpeta 7"));
        // Image 1 is listed in folder 1, so the message must be about the system folder and not
        // about a missing image.
        row("unfile from a system folder", QStringLiteral("unfile|1|1"), system);
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The tree before the command, compared with the tree after it: a refusal has to leave
        // names, ids and places as they were.
        const QString tree = ok({QStringLiteral("folders")});
        const Run run = ctl(arguments);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(ok({QStringLiteral("folders")}), tree);
        QCOMPARE(listed(6), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    }

    // The relay's database "WS" on a server that takes connections and never greets: a command
    // that does not submit never connects to it (the driver would wait out its login time).
    void aListNeverWaitsOnTheRelayDatabase()
    {
        // Connections are never accepted here, but the system completes them for a listening
        // socket; a client would connect and then wait for a greeting. No port is given, so the
        // system picks a free one.
        QTcpServer hung;
        QVERIFY(hung.listen(QHostAddress::LocalHost));
        QFile odbc(env_->path(QStringLiteral("odbc.ini")));
        QVERIFY(odbc.open(QIODevice::ReadOnly));
        // Kept to put the file back as it was once the check is done.
        const QByteArray before = odbc.readAll();
        odbc.close();
        QVERIFY(odbc.open(QIODevice::Append));
        odbc.write("\n[WS]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nDatabase=ws\nPort=" +
                   QByteArray::number(hung.serverPort()) + '\n');
        odbc.close();

        QCOMPARE(listed(6), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        // The command has ended by now, so a connection it made would already be queued; a wait of
        // 0 is enough to see it.
        QVERIFY(!hung.waitForNewConnection(0));

        QVERIFY(odbc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        odbc.write(before);
    }
};

// Gives the test a main with an application object that needs no display; QImage works without
// one.
QTEST_GUILESS_MAIN(TestCtlFolders)
#include "test_ctl_folders.moc"
