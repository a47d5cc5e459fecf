// The command line over the embedded default: init, folders, config, list and search.
#include "support/ctl_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using tramidoc::test::IsolatedEnvironment;

using Run = tramidoc::test::ProgramRun;
using tramidoc::test::ctl;
using tramidoc::test::ctlOk;

// Runs the built tramidocctl as a separate process against one account set up in initTestCase, and
// the desktop program at the end. Qt Test calls the methods in the order they are declared, and
// later ones lean on earlier ones: init makes the databases, the config cases fill the settings
// and secrets files, and the damaged file cases need both of these to exist. A method that is
// moved or run alone may fail for want of that state, and one that changes a setting should put it
// back.
class TestCtlCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;

    // A missing file reads as empty. A check that some text is absent therefore also passes when
    // there is no file, which is why the damaged file cases first make sure that there is content.
    [[nodiscard]] QByteArray fileBytes(const QString& relative) const
    {
        QFile file(env_->path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // One fresh user account for the whole suite: the commands build on each other.
    void initTestCase()
    {
        env_ = tramidoc::test::ctlEnvironment();
        const QString runtime = env_->path(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // mkpath follows the process's umask, which may let others in. The XDG specification asks
        // for a runtime folder that its owner alone can enter, so the mode is set explicitly.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    // The environment goes as soon as the last case is over, not later with the test object.
    void cleanupTestCase() { env_.reset(); }

    void initTwiceChangesNothing()
    {
        const Run first = ctlOk({QStringLiteral("init")});
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("Catálogo: creado")));
        const QString working = env_->path(QStringLiteral("data/tramidoc"));
        QVERIFY(QFile::exists(working + QStringLiteral("/tramidoc.db")));
        QVERIFY(QFile::exists(working + QStringLiteral("/aduana.db")));

        // The second run must recognise the databases and the data source and report them as
        // present, still with exit code 0.
        const Run second = ctlOk({QStringLiteral("init")});
        QCOMPARE(second.code, 0);
        QVERIFY(second.out.contains(QStringLiteral("Catálogo: ya existe")));
        QVERIFY(second.out.contains(QStringLiteral("DBSCAN: ya registrada")));
        QFile odbc(env_->path(QStringLiteral("odbc.ini")));
        QVERIFY(odbc.open(QIODevice::ReadOnly));
        // Counts the section headers: an init that appended its entry again would leave two.
        QCOMPARE(odbc.readAll().count("[DBSCAN]"), 1);
    }

    // `init` says plainly which of the reading's languages have no data where Tesseract looks
    // (TESSDATA_PREFIX here), and still sets up.
    void initTellsOfMissingReadingData_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("warning");
        // An empty warning means that nothing at all may appear on standard error. In the other
        // rows %1 stands for the row's own data folder, which the test fills in.
        QTest::newRow("all there") << QStringList{QStringLiteral("spa"), QStringLiteral("eng")}
                                   << QStringLiteral("spa+eng") << QStringLiteral("0") << QString();
        QTest::newRow("one missing")
            << QStringList{QStringLiteral("eng")} << QStringLiteral("spa+eng")
            << QStringLiteral("0")
            << QStringLiteral("aviso: Faltan los datos de lectura del idioma spa en %1/: los "
                              "documentos no se leerán hasta instalar el paquete "
                              "tesseract-ocr-spa.\n");
        // With two languages missing the sentence turns to the plural, both for the languages and
        // for the packages.
        QTest::newRow("none there")
            << QStringList{} << QStringLiteral("spa+eng") << QStringLiteral("0")
            << QStringLiteral("aviso: Faltan los datos de lectura de los idiomas spa, eng en %1/: "
                              "los documentos no se leerán hasta instalar los paquetes "
                              "tesseract-ocr-spa, tesseract-ocr-eng.\n");
        // The language is named as configured, with its underscore, while the package name takes a
        // hyphen: chi_sim gives tesseract-ocr-chi-sim. The eng file is present but not asked for,
        // so it is not mentioned.
        QTest::newRow("configured language")
            << QStringList{QStringLiteral("spa"), QStringLiteral("eng")}
            << QStringLiteral("spa+chi_sim") << QStringLiteral("0")
            << QStringLiteral("aviso: Faltan los datos de lectura del idioma chi_sim en %1/: los "
                              "documentos no se leerán hasta instalar el paquete "
                              "tesseract-ocr-chi-sim.\n");
        // Both files are missing here, but with reading switched off there is nothing to warn of.
        QTest::newRow("reading off")
            << QStringList{} << QStringLiteral("spa+eng") << QStringLiteral("1") << QString();
    }

    void initTellsOfMissingReadingData()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, languages);
        QFETCH(QString, off);
        QFETCH(QString, warning);
        // Each row gets a folder named after its tag. A shared one would still hold spa from the
        // first row when "one missing" expects it to be absent.
        const QString folder =
            env_->path(QStringLiteral("tessdata-") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& language : present) {
            // Only the files' presence counts: their content is never loaded.
            env_->writeFile(QFileInfo(folder).fileName() + QLatin1Char('/') + language +
                                QStringLiteral(".traineddata"),
                            "x");
        }
        env_->setVariable("TESSDATA_PREFIX", QFile::encodeName(folder));
        // Set up before the settings are changed, because a failed QCOMPARE returns from the
        // method at once. The guard runs on that way out too, so the next row and the later cases
        // find the usual languages, reading switched on and no data folder forced on them.
        const auto restore = qScopeGuard([this] {
            env_->setVariable("TESSDATA_PREFIX", std::nullopt);
            ctl({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("LECTURA/IDIOMAS"),
                 QStringLiteral("spa+eng")});
            ctl({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("LECTURA/NO_LEER"),
                 QStringLiteral("0")});
        });
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("LECTURA/IDIOMAS"), languages})
                     .code,
                 0);
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("LECTURA/NO_LEER"), off})
                     .code,
                 0);
        const Run init = ctl({QStringLiteral("init")});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QVERIFY(init.out.contains(QStringLiteral("Catálogo: ya existe")));
        // The whole of standard error is compared, so an extra message fails as well. The empty
        // case is kept apart because arg on a text without %1 makes Qt log a warning.
        QCOMPARE(init.err, warning.isEmpty() ? QString() : warning.arg(folder));
    }

    void foldersShowsTheSystemFolders()
    {
        const Run run = ctlOk({QStringLiteral("folders")});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At this point the account holds no folder of its own, so the list is exactly the five
        // system ones.
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(lines.at(i).startsWith(QString::number(i + 1) + QLatin1Char('\t')));
            QVERIFY(lines.at(i).endsWith(QLatin1String("(sistema)")));
        }
    }

    void configShowsAndSets()
    {
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("RUC"),
                        QStringLiteral("210000000019")})
                     .code,
                 0);
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("2")})
                     .code,
                 0);
        // The password goes in through standard input, which is how config secret takes it. It
        // contains a blank, so the line must be kept whole and not split into words.
        const Run secret = tramidoc::test::runProgram(
            QStringLiteral(TRAMIDOCCTL_EXE),
            {QStringLiteral("config"), QStringLiteral("secret"), QStringLiteral("DBPASS")},
            "otra clave\n");
        QCOMPARE(secret.code, 0);
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("secret"), QStringLiteral("DBPASS")})
                     .code,
                 1); // nothing given: nothing stored
        QFile secrets(env_->path(QStringLiteral("config/Norvalia/secretos.json")));
        QVERIFY(secrets.open(QIODevice::ReadOnly));
        // Read after the attempt without input, so it also shows that the stored password was not
        // replaced by nothing.
        QVERIFY(secrets.readAll().contains("otra clave"));
        // Masks the permissions down to reading by group and others; neither bit may be left.
        QCOMPARE(secrets.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A numeric setting refuses text with code 1 and says what it expects.
        const Run bad = ctl({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("port"), QStringLiteral("x")});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains(QStringLiteral("espera un número")));

        const Run shown = ctlOk({QStringLiteral("config")});
        QVERIFY(shown.out.contains(QStringLiteral("RUC\t210000000019\n")));
        QVERIFY(shown.out.contains(QStringLiteral("IMPORTACION/COLOR\t2\n")));
        // This setting was not touched above, so the listing covers more than what config set has
        // written.
        QVERIFY(shown.out.contains(QStringLiteral("tipo_store\t1\n")));
    }

    void configSetTakesTheDialogsSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>(
            "stored"); // under the key as the dialog writes it; empty: refused
        // The keys of the configuration dialog's suite, each with what its control can give.
        QTest::newRow("colour") << "IMPORTACION/COLOR"
                                << "2"
                                << "IMPORTACION/COLOR\t2";
        // With 2 taken in the row above and 3 refused here, the two rows fix the upper end of the
        // list.
        QTest::newRow("colour beyond the list") << "IMPORTACION/COLOR"
                                                << "3" << QString();
        QTest::newRow("resolution") << "IMPORTACION/RESOLUCION"
                                    << "1"
                                    << "IMPORTACION/RESOLUCION\t1";
        // Text and a number out of range are refused alike, with the same message.
        QTest::newRow("resolution, no number") << "IMPORTACION/RESOLUCION"
                                               << "x" << QString();
        // 0 is a real choice here, unlike in the interval rows at the end.
        QTest::newRow("no channel") << "TIPO_ENVIO/VAN"
                                    << "0"
                                    << "TIPO_ENVIO/VAN\t0";
        QTest::newRow("channel beyond the list") << "TIPO_ENVIO/VAN"
                                                 << "3" << QString();
        QTest::newRow("negative channel") << "TIPO_ENVIO/VAN"
                                          << "-1" << QString();
        // A setting of free text: it has no list to be checked against and is stored as given.
        QTest::newRow("scanner") << "CONFIG/ESCANER"
                                 << "test:1"
                                 << "CONFIG/ESCANER\ttest:1";
        QTest::newRow("FTP user") << "CONFIGURACION/USERFTP"
                                  << "scan"
                                  << "CONFIGURACION/USERFTP\tscan";
        QTest::newRow("small icons") << "CONFIGURACION/ICONOS"
                                     << "1"
                                     << "CONFIGURACION/ICONOS\t1";
        QTest::newRow("icons beyond the list") << "CONFIGURACION/ICONOS"
                                               << "2" << QString();
        QTest::newRow("Norvalia's host") << "CONFIGURACION/WEB_NORVALIA"
                                         << "norvalia.example"
                                         << "CONFIGURACION/WEB_NORVALIA\tnorvalia.example";
        // The key is recognised in any case but stored in its own spelling, so the listing must
        // show it in capitals.
        QTest::newRow("Web DNA's host, any case") << "configuracion/web_dna"
                                                  << "aduana.example"
                                                  << "CONFIGURACION/WEB_DNA\taduana.example";
        QTest::newRow("intake folder") << "IMPORTACION/CARPETA_ENTRADA"
                                       << "/srv/escaner"
                                       << "IMPORTACION/CARPETA_ENTRADA\t/srv/escaner";
        QTest::newRow("intake interval") << "importacion/intervalo_entrada"
                                         << "30"
                                         << "IMPORTACION/INTERVALO_ENTRADA\t30";
        // An interval of 0 is refused, although 0 is a valid choice for the list settings.
        QTest::newRow("intake interval of none") << "IMPORTACION/INTERVALO_ENTRADA"
                                                 << "0" << QString();
    }

    // "config set" stores the configuration dialog's settings under its keys and refuses what
    // its lists could not give, leaving the value as it was.
    void configSetTakesTheDialogsSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // The full listing before the change serves twice: to prove that a refusal altered
        // nothing, and to find the former value to put back.
        const QString before = ctlOk({QStringLiteral("config")}).out;
        const Run run = ctl({QStringLiteral("config"), QStringLiteral("set"), key, value});
        const QString after = ctlOk({QStringLiteral("config")}).out;
        if (stored.isEmpty()) {
            QCOMPARE(run.code, 1);
            // The message goes on to name the accepted range, so this part of it fits each refused
            // row.
            QVERIFY2(run.err.contains(QStringLiteral("espera un número de ")), qPrintable(run.err));
            // Comparing the complete listings also catches a refusal that touched some other
            // setting.
            QCOMPARE(after, before);
            return;
        }
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The line breaks at both ends make it a whole line. Without them a stored value of 20
        // would pass for 2, and the tail of a longer key would match as well.
        QVERIFY2(after.contains(QLatin1Char('\n') + stored + QLatin1Char('\n')), qPrintable(after));
        // The later cases (the desktop program among them) start from the value as it was.
        const QString canonical = stored.section(QLatin1Char('\t'), 0, 0);
        // Finds the line break in front of the key, so the position is one before the key's first
        // letter.
        const qsizetype at = before.indexOf(QLatin1Char('\n') + canonical + QLatin1Char('\t'));
        QVERIFY(at >= 0);
        // The 2 skips that line break and the tab after the key. For TIPO_ENVIO/VAN, 14 characters
        // long, the value starts 16 after the position found.
        QString former = before.mid(at + canonical.size() + 2);
        former.truncate(former.indexOf(QLatin1Char('\n')));
        // Tells numeric settings from free text: toInt is called for its success flag and the
        // number itself is not used.
        bool number = false;
        value.toInt(&number); // a choice: an empty setting reads as its first item
        // The interval has no 0: an empty one reads as its default.
        const QString none = canonical == QLatin1String("IMPORTACION/INTERVALO_ENTRADA")
                                 ? QStringLiteral("10")
                                 : QStringLiteral("0");
        // A former value that was empty cannot be given back to a numeric setting, which would
        // refuse it, so its default goes in instead. A text setting gets its empty value back.
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"), canonical,
                        former.isEmpty() && number ? none : former})
                     .code,
                 0);
    }

    // A password on a command line would stay in the shell's history and the process list.
    void configSetRefusesPasswords_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("FTP password") << QStringLiteral("CONFIGURACION/PASSFTP");
        // The refusal must not depend on the spelling, since config set accepts keys in any case.
        QTest::newRow("lower case") << QStringLiteral("configuracion/passftp");
        QTest::newRow("database password") << QStringLiteral("DBPASS");
        QTest::newRow("proxy password") << QStringLiteral("PROXY/PASS");
    }

    void configSetRefusesPasswords()
    {
        QFETCH(QString, key);
        const Run run =
            ctl({QStringLiteral("config"), QStringLiteral("set"), key, QStringLiteral("s3creto")});
        QCOMPARE(run.code, 1);
        // The message has to point the user to the command that does take passwords.
        QVERIFY2(run.err.contains(QStringLiteral("config secret")), qPrintable(run.err));
        // Both files are searched: the password must be neither kept as a plain setting nor
        // quietly passed on to the secret store.
        QVERIFY(!fileBytes(QStringLiteral("config/Norvalia/registro.json")).contains("s3creto"));
        QVERIFY(!fileBytes(QStringLiteral("config/Norvalia/secretos.json")).contains("s3creto"));
    }

    // The seed INI file is the working folder's, never the one of the folder a script runs in.
    void seedComesFromTheWorkingFolderOnly()
    {
        // This folder holds a seed file too, but it is merely the one the command is started from.
        const QString elsewhere = env_->path(QStringLiteral("elsewhere"));
        env_->writeFile(QStringLiteral("elsewhere/tramidoc.ini"),
                        "[WEBSERVICES]\nRELAY_URL=https://ajeno.example/\n"
                        "[CONFIGURACION]\nPASSFTP=ajena\n");
        // The last argument is the folder the program runs in. The INI file there must have no
        // effect, so the address stays empty and the password is stored nowhere.
        const Run away = tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                                    {QStringLiteral("config")}, {}, elsewhere);
        QCOMPARE(away.code, 0);
        QVERIFY(away.out.contains(QStringLiteral("WEBSERVICES/RELAY_URL\t\n")));
        QVERIFY(!fileBytes(QStringLiteral("config/Norvalia/secretos.json")).contains("ajena"));

        // The working folder's INI file seeds, its FTP password going to the secret store only.
        env_->writeFile(QStringLiteral("data/tramidoc/tramidoc.ini"),
                        "[WEBSERVICES]\nRELAY_URL=https://propio.example/\n"
                        "[CONFIGURACION]\nPASSFTP=propia\n");
        // Started from the same foreign folder as before. The values can therefore come from the
        // working folder's file alone, and "propio" must appear, not "ajeno".
        const Run home = tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                                    {QStringLiteral("config")}, {}, elsewhere);
        // Deleted before the first check, because a failed check returns at once and would leave
        // the seed behind for the later cases.
        QFile::remove(env_->path(QStringLiteral("data/tramidoc/tramidoc.ini")));
        QCOMPARE(home.code, 0);
        QVERIFY(
            home.out.contains(QStringLiteral("WEBSERVICES/RELAY_URL\thttps://propio.example/\n")));
        // The listing says that a password is stored without showing it; the next line makes sure
        // that the text appears nowhere else in the output.
        QVERIFY(home.out.contains(QStringLiteral("CONFIGURACION/PASSFTP\t(guardada)\n")));
        QVERIFY(!home.out.contains(QStringLiteral("propia")));
        // The password has left the INI file for the secrets file, and the settings file must not
        // hold a copy.
        QVERIFY(fileBytes(QStringLiteral("config/Norvalia/secretos.json")).contains("propia"));
        QVERIFY(!fileBytes(QStringLiteral("config/Norvalia/registro.json")).contains("propia"));
    }

    // A settings or secrets file that cannot be parsed is told, by name, and left as it is.
    void unusableFilesAreLeftAsTheyAre_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        // Whether the command must fail. The path of the damaged file has to be told in either
        // case, even when the command succeeds.
        QTest::addColumn<bool>("fails");
        // This setting is kept in the damaged file itself, so the command cannot do its work and
        // must fail.
        QTest::newRow("settings, config set")
            << QStringLiteral("config/Norvalia/registro.json")
            << QStringList{QStringLiteral("config"), QStringLiteral("set"),
                           QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("1")}
            << QByteArray() << true;
        QTest::newRow("settings, record field")
            << QStringLiteral("config/Norvalia/registro.json")
            << QStringList{QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("RUC"),
                           QStringLiteral("210000000027")}
            << QByteArray() << false; // the catalogue takes it; the settings are only read
        // The input is the password to store. It cannot be added to a file that does not parse
        // without losing what the file held.
        QTest::newRow("secrets, config secret")
            << QStringLiteral("config/Norvalia/secretos.json")
            << QStringList{QStringLiteral("config"), QStringLiteral("secret"),
                           QStringLiteral("DBPASS")}
            << QByteArray("nueva\n") << true;
    }

    void unusableFilesAreLeftAsTheyAre()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, fails);
        const QByteArray good = fileBytes(file);
        // Half of an empty file would be empty as well and would show nothing. The earlier cases
        // must have filled both files by now.
        QVERIFY(!good.isEmpty());
        // A write that stopped half-way, as a full disk leaves it.
        const QByteArray broken = good.left(good.size() / 2);
        env_->writeFile(file, broken);
        const Run run =
            tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE), arguments, input);
        // The result is read first and the good content put back straight after, before any check.
        // A check that failed earlier would return and leave the damaged file to the cases that
        // follow.
        const QByteArray after = fileBytes(file);
        env_->writeFile(file, good);
        QCOMPARE(run.code != 0, fails);
        // Holds for the succeeding row too: the user hears of the damaged settings even though the
        // catalogue took the value.
        QVERIFY2(run.err.contains(env_->path(file)), qPrintable(run.err));
        // Byte for byte the same half: the program neither repaired the file nor started a new
        // one.
        QCOMPARE(after, broken);
    }

    void listAndSearchOnAnEmptyCatalogue()
    {
        const Run list =
            ctlOk({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                   QStringLiteral("--desde"), QStringLiteral("01/01/2020")});
        QCOMPARE(list.code, 0);
        // With no documents the output is empty, without a heading or a message, and the exit code
        // is still 0.
        QCOMPARE(list.out, QString());
        // Dates are given as day/month/year. The ISO form is refused with code 1 and not read as
        // some other day.
        QCOMPARE(ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                      QStringLiteral("--desde"), QStringLiteral("2020-01-01")})
                     .code,
                 1);
        // The quote belongs to the number searched for: it must not end the SQL text early, and
        // finding nothing is no error.
        QCOMPARE(ctlOk({QStringLiteral("search"), QStringLiteral("--numero"), QStringLiteral("x'")})
                     .code,
                 0);
    }

    // A catalogue from before the customs numbers had a column of their own (level 0, one
    // document), opened by a command that makes no document record: the start-up adds the
    // columns the list reads.
    void listOnAnOldCatalogue()
    {
        // The customs database beside it is the embedded default's.
        QCOMPARE(ctlOk({QStringLiteral("init")}).code, 0);
        const QString file = env_->path(QStringLiteral("viejo.db"));
        // Tables as such a catalogue has them, with one system folder and one document. Document 1
        // has no row in SCAN0004, which ties images to folders, and is still expected in the list
        // of folder 1. Its date is stored as 20190704 and its country as 858.
        const QStringList statements{
            QStringLiteral("create table SCAN0001 (ipserver varchar(100), port integer, "
                           "ult_act integer)"),
            QStringLiteral("create table SCAN0002 (id integer, DNA integer, tipo integer, "
                           "numero varchar(50), fecha varchar(8), pais integer, "
                           "observaciones varchar(200), Enviado varchar(14), "
                           "Recibido varchar(14), MsgError varchar(200))"),
            QStringLiteral("create table SCAN0003 (id integer, padre integer, "
                           "nombre varchar(100), sistema integer, icono integer, "
                           "orden integer, hint varchar(100))"),
            QStringLiteral("create table SCAN0004 (id_imagen integer, id_carpeta integer)"),
            QStringLiteral("create table SCAN0005 (id_imagen integer, dua float, ano integer)"),
            QStringLiteral("create index SCAN0005_00 on SCAN0005 (id_imagen,dua,ano)"),
            QStringLiteral("create table SCAN0007 (codigo integer, nombre varchar(100), "
                           "tipo_doc integer, nro_doc varchar(20))"),
            QStringLiteral("insert into SCAN0001 values ('127.0.0.1',8090,0)"),
            QStringLiteral("insert into SCAN0003 values (1,0,'Pendientes',1,1,1,'')"),
            QStringLiteral("insert into SCAN0002 values "
                           "(1,0,1,'A-17','20190704',858,'','19000101','19000101','')"),
        };
        // Needs the sqlite3 command-line program: QProcess::execute gives a negative number when
        // it cannot be started, so the comparison with 0 fails then too.
        QCOMPARE(QProcess::execute(QStringLiteral("sqlite3"),
                                   {file, statements.join(QStringLiteral(";\n"))}),
                 0);
        QFile odbc(env_->path(QStringLiteral("odbc.ini")));
        // Opened to append, so that the DBSCAN entry made by init survives. The line break in
        // front of [VIEJO] starts a fresh line however the file ended.
        QVERIFY(odbc.open(QIODevice::Append));
        odbc.write("\n[VIEJO]\nDriver = SQLite3\nDatabase = " + QFile::encodeName(file) + "\n");
        // The text may still be in the file's buffer. Closing writes it out before the command
        // reads the data sources.
        odbc.close();

        // /ALIAS picks the old catalogue for this one call. The starting date lies well before the
        // document's, so the date does not filter it out.
        const Run list = ctl({QStringLiteral("list"), QStringLiteral("/ALIAS=VIEJO"),
                              QStringLiteral("--carpeta"), QStringLiteral("1"),
                              QStringLiteral("--desde"), QStringLiteral("01/01/2000")});
        QVERIFY2(list.code == 0, qPrintable(list.err));
        // The stored values come out as people read them: 20190704 as 04/07/2019 and 858 as
        // Uruguay. The two tabs in a row enclose a column that is empty for this document.
        QCOMPARE(list.out, QStringLiteral("1\tA-17\t\t04/07/2019\tUruguay\n"));
    }

    // An option the command does not know is named as such even where it ends the line, and
    // `read` and `send` take --todos and --todas alike.
    void optionsAreCheckedByName_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        // Standing last, the option has no value after it either, but the unknown name must be
        // told first, not a missing value.
        QTest::newRow("unknown last option")
            << QStringList{QStringLiteral("read"), QStringLiteral("--nada")} << 1
            << QStringLiteral("Opción desconocida: --nada");
        // One letter more than --carpeta is another name: options are not matched by their
        // beginnings.
        QTest::newRow("misspelt option without value")
            << QStringList{QStringLiteral("list"), QStringLiteral("--carpetas")} << 1
            << QStringLiteral("Opción desconocida: --carpetas");
        // The counterpart of the row above: the name is known here, so the missing value is what
        // gets told.
        QTest::newRow("known option without value")
            << QStringList{QStringLiteral("list"), QStringLiteral("--carpeta")} << 1
            << QStringLiteral("Falta el valor de --carpeta");
        // No text is expected here, and a search for an empty text succeeds anyway. This row
        // therefore rests on the exit code and on the last check of the test.
        QTest::newRow("read --todas")
            << QStringList{QStringLiteral("read"), QStringLiteral("--todas")} << 0 << QString();
        // Nothing to send is told on standard error but is no failure, so the code stays 0.
        QTest::newRow("send --todos")
            << QStringList{QStringLiteral("send"), QStringLiteral("--todos")} << 0
            << QStringLiteral("No hay imagenes pendientes");
    }

    void optionsAreCheckedByName()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, told);
        const Run run = ctl(arguments);
        QVERIFY2(run.code == code, qPrintable(run.err));
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        // Neither spelling takes a value, so a parser that treated one of them as needing an
        // argument is caught here.
        QVERIFY2(!run.err.contains(QStringLiteral("Falta el valor de --todas")) &&
                     !run.err.contains(QStringLiteral("Falta el valor de --todos")),
                 qPrintable(run.err));
    }

    // Scripts written for the options' former English spellings keep running.
    void formerOptionSpellingsStillWork_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("list --folder N")
            << QStringList{QStringLiteral("list"), QStringLiteral("--folder"), QStringLiteral("1")};
        // The value may also be joined to the option with an equals sign, and the old spelling has
        // to work in both forms.
        QTest::newRow("list --folder=N")
            << QStringList{QStringLiteral("list"), QStringLiteral("--folder=1")};
        // The environment can be used while the rows are being built, because initTestCase runs
        // before any data method.
        QTest::newRow("init --dir") << QStringList{QStringLiteral("init"), QStringLiteral("--dir"),
                                                   env_->path(QStringLiteral("data/tramidoc"))};
    }

    void formerOptionSpellingsStillWork()
    {
        QFETCH(QStringList, arguments);
        const Run run = ctlOk(arguments);
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }

    // Scripts and units written for the orders' former Spanish names reach the same command:
    // its own usage or output answers.
    void formerCommandNamesStillWork_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The count after the word is left open, since it depends on what the catalogue holds.
        QTest::newRow("leer --todos")
            << QStringList{QStringLiteral("leer"), QStringLiteral("--todos")} << 0
            << QStringLiteral("Leídos ") << QString();
        // The second folder is one too many, so the command answers with its usage and ends
        // instead of starting to watch. The usage carries the present name, watch, which shows
        // that the old name reached it.
        QTest::newRow("vigilar, two folders")
            << QStringList{QStringLiteral("vigilar"), QStringLiteral("a"), QStringLiteral("b")} << 1
            << QString() << QStringLiteral("Uso: watch [CARPETA]");
    }

    void formerCommandNamesStillWork()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = ctl(arguments);
        QVERIFY2(run.code == code, qPrintable(run.err));
        // An empty expected text matches any output, so each row really checks just the stream it
        // names.
        QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    void helpIsSpanishAndListsEveryCommand()
    {
        const Run help = ctl({QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Uso: tramidocctl ORDEN [ARGUMENTOS]\n")));
        // The line break and the two blanks put in front of each entry tie it to the start of a
        // help line, so a mention inside a description does not count. The line break after types
        // and countries also shows that these take no arguments.
        for (const QString& usage :
             {QStringLiteral("folder add NOMBRE"), QStringLiteral("file ID CARPETA"),
              QStringLiteral("move ID ORIGEN DESTINO"), QStringLiteral("unfile ID CARPETA"),
              QStringLiteral("types\n"), QStringLiteral("countries\n"),
              QStringLiteral("import ARCHIVO"), QStringLiteral("init [--directorio DIR]"),
              QStringLiteral("read [--todos]"), QStringLiteral("watch [CARPETA]")}) {
            QVERIFY2(help.out.contains(QStringLiteral("\n  ") + usage), qPrintable(usage));
        }
        // Only the current spellings are shown.
        for (const QString& former :
             {QStringLiteral("--folder"), QStringLiteral("--all"), QStringLiteral("--scanner"),
              QStringLiteral("--dir "), QStringLiteral("leer"), QStringLiteral("vigilar")}) {
            // --dir is searched for with a blank behind it, because --directorio, the current
            // spelling, begins with the same letters.
            QVERIFY2(!help.out.contains(former), qPrintable(former));
        }
        const Run unknown = ctl({QStringLiteral("mkdir")});
        // An unknown command gives 2, which a script can tell from the 1 of a known command used
        // wrongly.
        QCOMPARE(unknown.code, 2);
        QVERIFY2(unknown.err.contains(QStringLiteral("orden desconocida \"mkdir\"")),
                 qPrintable(unknown.err));
    }

    // The editor's type list is the channel's: DUA00175 for RADE, DUA00150 otherwise.
    void referenceListsFollowTheChannel()
    {
        // The row goes into the RADE table alone, so its presence or absence in the output shows
        // which table was read.
        QCOMPARE(QProcess::execute(
                     QStringLiteral("sqlite3"),
                     {env_->path(QStringLiteral("data/tramidoc/aduana.db")),
                      QStringLiteral("insert into DUA00175 (codigo,nombre,codigo_dna) values "
                                     "(50,'Manifiesto RADE','MRAD')")}),
                 0);
        const Run ws = ctlOk({QStringLiteral("types")});
        QCOMPARE(ws.code, 0);
        QStringList lines = ws.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Fifteen types from the ordinary table. The same count plus the added row is expected
        // from the RADE table further down.
        QCOMPARE(lines.size(), 15);
        // Code 6 comes before code 1, so the list is not in the order of the codes.
        QCOMPARE(lines.first(), QStringLiteral("6\tCarta de porte internacional (CRT)\tCRT"));
        QVERIFY(lines.contains(QStringLiteral("1\tFactura comercial\tFACT")));
        QVERIFY(!ws.out.contains(QStringLiteral("MRAD")));

        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("TIPO_ENVIO/VAN"), QStringLiteral("1")})
                     .code,
                 0);
        const Run rade = ctlOk({QStringLiteral("types")});
        // The channel is set back before the RADE output is checked. Otherwise a failed check
        // would leave RADE in force for the desktop program's case.
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("TIPO_ENVIO/VAN"), QStringLiteral("2")})
                     .code,
                 0);
        lines = rade.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 16);
        QVERIFY(lines.contains(QStringLiteral("50\tManifiesto RADE\tMRAD")));

        const Run countries = ctlOk({QStringLiteral("countries")});
        QCOMPARE(countries.code, 0);
        lines = countries.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // ISO 3166-1 has 249 entries, and its numeric codes are the ones used here, without
        // leading zeros: 4 for Afghanistan, 858 for Uruguay.
        QCOMPARE(lines.size(), 249);
        QCOMPARE(lines.first(), QStringLiteral("4\tAfganistán"));
        QVERIFY(lines.contains(QStringLiteral("858\tUruguay")));
    }

    void desktopProgramOpensTheEmbeddedDefault()
    {
        // If a check below fails and the method returns early, the destructor of QProcess kills
        // the program, so no window is left open.
        QProcess program;
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        // The window is up once the start-up wrote the program's version into the settings.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile(env_->path(QStringLiteral("config/Norvalia/registro.json"))).size() > 0 &&
                program.state() == QProcess::Running,
            20000);
        // Gives a start that goes wrong late another second and a half to end, so that the next
        // check can notice it.
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // SIGTERM has to lead to an orderly end: the program must close within 20 seconds and
        // report code 0.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        // Any message box of a failed start would have been written here too.
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
    }
};

// The test itself runs on a QCoreApplication and needs no display; the window belongs to the
// separate process started in the last case.
QTEST_GUILESS_MAIN(TestCtlCatalogue)
#include "test_ctl_catalogue.moc"
