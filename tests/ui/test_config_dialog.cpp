// The configuration dialog and its command over a real catalogue, the user's settings and secret
// store, SANE's test scanner and an FTP server on loopback.
#include "catalogue/configuration.h"
#include "catalogue/configuration_settings.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "common/user_registry.h"
#include "customs/https_client.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "imagestore/ftp_client.h"
#include "reference/document_types.h"
#include "support/ftp_server.h"
#include "support/window_fixture.h"
#include "ui/configuration/config_dialog.h"
#include "ui/configuration/configuration_command.h"
#include "ui/declarants/form_parts.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/main/web_commands.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using tramidoc::test::control;

namespace {

// The settings section that holds USERFTP, ICONOS and WEB_DNA, and the one storedSettings()
// searches for a PASSFTP that must not be there.
const QString kConfiguracion = QStringLiteral("CONFIGURACION");
// Typed into the dialog by aceptarStoresEverything, which then searches the settings file for
// these very characters, so the text must not be one that file could hold for another reason.
const QString kPassword = QStringLiteral("clave nueva");

// Replaces the whole text in one go. Qt emits textChanged for this but not textEdited, and cuts
// the text to the field's maxLength.
void setText(const QWidget& form, const QString& name, const QString& text)
{
    control<QLineEdit>(form, name)->setText(text);
}

QString text(const QWidget& form, const QString& name)
{
    return control<QLineEdit>(form, name)->text();
}

// Selects by position, and -1 clears the selection. Qt emits currentIndexChanged only when the
// index differs from the current one, so choosing the entry already selected runs none of the
// dialog's reactions to a change.
void choose(const QWidget& form, const QString& name, int index)
{
    control<QComboBox>(form, name)->setCurrentIndex(index);
}

// Gives -1 when nothing is selected, which the cases use for a channel that is not set, a scanner
// that is gone and a firm type no longer listed.
int chosen(const QWidget& form, const QString& name)
{
    return control<QComboBox>(form, name)->currentIndex();
}

// Sends a real press and release, which a disabled button ignores. It returns once the button's
// handlers have run, including any event loop they open, so a check on the next line sees the
// finished result.
void click(const QWidget& form, const QString& name)
{
    QTest::mouseClick(control<QPushButton>(form, name), Qt::LeftButton);
}

QStringList items(const QWidget& form, const QString& name)
{
    return test::items(*control<QComboBox>(form, name));
}

// The keys of every setting the dialog shows, spelt out: `tramidocctl config set` takes the same
// ones (its suite tries each).
const QStringList kSettingKeys{
    QStringLiteral("IMPORTACION/COLOR"),
    QStringLiteral("IMPORTACION/RESOLUCION"),
    QStringLiteral("TIPO_ENVIO/VAN"),
    QStringLiteral("CONFIG/ESCANER"),
    QStringLiteral("CONFIGURACION/USERFTP"),
    QStringLiteral("CONFIGURACION/ICONOS"),
    QStringLiteral("CONFIGURACION/WEB_NORVALIA"),
    QStringLiteral("CONFIGURACION/WEB_DNA"),
    QStringLiteral("LECTURA/IDIOMAS"),
    QStringLiteral("LECTURA/NO_LEER"),
    QStringLiteral("IMPORTACION/ENDEREZAR"),
    QStringLiteral("IMPORTACION/QUITAR_BLANCAS"),
    QStringLiteral("IMPORTACION/LIMPIAR"),
    QStringLiteral("IMPORTACION/CARPETA_ENTRADA"),
    QStringLiteral("IMPORTACION/INTERVALO_ENTRADA"),
};

// Every setting the dialog shows, as the settings keep it; the password as the plain settings
// (never) and the secret store do.
QStringList storedSettings()
{
    // The order of this list is a contract: the values come in the order of kSettingKeys, then
    // PASSFTP from the plain settings, then PASSFTP from the secret store. aceptarStoresEverything
    // compares all seventeen by position.
    QStringList values;
    for (const QString& key : kSettingKeys) {
        // Splits each key at its first slash: "CONFIGURACION/WEB_DNA" is read as section
        // CONFIGURACION, name WEB_DNA.
        values << leo_ini({}, key.section(QLatin1Char('/'), 0, 0),
                          key.section(QLatin1Char('/'), 1));
    }
    // Read although the dialog must never write it, so that a password leaking into the plain
    // settings shows up as a non-empty value here.
    values << leo_ini({}, kConfiguracion, QStringLiteral("PASSFTP"));
    // The marker keeps a secret that was never stored apart from one stored as an empty text.
    values << secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"))
                  .value_or(QStringLiteral("<none>"));
    return values;
}

} // namespace

// Each case, and each row of a case with data, gets a fresh home, session and command from init().
// Most cases then hand configure() a step to run inside the open dialog, and afterwards look at
// what reached the table, the settings and the secret store. The two cases about the main window
// use that window's own command instead of command_. An error message left in notes_ makes
// cleanup() fail the case.
class TestConfigDialog : public QObject {
    Q_OBJECT

    test::WindowFixture fixture_{{.testScanner = true, .homePerCase = true}};
    // The fixture's, for each case.
    test::IsolatedEnvironment* home_ = nullptr;
    // Collects the messages the program would show. A case that provokes an error on purpose must
    // clear it before it ends, or cleanup() counts it as a failure.
    test::RecordingNotifier* notes_ = nullptr;
    // Belongs to the fixture and is replaced for every case, so nothing taken from it may be kept
    // from one case to the next.
    ProgramSession* session_ = nullptr;
    // The window handed to the command as a bare pointer. It is declared before command_ so that,
    // with members destroyed in reverse order, the command goes first.
    std::unique_ptr<QWidget> window_;
    // Built anew in init(), so a dialog runner set by one case does not reach the next.
    std::unique_ptr<ConfigurationCommand> command_;

    // The record in memory. A change made through it reaches the table only with salvo();
    // cancelLeavesEverythingUnchanged relies on that difference.
    __config& config() const { return session_->catalogue().configuration; }

    // The catalogue's row as stored, read afresh.
    QStringList storedRow() const
    {
        TImpQuery cons(session_->catalogue().connection);
        // The column order is what the expected rows are written in: address, port, RUC, folder,
        // kind of server, the two "do not check" flags, type. tipo_doc must stay last, because
        // firmTypeNoLongerListed reads it as the last value.
        cons.SQL() << QStringLiteral("select ipserver,port,RUC,directorio,tipo_store,"
                                     "no_valida_res,no_valida_color,tipo_doc from SCAN0001");
        cons.Open();
        QStringList row;
        // Takes the row the query stands on after opening and turns each column into text, so
        // numbers and flags are compared as "21", "1" or "0".
        for (int i = 0; i < cons.FieldCount(); ++i) {
            row << cons.Fields(i).AsString();
        }
        return row;
    }

    // A name of the firm document type list and its code.
    CodedName firmType(int which) const
    {
        // Uses the same list that fills the dialog's "Tipo Doc:", so position 2 here is entry 2
        // there. The cases ask for 1 and 2, which needs at least three types in the reference
        // data.
        return session_->references().identityTypes.cargo_combo_sin_interno().at(which);
    }

    // Opens the dialog through the command, waits for its scanner list, runs `step` in it and
    // cancels it if the step left it open; true when it closed with OK.
    bool configure(const std::function<void(Tconfig&)>& step, ConfigurationCommand& command,
                   const QString& focusField = {})
    {
        // The runner stands in for the dialog's own modal run: the command builds the dialog, and
        // the runner shows it, drives it and returns its result. It holds the step by reference,
        // so it is good only during this call, and each further opening needs a configure() of its
        // own.
        command.setDialogRunner([&step](QDialog& dialog) {
            Tconfig& form = test::openConfiguration(dialog);
            step(form);
            // A failed check inside the step leaves just the step, not the test function, so the
            // dialog may still be open here. Cancelling it gives the command a finished dialog and
            // keeps a half-filled form from being stored.
            if (dialog.isVisible()) {
                click(form, QStringLiteral("BitBtn2"));
            }
            return dialog.result();
        });
        // The command's own answer is passed on, so a case tests what callers of configuracion()
        // get, not just the dialog's result code.
        return command.configuracion(focusField);
    }
    bool configure(const std::function<void(Tconfig&)>& step) { return configure(step, *command_); }

private slots:
    // Starts the shared part once for the whole run. If that fails, QtTest runs none of the cases,
    // and the fixture's own text says why.
    void initTestCase() { QVERIFY2(fixture_.start(), qPrintable(fixture_.error())); }

    void init()
    {
        // Must come first: the home, the environment and the session of this case all rest on it.
        // The pointers below are taken again each time because the fixture's objects may be new
        // ones.
        fixture_.beginCase();
        home_ = &fixture_.home();
        // The secret store's own file, never a keyring of the machine.
        home_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // Clearing the bus address is not enough, since D-Bus clients then look for a socket named
        // bus in XDG_RUNTIME_DIR. Pointing that at the case's own folder leaves no session bus to
        // find.
        home_->setVariable("XDG_RUNTIME_DIR",
                           QFile::encodeName(home_->path(QStringLiteral("tmp"))));
        notes_ = &fixture_.notes();
        // Opened after the environment is set, so whatever the session looks up already sees this
        // case's home and no keyring.
        QVERIFY(fixture_.openSession());
        session_ = &fixture_.session();
        // A bare, unshown widget is enough as the owner window for cases that need no main window.
        window_ = std::make_unique<QWidget>();
        command_ = std::make_unique<ConfigurationCommand>(
            session_->catalogue(), session_->document(), session_->references(), window_.get());
    }

    void cleanup()
    {
        // Catches errors no case asked for. Information messages do not count here, so the
        // connection tests may leave theirs.
        QCOMPARE(notes_->errors(), QStringList());
        // The command holds a pointer to the window and references into the session, so it goes
        // first, then the window, and the session last.
        command_.reset();
        window_.reset();
        fixture_.close();
    }

    // "van" is the stored channel and "rade" the list position it must show, which is one less:
    // "2" shows entry 1, "1" shows entry 0, and an empty value shows -1, no selection.
    void formShowsTheConfiguration_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("van");
        QTest::addColumn<QString>("iconos");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("resolucion");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("rade");
        QTest::addColumn<QString>("shownUser");
        QTest::addColumn<QString>("shownPassword");
        // With icons, colour and resolution empty, the lists must show their first entry, as
        // QString().toInt() is 0. The user and password fall back to "anonymous".
        QTest::newRow("FTP, no channel, nothing stored")
            << 0 << QString() << QString() << QString() << QString() << QString() << QString() << -1
            << QStringLiteral("anonymous") << QStringLiteral("anonymous");
        QTest::newRow("directory, via WS DNA, small icons, a user of its own")
            << 1 << QStringLiteral("2") << QStringLiteral("1") << QStringLiteral("2")
            << QStringLiteral("1") << QStringLiteral("scan") << QStringLiteral("bien") << 1
            << QStringLiteral("scan") << QStringLiteral("bien");
        // A user stored as an empty text counts as none, so "anonymous" is shown here too.
        QTest::newRow("database, via Rade, grey scale")
            << 2 << QStringLiteral("1") << QStringLiteral("0") << QStringLiteral("1")
            << QStringLiteral("0") << QString() << QString() << 0 << QStringLiteral("anonymous")
            << QStringLiteral("anonymous");
    }

    // The record and the settings as stored, shown in their controls.
    void formShowsTheConfiguration()
    {
        QFETCH(int, store);
        QFETCH(QString, van);
        QFETCH(QString, iconos);
        QFETCH(QString, color);
        QFETCH(QString, resolucion);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, rade);
        QFETCH(QString, shownUser);
        QFETCH(QString, shownPassword);
        // The values are unlike each other, so a field wired to the wrong column would show up.
        config().ip = QStringLiteral("10.1.2.3");
        config().port = 2121;
        config().nro_doc = QStringLiteral("21345678901");
        config().tipo_store = store;
        config().directorio = QStringLiteral("/srv/imagenes");
        // The second type rather than the first, so a list that merely stayed on its first entry
        // would not pass.
        config().tipo_doc = firmType(1).codigo.toInt();
        // This flag is the one behind the validar_color box, and it means "do not check": true
        // shows as ticked. The flag for the resolution stays unset, so its box must be clear.
        config().no_valida_BN = true;
        // Puts the record into the table before the dialog opens.
        config().salvo();
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), van);
        salvo_ini({}, kConfiguracion, QStringLiteral("ICONOS"), iconos);
        salvo_ini({}, QStringLiteral("IMPORTACION"), QStringLiteral("COLOR"), color);
        salvo_ini({}, QStringLiteral("IMPORTACION"), QStringLiteral("RESOLUCION"), resolucion);
        salvo_ini({}, kConfiguracion, QStringLiteral("USERFTP"), user);
        salvo_ini({}, kConfiguracion, QStringLiteral("WEB_DNA"), QStringLiteral("aduana.example"));
        // Of the clean-up rules, one on, one off, one never set (off, as before there were any).
        salvo_ini({}, QStringLiteral("IMPORTACION"), QStringLiteral("ENDEREZAR"),
                  QStringLiteral("1"));
        salvo_ini({}, QStringLiteral("IMPORTACION"), QStringLiteral("LIMPIAR"),
                  QStringLiteral("0"));
        // For the rows without a password nothing at all is written to the secret store, so they
        // test a missing secret and not an empty one.
        if (!password.isEmpty()) {
            secret_store::store(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"), password);
        }
        // A check that fails in here is still recorded by QtTest although the lambda alone
        // returns; configure() then cancels the dialog and the case counts as failed.
        configure([&](Tconfig& form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("Configuracion"));
            QCOMPARE(text(form, QStringLiteral("ip")), QStringLiteral("10.1.2.3"));
            QCOMPARE(text(form, QStringLiteral("puerto")), QStringLiteral("2121"));
            QCOMPARE(text(form, QStringLiteral("edtRUC")), QStringLiteral("21345678901"));
            // The list position is the stored number itself: 0 FTP server, 1 directory, 2
            // database.
            QCOMPARE(chosen(form, QStringLiteral("tipo_server")), store);
            QCOMPARE(text(form, QStringLiteral("directorio")), QStringLiteral("/srv/imagenes"));
            // Compared as numbers because the settings keep the list position as text: "1" is
            // entry 1, and an empty text becomes 0.
            QCOMPARE(chosen(form, QStringLiteral("iconos")), iconos.toInt());
            QCOMPARE(chosen(form, QStringLiteral("rade")), rade);
            QCOMPARE(chosen(form, QStringLiteral("accion_color")), color.toInt());
            QCOMPARE(chosen(form, QStringLiteral("resolucion")), resolucion.toInt());
            QCOMPARE(control<QComboBox>(form, QStringLiteral("tipo_doc"))->currentText(),
                     firmType(1).nombre);
            QCOMPARE(text(form, QStringLiteral("user")), shownUser);
            QCOMPARE(text(form, QStringLiteral("pass")), shownPassword);
            // text() returns the real password whatever the echo mode, so the masking on screen
            // needs a check of its own.
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("pass"))->echoMode(),
                     QLineEdit::Password);
            QVERIFY(!control<QCheckBox>(form, QStringLiteral("validar_res"))->isChecked());
            QVERIFY(control<QCheckBox>(form, QStringLiteral("validar_color"))->isChecked());
            // Never stored in this case, so the field must be empty, without any built-in host put
            // in its place.
            QCOMPARE(text(form, QStringLiteral("web_norvalia")), QString());
            QCOMPARE(text(form, QStringLiteral("web_dna")), QStringLiteral("aduana.example"));
            QVERIFY(control<QCheckBox>(form, QStringLiteral("enderezar"))->isChecked());
            QVERIFY(!control<QCheckBox>(form, QStringLiteral("quitar_blancas"))->isChecked());
            QVERIFY(!control<QCheckBox>(form, QStringLiteral("limpiar"))->isChecked());
            QCOMPARE(withoutMnemonic(control<QCheckBox>(form, QStringLiteral("limpiar"))->text()),
                     QStringLiteral("Limpiar bordes y manchas"));
        });
    }

    // The order of these entries matters as much as their wording, because positions are what gets
    // stored. Moving an entry would change the meaning of settings already saved.
    void lists()
    {
        configure([&](Tconfig& form) {
            QCOMPARE(items(form, QStringLiteral("tipo_server")),
                     (QStringList{QStringLiteral("Servidor FTP"), QStringLiteral("Directorio"),
                                  QStringLiteral("Base de Datos")}));
            // Position 0 gives 32-pixel icons in the main window and position 1 gives 16, as
            // mainWindowAfterOk checks.
            QCOMPARE(items(form, QStringLiteral("iconos")),
                     (QStringList{QStringLiteral("Medianos"), QStringLiteral("Pequeños")}));
            // Here position and stored value differ by one: "Via Rade" is stored as 1 and "Via WS
            // DNA" as 2, which leaves 0 for no channel.
            QCOMPARE(items(form, QStringLiteral("rade")),
                     (QStringList{QStringLiteral("Via Rade"), QStringLiteral("Via WS DNA")}));
            QCOMPARE(items(form, QStringLiteral("accion_color")),
                     (QStringList{QStringLiteral("Mantener Color Original"),
                                  QStringLiteral("Transformar a escala de Grises"),
                                  QStringLiteral("Transformar a Blanco y Negro")}));
            QCOMPARE(items(form, QStringLiteral("resolucion")),
                     (QStringList{QStringLiteral("Mantener Resolucion Original"),
                                  QStringLiteral("Pasar a 200 dpi")}));
            // Built from the session's reference data instead of being spelt out, so the case
            // checks names and order without fixing which types there are.
            QStringList firm;
            for (const CodedName& type :
                 session_->references().identityTypes.cargo_combo_sin_interno()) {
                firm << type.nombre;
            }
            QCOMPARE(items(form, QStringLiteral("tipo_doc")), firm);
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("edtRUC"))->maxLength(), 12);
        });
    }

    // The port follows the digits at the start of the text: "21abc" is stored as 21, and "abc",
    // with no digit to begin with, as 0. Neither is refused. The channel is the list position plus
    // one, so -1 becomes "0".
    void aceptarStoresEverything_data()
    {
        QTest::addColumn<int>("rade");
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<QString>("van");
        QTest::addColumn<int>("port");
        QTest::newRow("no channel stores 0")
            << -1 << QStringLiteral("2121") << QStringLiteral("0") << 2121;
        QTest::newRow("via Rade, a port with letters after its digits")
            << 0 << QStringLiteral("21abc") << QStringLiteral("1") << 21;
        QTest::newRow("via WS DNA, a port that is no number")
            << 1 << QStringLiteral("abc") << QStringLiteral("2") << 0;
    }

    // "&Aceptar" writes the record and the settings; the password only to the secret store.
    void aceptarStoresEverything()
    {
        QFETCH(int, rade);
        QFETCH(QString, puerto);
        QFETCH(QString, van);
        QFETCH(int, port);
        // A channel is already stored, so the row without one has to overwrite "1" with "0";
        // without this, skipping the write could go unnoticed.
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), QStringLiteral("1"));
        // "&Aceptar" refuses a CA file that does not exist, so the file has to be there before the
        // dialog is accepted. Its single line is no complete certificate, which the dialog does
        // not mind.
        const QString caFile = home_->path(QStringLiteral("ca.pem"));
        home_->writeFile(QStringLiteral("ca.pem"), QByteArray("-----BEGIN CERTIFICATE-----\n"));
        const bool accepted = configure([&](Tconfig& form) {
            // With the database chosen, the FTP and folder panels are hidden. Their fields can
            // still be filled and must be stored all the same, as the expected row shows.
            choose(form, QStringLiteral("tipo_server"), 2);
            setText(form, QStringLiteral("ip"), QStringLiteral("10.0.0.5"));
            setText(form, QStringLiteral("puerto"), puerto);
            setText(form, QStringLiteral("user"), QStringLiteral("scan"));
            setText(form, QStringLiteral("pass"), kPassword);
            setText(form, QStringLiteral("directorio"), QStringLiteral("/srv/imagenes"));
            choose(form, QStringLiteral("tipo_doc"), 2);
            setText(form, QStringLiteral("edtRUC"), QStringLiteral("21345678901"));
            choose(form, QStringLiteral("iconos"), 1);
            choose(form, QStringLiteral("rade"), rade);
            control<QCheckBox>(form, QStringLiteral("validar_res"))->setChecked(true);
            choose(form, QStringLiteral("accion_color"), 2);
            choose(form, QStringLiteral("resolucion"), 1);
            // Entry 1 is the device test:1. The list is already filled, since
            // test::openConfiguration waits for it before the step runs.
            choose(form, QStringLiteral("escaner"), 1);
            // The blanks around the text must be gone when it is stored; the same goes for the
            // RADE address, the languages and the intake folder below.
            setText(form, QStringLiteral("web_norvalia"), QStringLiteral(" norvalia.example "));
            setText(form, QStringLiteral("web_dna"), QStringLiteral("aduana.example:8443"));
            setText(form, QStringLiteral("rade_url"),
                    QStringLiteral(" https://rade.example:8443 "));
            // The closing slash is accepted here but dropped from the address the services use,
            // unlike a real path such as /ws, which serviceAddressesAreChecked expects to be
            // refused.
            setText(form, QStringLiteral("relay_url"), QStringLiteral("https://relay.example/"));
            setText(form, QStringLiteral("ca_file"), caFile);
            // What the field offers while no languages are stored; it is checked before the next
            // line replaces it.
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("idiomas_lectura"))->text(),
                     QStringLiteral("spa+eng"));
            setText(form, QStringLiteral("idiomas_lectura"), QStringLiteral(" spa "));
            control<QCheckBox>(form, QStringLiteral("no_leer"))->setChecked(true);
            control<QCheckBox>(form, QStringLiteral("enderezar"))->setChecked(true);
            control<QCheckBox>(form, QStringLiteral("limpiar"))->setChecked(true);
            // An intake folder that is not set shows the interval it will take once it is.
            QCOMPARE(text(form, QStringLiteral("carpeta_entrada")), QString());
            QCOMPARE(control<QSpinBox>(form, QStringLiteral("intervalo_entrada"))->value(), 10);
            setText(form, QStringLiteral("carpeta_entrada"), QStringLiteral(" /srv/escaner "));
            control<QSpinBox>(form, QStringLiteral("intervalo_entrada"))->setValue(30);
            click(form, QStringLiteral("BitBtn1"));
            // Checked inside the step, because configure() would cancel a dialog still open and
            // hide the fact that "&Aceptar" had been refused.
            QVERIFY(!form.isVisible());
        });
        QVERIFY(accepted);
        // Compares the program's list with the one spelt out above, order included. A setting
        // added to the dialog has to go into kSettingKeys and, at the same position, into the
        // values expected below.
        QCOMPARE(configurationSettingKeys(), kSettingKeys);
        // The record in memory must follow the dialog at once, without being loaded again.
        // quitar_blancas was left alone in the dialog and stays off.
        QVERIFY(config().enderezar && !config().quitar_blancas && config().limpiar);
        QCOMPARE(storedRow(),
                 (QStringList{QStringLiteral("10.0.0.5"), QString::number(port),
                              QStringLiteral("21345678901"), QStringLiteral("/srv/imagenes"),
                              QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"),
                              firmType(2).codigo.toString()}));
        // Memory holds the stored channel number and not the list position: "Via WS DNA" is entry
        // 1 but rade is 2.
        QCOMPARE(config().rade, van.toInt());
        // In the order of storedSettings(). The last two values are the point of it: an empty
        // PASSFTP in the plain settings, and the password from the secret store.
        QCOMPARE(
            storedSettings(),
            (QStringList{QStringLiteral("2"), QStringLiteral("1"), van, QStringLiteral("test:1"),
                         QStringLiteral("scan"), QStringLiteral("1"),
                         QStringLiteral("norvalia.example"), QStringLiteral("aduana.example:8443"),
                         QStringLiteral("spa"), QStringLiteral("1"), QStringLiteral("1"),
                         QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("/srv/escaner"),
                         QStringLiteral("30"), QString(), kPassword}));
        // The customs services as the batch reads them.
        QCOMPARE(webservices::radeUrl(), QStringLiteral("https://rade.example:8443"));
        // Typed with a slash at the end and read back without it, so a path can be added without
        // doubling the slash.
        QCOMPARE(webservices::relayUrl(), QStringLiteral("https://relay.example"));
        QCOMPARE(webservices::caFile(), caFile);
        // The tool bar's two pages open on the hosts set here.
        QCOMPARE(webAddress(norvaliaPage()), QUrl(QStringLiteral("https://norvalia.example")));
        // The host was typed without a scheme; only host and port are compared here, as this
        // page's address may have a path of its own.
        QCOMPARE(webAddress(webDnaPage()).authority(), QStringLiteral("aduana.example:8443"));
        // Searches the raw bytes of the settings file instead of asking for one key, so the
        // password is found whatever section or name it might have been written under.
        QFile registry(UserRegistry::defaultFilePath());
        QVERIFY(registry.open(QIODevice::ReadOnly));
        QVERIFY(!registry.readAll().contains(kPassword.toUtf8()));
    }

    // One row for each kind of server. For the database neither panel is shown.
    void panelsFollowTheServerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<bool>("folder");
        QTest::newRow("Servidor FTP") << 0 << true << false;
        QTest::newRow("Directorio") << 1 << false << true;
        QTest::newRow("Base de Datos") << 2 << false << false;
    }

    // The FTP fields and the test only for an FTP server, the folder only for a directory.
    void panelsFollowTheServerKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, ftp);
        QFETCH(bool, folder);
        configure([&](Tconfig& form) {
            // Moves to another entry first, since selecting the current one again emits no signal
            // and the panels would not be tested. Kind 0 goes by way of 1, while kinds 1 and 2 go
            // by way of 0.
            choose(form, QStringLiteral("tipo_server"), 1 - std::min(kind, 1));
            choose(form, QStringLiteral("tipo_server"), kind);
            // isVisible() is true only when all parents are shown as well, so this needs the
            // dialog on screen, and the "ip" field follows its panel.
            QCOMPARE(control(form, QStringLiteral("config_ftp"))->isVisible(), ftp);
            QCOMPARE(control(form, QStringLiteral("ip"))->isVisible(), ftp);
            QCOMPARE(control(form, QStringLiteral("config_directorio"))->isVisible(), folder);
            QCOMPARE(control(form, QStringLiteral("SpeedButton1"))->isEnabled(), ftp);
            // A test asked for some other way still does nothing there.
            if (!ftp) {
                // A mouse click would never reach the disabled button, so the signal is emitted by
                // hand. The handler therefore has to look at the kind of server itself and not
                // rely on the button being disabled.
                emit control<QPushButton>(form, QStringLiteral("SpeedButton1"))->clicked();
                QCOMPARE(notes_->messages().size(), std::size_t{0});
            }
        });
    }

    // Nothing is written; the record in memory is read again from the catalogue.
    void cancelLeavesEverythingUnchanged()
    {
        config().ip = QStringLiteral("10.9.9.9");
        config().salvo();
        salvo_ini({}, kConfiguracion, QStringLiteral("USERFTP"), QStringLiteral("scan"));
        // Both snapshots are taken after the last write and before the dialog opens, so any
        // difference later comes from the dialog.
        const QStringList row = storedRow();
        const QStringList before = storedSettings();
        config().ip = QStringLiteral("only in memory");
        // The channel comes from the settings and not from the table's row. None is stored in this
        // case's home, so reading again must turn 7 into 0.
        config().rade = 7;
        const bool accepted = configure([&](Tconfig& form) {
            // Each of these lists has at least two entries, so position 1 can be selected in all
            // of them.
            for (const char* name : {"tipo_server", "tipo_doc", "iconos", "rade", "accion_color",
                                     "resolucion", "escaner"}) {
                choose(form, QString::fromLatin1(name), 1);
            }
            for (const char* name :
                 {"ip", "puerto", "user", "pass", "directorio", "edtRUC", "web_norvalia", "web_dna",
                  "idiomas_lectura", "carpeta_entrada"}) {
                setText(form, QString::fromLatin1(name), QStringLiteral("9"));
            }
            control<QCheckBox>(form, QStringLiteral("no_leer"))->setChecked(true);
            control<QSpinBox>(form, QStringLiteral("intervalo_entrada"))->setValue(9);
            control<QCheckBox>(form, QStringLiteral("validar_res"))->setChecked(true);
            // Clicked here, although configure() would cancel as well, to make the button under
            // test part of the case.
            click(form, QStringLiteral("BitBtn2"));
        });
        QVERIFY(!accepted);
        QCOMPARE(storedRow(), row);
        QCOMPARE(storedSettings(), before);
        QCOMPARE(config().ip, QStringLiteral("10.9.9.9"));
        QCOMPARE(config().rade, 0);
    }

    // A firm type gone from the list leaves "Tipo Doc:" empty, and "&Aceptar" stores no type.
    void firmTypeNoLongerListed()
    {
        // A code that is in no entry of the list, as when a type was removed after being chosen.
        config().tipo_doc = 9999;
        config().salvo();
        configure([&](Tconfig& form) {
            // The list must stay without a selection instead of falling back to its first entry,
            // which would quietly store a different type on "&Aceptar".
            QCOMPARE(chosen(form, QStringLiteral("tipo_doc")), -1);
            click(form, QStringLiteral("BitBtn1"));
        });
        // The last column is tipo_doc: the 9999 saved before has been replaced by 0.
        QCOMPARE(storedRow().constLast(), QStringLiteral("0"));
    }

    // The test scanner offers test:0 and test:1, so test:1 is found at position 1, while test:7
    // leaves nothing selected.
    void scannerList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("the stored scanner") << QStringLiteral("test:1") << 1;
        QTest::newRow("a scanner no longer there") << QStringLiteral("test:7") << -1;
    }

    // SANE's devices, the stored one selected when there; "&Aceptar" keeps what is selected.
    void scannerList()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"), stored);
        configure([&](Tconfig& form) {
            // By maker and model as SANE tells them, the device name after.
            QCOMPARE(items(form, QStringLiteral("escaner")),
                     (QStringList{QStringLiteral("Noname frontend-tester (test:0)"),
                                  QStringLiteral("Noname frontend-tester (test:1)")}));
            QCOMPARE(chosen(form, QStringLiteral("escaner")), selected);
            click(form, QStringLiteral("BitBtn1"));
        });
        // Accepting with no scanner selected clears the setting: "test:7" ends up empty, so a
        // person who confirms the dialog while the scanner is unplugged has to choose it again.
        QCOMPARE(leo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER")),
                 selected < 0 ? QString() : stored);
    }

    // "told" is the complete message, with the field's caption and the text as typed. The plain
    // literals in the rows below become QString values, which is the type QFETCH asks for.
    void serviceAddressesAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        // %1 is the caption and %2 the typed text. Both go into one call of arg(), so a percent
        // sign in the typed text would not be taken for a place to fill.
        const QString notHttps = QStringLiteral(
            "La dirección de \"%1\" debe ser https:// seguido del servidor y, si hace falta, su "
            "puerto (como https://servidor:8443): \"%2\" no lo es");
        QTest::newRow("RADE over plain http")
            << "rade_url"
            << "http://rade.example"
            << notHttps.arg(QStringLiteral("Servicio RADE:"),
                            QStringLiteral("http://rade.example"));
        QTest::newRow("RADE without a scheme")
            << "rade_url"
            << "rade.example"
            << notHttps.arg(QStringLiteral("Servicio RADE:"), QStringLiteral("rade.example"));
        // A lone slash after the host passes, as aceptarStoresEverything shows; anything after
        // that slash does not.
        QTest::newRow("relay with a path, which would be doubled")
            << "relay_url"
            << "https://relay.example/ws"
            << notHttps.arg(QStringLiteral("Servicio WS DNA:"),
                            QStringLiteral("https://relay.example/ws"));
        QTest::newRow("a CA file that is not there")
            << "ca_file"
            << "/no/existe/ca.pem"
            << QStringLiteral("No se encuentra el archivo de \"Archivo CA:\": /no/existe/ca.pem");
    }

    // A customs address that is not https, or a CA file that is not there, is refused with a
    // message naming its field, which takes the focus; the dialog stays open, nothing is stored.
    void serviceAddressesAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        configure([&](Tconfig& form) {
            // Gives "&Aceptar" something valid to store next to the wrong field. If it wrote
            // before checking every field, VAN would be "1" below instead of empty.
            choose(form, QStringLiteral("rade"), 0);
            setText(form, field, typed);
            click(form, QStringLiteral("BitBtn1"));
            QCOMPARE(notes_->errors(), QStringList{told});
            QVERIFY(form.isVisible());
            // Asks the form for its own focus widget, which is right even when the window is not
            // the active one.
            QCOMPARE(form.focusWidget(), control(form, field));
        });
        // The error was expected, and left in place it would make cleanup() fail the case.
        notes_->clear();
        QCOMPARE(leo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN")), QString());
        // All three are looked at, not just the wrong one, because a refusal must stop the whole
        // group from being stored.
        for (const char* key : {"RADE_URL", "RELAY_URL", "CA_FILE"}) {
            QCOMPARE(leo_ini({}, QStringLiteral("WEBSERVICES"), QString::fromLatin1(key)),
                     QString());
        }
    }

    // The addresses as stored are shown; "..." of "Archivo CA:" offers certificate files.
    void serviceAddressesShownAndChosen()
    {
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"),
                  QStringLiteral("https://rade.example"));
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RELAY_URL"),
                  QStringLiteral("https://relay.example:8443"));
        // Needs to exist, since the case ends with "&Aceptar". One letter as its content shows
        // that choosing a file does not check what is in it.
        const QString ca = home_->writeFile(QStringLiteral("aduana-ca.pem"), QByteArray("x"));
        // Answers in place of the file dialog, which would otherwise wait for a person. The answer
        // is set before the button is clicked, and the object has to last as long as the dialog.
        test::RecordingFileChooser chooser;
        chooser.answer(ca);
        configure([&](Tconfig& form) {
            QCOMPARE(text(form, QStringLiteral("rade_url")),
                     QStringLiteral("https://rade.example"));
            QCOMPARE(text(form, QStringLiteral("relay_url")),
                     QStringLiteral("https://relay.example:8443"));
            QCOMPARE(text(form, QStringLiteral("ca_file")), QString());
            click(form, QStringLiteral("SpeedButton4"));
            QCOMPARE(text(form, QStringLiteral("ca_file")), ca);
            click(form, QStringLiteral("BitBtn1"));
        });
        QCOMPARE(chooser.requests().size(), std::size_t{1});
        QCOMPARE(chooser.requests().front().kind, test::RecordingFileChooser::Kind::Open);
        QCOMPARE(chooser.requests().front().caption, QStringLiteral("Seleccione Archivo CA"));
        QCOMPARE(leo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("CA_FILE")), ca);
        // The stored relay address was only shown, never touched, and must come through "&Aceptar"
        // with its port.
        QCOMPARE(webservices::relayUrl(), QStringLiteral("https://relay.example:8443"));
    }

    // Control names, as configuracion() takes them. The scanner is the hard one: its list is
    // filled after the dialog opens, and the focus has to be on it once that is done.
    void opensOnAField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("the scanner, whose list comes late") << "escaner";
        QTest::newRow("the channel") << "rade";
        QTest::newRow("the RADE address") << "rade_url";
        QTest::newRow("the relay's address") << "relay_url";
    }

    // A command that found a setting missing opens the dialog with the focus on it.
    void opensOnAField()
    {
        QFETCH(QString, field);
        // Names the command explicitly because only the longer form of configure() takes a field.
        // The focus is read after the scanner list has arrived.
        configure([&](Tconfig& form) { QCOMPARE(form.focusWidget(), control(form, field)); },
                  *command_, field);
    }

    // "Escanear" with no scanner set says so, then opens the dialog on "Escaner:"; the scanner
    // chosen there is the one the next scan uses.
    void escanearWithoutScannerOpensTheDialog()
    {
        // A main window with a command of its own, so the runner has to be set on that command;
        // one set on command_ would never be called.
        const auto principal = abrirPrincipal(*session_, false);
        // Drops whatever opening the window reported, so that only messages from the scan remain.
        notes_->clear();
        auto* command = ConfigurationCommand::of(principal.get());
        QVERIFY(command);
        // The runner just collects, and the checks come after it: QCOMPARE leaves with an empty
        // return, which does not compile in a lambda that returns the dialog's result.
        QStringList toldFirst;
        QString focused;
        int shown = 0;
        command->setDialogRunner([&](QDialog& dialog) {
            ++shown;
            // Copied at the moment the dialog opens. That is what proves the message came before
            // the dialog and not after it.
            toldFirst = notes_->errors();
            Tconfig& form = test::openConfiguration(dialog);
            focused = form.focusWidget() != nullptr ? form.focusWidget()->objectName() : QString();
            choose(form, QStringLiteral("escaner"), 0);
            click(form, QStringLiteral("BitBtn1"));
            return dialog.result();
        });
        // Runs the whole chain before returning: the message, the dialog with its runner, and the
        // storing of the chosen scanner.
        principal->findChild<QAction*>(QStringLiteral("ToolButton8"))->trigger();
        QCOMPARE(shown, 1);
        QCOMPARE(toldFirst,
                 QStringList{QStringLiteral("Debe indicar Escaner en la configuracion")});
        QCOMPARE(focused, QStringLiteral("escaner"));
        QCOMPARE(leo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER")),
                 QStringLiteral("test:0"));
        // The message about the missing scanner was expected, so it is cleared for cleanup().
        notes_->clear();
    }

    // Every letter leads to one control only, each label's to its field; the fields that other
    // commands send the person to can all be reached so.
    void mnemonics()
    {
        configure([&](Tconfig& form) {
            QMap<QChar, QString> letters;
            QStringList repeated;
            QStringList reached;
            // Notes the letter after the first "&" of a caption and tells whether there was one.
            // "&Aceptar" gives "a"; a caption without "&", or with it as the last character, gives
            // false and is passed over.
            auto take = [&](const QString& caption) {
                const qsizetype at = caption.indexOf(QLatin1Char('&'));
                if (at < 0 || at + 1 >= caption.size()) {
                    return false;
                }
                // In lower case, because Alt and the letter work without regard to case, so "&R"
                // and "&r" would clash.
                const QChar letter = caption.at(at + 1).toLower();
                if (letters.contains(letter)) {
                    // Keeps both captions, so a failure names the two controls that share a
                    // letter.
                    repeated << caption + QLatin1Char('/') + letters.value(letter);
                }
                letters.insert(letter, caption);
                return true;
            };
            for (const QLabel* label : form.findChildren<QLabel*>()) {
                if (take(label->text())) {
                    // In Qt the letter of a label works only through its buddy, the control that
                    // gets the focus. A label with a letter and no buddy would lead nowhere.
                    QVERIFY2(label->buddy() != nullptr, qPrintable(label->text()));
                    reached << label->buddy()->objectName();
                }
            }
            // Covers the check boxes as well as the push buttons. These are reached by their own
            // letter, without a buddy.
            for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
                if (take(button->text())) {
                    reached << button->objectName();
                }
            }
            QCOMPARE(repeated, QStringList());
            // Includes the four fields of opensOnAField, next to the others a person must be able
            // to reach by letter.
            for (const char* name :
                 {"tipo_server", "ip", "puerto", "user", "pass", "directorio", "SpeedButton1",
                  "tipo_doc", "edtRUC", "rade", "rade_url", "relay_url", "ca_file", "escaner",
                  "accion_color", "BitBtn1", "BitBtn2"}) {
                QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
            }
            // Alt and the letter take the person there.
            form.activateWindow();
            // Shortcuts are delivered only in the active window, and activation comes later, from
            // the window system, so the keys have to wait for it.
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
            QCOMPARE(form.focusWidget(), control(form, QStringLiteral("rade_url")));
            QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
            QCOMPARE(form.focusWidget(), control(form, QStringLiteral("escaner")));
        });
    }

    // An optional without a value stands for a chooser that was cancelled, which is different from
    // choosing an empty path.
    void directoryChooser_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("chosen") << std::optional<QString>(QStringLiteral("/srv/otras"))
                                << QStringLiteral("/srv/otras");
        QTest::newRow("cancelled") << std::optional<QString>() << QStringLiteral("/srv/imagenes");
    }

    // "..." asks for a folder from the current one; only a chosen folder replaces it.
    void directoryChooser()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, shown);
        // The folder panel is shown only for a directory, and the "..." button must be visible to
        // be clicked.
        config().tipo_store = 1;
        config().directorio = QStringLiteral("/srv/imagenes");
        config().salvo();
        test::RecordingFileChooser chooser;
        chooser.answer(answer);
        configure([&](Tconfig& form) {
            click(form, QStringLiteral("SpeedButton2"));
            QCOMPARE(text(form, QStringLiteral("directorio")), shown);
        });
        QCOMPARE(chooser.requests().size(), std::size_t{1});
        QCOMPARE(chooser.requests().front().kind, test::RecordingFileChooser::Kind::Directory);
        QCOMPARE(chooser.requests().front().caption,
                 QStringLiteral("Seleccione Directorio de Envios"));
        // For a request of this kind the recorder keeps the starting folder in the filters, so
        // this line checks that the chooser opens in the current folder.
        QCOMPARE(chooser.requests().front().filters, QStringList{QStringLiteral("/srv/imagenes")});
    }

    // Rows for probarConexion, which stands further down; QtTest pairs the two by name. The server
    // there knows the password "bien", so "mal" is turned down.
    void probarConexion_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said");
        QTest::newRow("right password") << QStringLiteral("bien") << QStringLiteral("Conexion OK");
        QTest::newRow("wrong password")
            << QStringLiteral("mal") << QStringLiteral("Conexion Fallida");
    }

    // A host that takes the connection but never greets: "Cancelar" on the progress box gives
    // the test up as failed; only the cancel can end it before the day-long waits set here.
    void probarConexionCancelled()
    {
        // Listens but never calls accept(). The system completes the connection from the waiting
        // queue by itself, so the client gets connected and then waits for a greeting that does
        // not come.
        const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        // Set up right after the socket opens, because each QVERIFY below may leave the function.
        const auto closeSocket = qScopeGuard([listening] { ::close(listening); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        // The port is left at 0, so the system picks a free one, and getsockname() then writes the
        // chosen port back into the same structure. The && keeps the three calls in this order and
        // stops at the first that fails.
        QVERIFY(::bind(listening, generic, length) == 0 && ::listen(listening, 4) == 0 &&
                ::getsockname(listening, generic, &length) == 0);
        // 86400 seconds are 24 hours, for connecting as well as for a silent server, so no timeout
        // can end the test in place of the cancel.
        for (const char* wait : {"FTP_ESPERA_CONEXION", "FTP_ESPERA_INACTIVA"}) {
            salvo_ini({}, QStringLiteral("CONFIGURACION"), QString::fromLatin1(wait),
                      QStringLiteral("86400"));
        }
        // No client yet, so the test reads the waits above.
        QVERIFY(session_->document().document.ftpClient() == nullptr);
        config().tipo_store = 0;
        config().salvo();
        configure([&](Tconfig& form) {
            setText(form, QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
            // The socket structure holds the port in network byte order, so it has to be turned
            // round before it is shown as a number.
            setText(form, QStringLiteral("puerto"), QString::number(ntohs(address.sin_port)));
            // The click below does not return until the connection test is over, so the cancel has
            // to come from a timer that runs inside the test's own event loop.
            QTimer watch;
            connect(&watch, &QTimer::timeout, this, [&watch] {
                // The box appears some time after the click. Until then this finds nothing, or
                // another window, and the timer simply tries again 50 ms later.
                auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                if (box != nullptr && box->objectName() == QStringLiteral("progresoConexion")) {
                    // Stopped before the cancel, so the handler cannot run a second time, and a
                    // stopped timer is what later proves that the box was found.
                    watch.stop();
                    // A QProgressDialog has a single push button, the cancel one, so no name is
                    // needed.
                    auto* cancelar = box->findChild<QPushButton*>();
                    QVERIFY(cancelar != nullptr);
                    cancelar->click();
                }
            });
            watch.start(50);
            click(form, QStringLiteral("SpeedButton1"));
            QVERIFY(!watch.isActive()); // the box showed and was cancelled
            // However the test ends, the form has to take input again.
            QVERIFY(form.isEnabled());
        });
        // A cancelled test is reported as information, like any failed one, so cleanup() finds no
        // error.
        QCOMPARE(notes_->texts(test::RecordingNotifier::Message::Kind::Information),
                 QStringList{QStringLiteral("Conexion Fallida")});
        // The client exists although the test was cancelled: it is created for the test and kept
        // by the document.
        const FtpClient* client = session_->document().document.ftpClient();
        QVERIFY(client != nullptr);
        QVERIFY(!client->connected());
    }

    // The document's client takes the tested values and keeps them, connected or not, even
    // when the dialog is cancelled.
    void probarConexion()
    {
        QFETCH(QString, password);
        QFETCH(QString, said);
        const QString root = home_->path(QStringLiteral("ftp"));
        // The server's root has to be there before the server starts on it.
        QDir().mkpath(root);
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        // The test button is enabled only for an FTP server.
        config().tipo_store = 0;
        config().salvo();
        configure([&](Tconfig& form) {
            setText(form, QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
            setText(form, QStringLiteral("puerto"), QString::number(server.port()));
            setText(form, QStringLiteral("user"), QStringLiteral("scan"));
            setText(form, QStringLiteral("pass"), password);
            // Returns when the attempt has ended. The step leaves the dialog open after that, so
            // configure() cancels it, and everything checked below has outlived the cancel.
            click(form, QStringLiteral("SpeedButton1"));
            QVERIFY(form.isEnabled());
        });
        QCOMPARE(notes_->texts(test::RecordingNotifier::Message::Kind::Information),
                 QStringList{said});
        const FtpClient* client = session_->document().document.ftpClient();
        QVERIFY(client != nullptr);
        // The wrong password gives a client that is not connected but still carries the host, port
        // and user that were tried.
        QCOMPARE(client->connected(), said == QStringLiteral("Conexion OK"));
        QCOMPARE(client->settings().host, QStringLiteral("127.0.0.1"));
        QCOMPARE(client->settings().port, server.port());
        QCOMPARE(client->settings().user, QStringLiteral("scan"));
        // The command's text for the status follows the client's present state, so it changes with
        // the test even though nothing was stored.
        QCOMPARE(command_->estado(), said == QStringLiteral("Conexion OK")
                                         ? QStringLiteral("Conectado al Servidor")
                                         : QStringLiteral("Sin conexion al Servidor"));
    }

    // "test" tells whether the connection is tried before OK. 16 pixels go with small icons and 32
    // with medium ones.
    void mainWindowAfterOk_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<bool>("test");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("estado");
        QTest::newRow("tested, small icons")
            << 0 << true << 16 << QStringLiteral("Conectado al Servidor");
        // The server is running and the values are right, yet the state must say there is no
        // connection, because OK alone does not connect.
        QTest::newRow("untested, medium icons")
            << 0 << false << 32 << QStringLiteral("Sin conexion al Servidor");
        // No server to connect to, so nothing to say about one.
        QTest::newRow("a directory") << 1 << false << 32 << QString();
        QTest::newRow("the database") << 2 << false << 16 << QString();
    }

    // "Configuracion" (F4) and OK: the icon size and the image server's state, not reconnected.
    void mainWindowAfterOk()
    {
        QFETCH(int, store);
        QFETCH(bool, test);
        QFETCH(int, pixels);
        QFETCH(QString, estado);
        const QString root = home_->path(QStringLiteral("ftp"));
        QDir().mkpath(root);
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        // The other size at start.
        salvo_ini({}, kConfiguracion, QStringLiteral("ICONOS"),
                  pixels == 16 ? QStringLiteral("0") : QStringLiteral("1"));
        // Opened after the opposite icon size was stored, so the size checked at the end can only
        // come from the dialog.
        const auto principal = abrirPrincipal(*session_, false);
        notes_->clear();
        auto* command = principal->findChild<ConfigurationCommand*>();
        QVERIFY(command);
        auto* action = principal->findChild<QAction*>(QStringLiteral("Configuracion1"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F4));
        command->setDialogRunner([&](QDialog& dialog) {
            test::openConfiguration(dialog);
            // The FTP kind comes first whatever the row asks for, because the test button works
            // only with it. The row's own kind is chosen just before OK.
            choose(dialog, QStringLiteral("tipo_server"), 0);
            setText(dialog, QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
            setText(dialog, QStringLiteral("directorio"), home_->path(QStringLiteral("imagenes")));
            setText(dialog, QStringLiteral("puerto"), QString::number(server.port()));
            setText(dialog, QStringLiteral("user"), QStringLiteral("scan"));
            setText(dialog, QStringLiteral("pass"), QStringLiteral("bien"));
            choose(dialog, QStringLiteral("iconos"), pixels == 16 ? 1 : 0);
            if (test) {
                click(dialog, QStringLiteral("SpeedButton1"));
            }
            // In the directory and database rows this leaves the FTP fields filled but hidden, and
            // the status text must still be empty.
            choose(dialog, QStringLiteral("tipo_server"), store);
            click(dialog, QStringLiteral("BitBtn1"));
            return dialog.result();
        });
        // Uses the menu action rather than the command, so the window's own follow-up after OK is
        // part of what is tested.
        action->trigger();
        QCOMPARE(principal->findChild<QToolBar*>(QStringLiteral("ToolBar2"))->iconSize(),
                 QSize(pixels, pixels));
        QCOMPARE(principal->findChild<QLabel*>(QStringLiteral("estado"))->text(), estado);
    }

    // Every control is named for a screen reader by its caption.
    void accessibleNames()
    {
        // A screen reader has nothing else to go by for the "..." buttons, so these are named
        // after what they choose. Names taken from labels keep their colon, and those of buttons
        // lose the "&".
        configure([&](Tconfig& form) {
            const std::pair<const char*, const char*> expected[] = {
                {"tipo_server", "Tipo de Servidor:"},
                {"ip", "IP"},
                {"puerto", "Puerto"},
                {"user", "Usuario"},
                {"pass", "Password"},
                {"directorio", "Directorio:"},
                {"SpeedButton2", "Seleccione Directorio de Envios"},
                {"SpeedButton1", "Probar Conexion"},
                {"tipo_doc", "Tipo Doc:"},
                {"edtRUC", "Nro Doc::"},
                {"iconos", "Iconos"},
                {"rade", "Envio:"},
                {"validar_res", "NO Validar Resolucion"},
                {"validar_color", "NO Validar Blanco y Negro"},
                {"web_norvalia", "Servidor Norvalia:"},
                {"web_dna", "Servidor Web DNA:"},
                {"rade_url", "Servicio RADE:"},
                {"relay_url", "Servicio WS DNA:"},
                {"ca_file", "Archivo CA:"},
                {"SpeedButton4", "Seleccione Archivo CA"},
                {"accion_color", "Color:"},
                {"resolucion", "Resolucion:"},
                {"escaner", "Escaner:"},
                {"no_leer", "NO Leer los documentos"},
                {"idiomas_lectura", "Idiomas de lectura:"},
                {"carpeta_entrada", "Carpeta de entrada:"},
                {"SpeedButton3", "Seleccione Carpeta de Entrada"},
                {"intervalo_entrada", "Revisar cada:"},
                {"BitBtn1", "Aceptar"},
                {"BitBtn2", "Cancelar"},
            };
            // The pairs are compared one by one, and the first that differs ends the step, so one
            // run reports one wrong name.
            for (const auto& [name, caption] : expected) {
                // On Linux a list's accessible text is its choice; its name is the property.
                QCOMPARE(control(form, QString::fromLatin1(name))->accessibleName(),
                         QString::fromUtf8(caption));
            }
        });
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestConfigDialog)
#include "test_config_dialog.moc"
