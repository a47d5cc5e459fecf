// The declarant form, the declarant choice and the "Declarantes" commands over a real catalogue
// and a private certificate store.
#include "common/settings_store.h"
#include "customs/declarants.h"
#include "support/test_certificates.h"
#include "support/window_fixture.h"
#include "ui/declarants/declarant_choice_dialog.h"
#include "ui/declarants/declarant_commands.h"
#include "ui/declarants/declarant_dialog.h"
#include "window_controls.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <deque>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using tramidoc::test::control;
using tramidoc::test::items;

// Lets a Button travel in a QVariant, which the "answer" column of deleteAsksFirst_data() and its
// QFETCH need.
Q_DECLARE_METATYPE(tramidoc::Notifier::Button)

namespace {

// Each name is the common name of a certificate that initTestCase() writes into the store, and
// also the text by which the form's certificate list shows it.
const QString kValid = QStringLiteral("FIRMA VIGENTE");
const QString kExpired = QStringLiteral("FIRMA VENCIDA");
const QString kKeyless = QStringLiteral("FIRMA SIN CLAVE");

// Types text key by key, letters outside Latin-1's ASCII part included.
void type(QWidget* widget, const QString& text)
{
    // The text goes in as key events rather than through setText(), so it meets the field as
    // typing does; entryLimits() depends on that. The character travels in the event's text, so
    // the key code can stay unknown.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void choose(const QDialog& dialog, const QString& combo, const QString& text)
{
    // findText() gives -1 for a text that is not in the list, and setting index -1 leaves the
    // combo with nothing chosen. A misspelt text therefore shows up later, as a choice that was
    // not made.
    auto* box = control<QComboBox>(dialog, combo);
    box->setCurrentIndex(box->findText(text));
}

// Types into the declarant form's fields; an empty text leaves its field as it is.
void fill(const QDialog& form, const QString& nombre, const QString& tipo, const QString& nro,
          const QString& certificado = {})
{
    // Typing inserts into what the field already holds, so this helper suits a form that opens
    // empty. A test that changes a filled field clears it first, as modifyShowsAndStores() does
    // with the number.
    type(control<QLineEdit>(form, QStringLiteral("nombre")), nombre);
    if (!tipo.isEmpty()) {
        choose(form, QStringLiteral("tipodoc"), tipo);
    }
    type(control<QLineEdit>(form, QStringLiteral("nrodoc")), nro);
    if (!certificado.isEmpty()) {
        choose(form, QStringLiteral("certificados"), certificado);
    }
}

void clickAceptar(const QDialog& dialog)
{
    // Both the declarant form and the choice dialog name their accept button BitBtn1, so one
    // helper serves the two.
    QTest::mouseClick(control<QPushButton>(dialog, QStringLiteral("BitBtn1")), Qt::LeftButton);
}

} // namespace

// The commands would normally block in a modal dialog. Here init() gives them runDialog() instead,
// which takes the next function from steps_ and lets it act on the dialog. A test therefore queues
// its steps first, then calls the command, and checks the catalogue and the recorded messages
// after it returns.
class TestDeclarantDialogs : public QObject {
    Q_OBJECT

    test::WindowFixture fixture_;
    // Built over objects of the fixture's session, so it must be gone before the fixture closes;
    // cleanup() keeps that order.
    std::unique_ptr<DeclarantCommands> commands_;
    // What the test does in each dialog the commands show, in order.
    std::deque<std::function<void(QDialog&)>> steps_;
    // Object names of the dialogs in the order they were shown, a repeated dialog being listed
    // again.
    QStringList shown_;
    // Counts dialogs that came up with no step left for them. runDialog() has to return an int, so
    // it cannot fail the test by itself; cleanup() checks this count instead.
    int unexpected_ = 0;

    // The session's own record object, the one the commands are built over, so its fields change
    // as the commands run. Checks on what was stored use a separate reader.
    __declarantes_imagen& declarants() { return fixture_.session().customs().declarants; }

    // Stores a declarant without going through the form, which makes it possible to link a
    // certificate the form would not list, such as the expired one. Returns the code that the
    // record holds after the save.
    int addDeclarant(const QString& nombre, int tipo, const QString& nro, const QString& cert)
    {
        // The record object is reused between calls, so it is reset before its fields are set;
        // salvo() then stores it as a new declarant.
        declarants().inicializo();
        declarants().nombre = nombre;
        declarants().tipo_doc = tipo;
        declarants().nro_doc = nro;
        declarants().certificado = cert;
        declarants().salvo();
        return declarants().codigo;
    }

    // Each stored declarant's name, read afresh from the catalogue.
    QStringList storedNames()
    {
        // A reader of its own goes to the catalogue, so the result does not depend on fields left
        // in the session's record object.
        __declarantes_imagen reader(fixture_.catalogue());
        return reader.cargo_combo();
    }

    // Stands in for the modal run and returns a result code as exec() would. With no step queued
    // it answers Rejected, so a surprise dialog ends the command instead of hanging the test.
    int runDialog(QDialog& dialog)
    {
        shown_ << dialog.objectName();
        if (steps_.empty()) {
            ++unexpected_;
            return QDialog::Rejected;
        }
        // The step is taken off the queue before it runs, so the queue's front is already the step
        // for the next dialog.
        const auto step = std::move(steps_.front());
        steps_.pop_front();
        // open() returns at once, where exec() would wait for a person; the step can then work on
        // a dialog that is really visible.
        dialog.open();
        step(dialog);
        // A step that does not press a button leaves the dialog open, which counts as cancelling.
        // An accepted dialog is already hidden, so its result is kept.
        if (dialog.isVisible()) {
            dialog.reject();
        }
        return dialog.result();
    }

    // Opens the form without the commands, for tests of the form alone. The caller owns it, and
    // accepting it stores nothing in the catalogue.
    std::unique_ptr<Tfrmdeclarante> openForm()
    {
        auto form = std::make_unique<Tfrmdeclarante>(fixture_.session().references().identityTypes,
                                                     fixture_.session().customs().certificate);
        form->open();
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(fixture_.start(), qPrintable(fixture_.error()));
        const QDateTime now = QDateTime::currentDateTime();
        // Valid from two years ago until yesterday, so it has a real validity period that has
        // ended. It is written with its private key, which leaves the date as the one reason to
        // keep it out of the list.
        X509Ptr expired = test::TestCertificates::make(
            {QStringLiteral("/CN=") + kExpired, {}, {}, now.addYears(-2), now.addDays(-1)});
        const QString store = QStringLiteral("data/Norvalia/certificados/");
        test::IsolatedEnvironment& env = fixture_.environment();
        env.writeFile(store + QStringLiteral("a.p12"),
                      test::TestCertificates::signingIdentity(kValid));
        env.writeFile(store + QStringLiteral("b.p12"),
                      test::TestCertificates::pkcs12(expired.get(), true));
        // The counterpart of the expired one: its dates are in order, but the file carries no
        // private key. Of the three files in the store, just a.p12 meets both conditions for
        // signing.
        env.writeFile(
            store + QStringLiteral("c.p12"),
            test::TestCertificates::pkcs12(test::TestCertificates::make(kKeyless).get(), false));
    }

    void init()
    {
        // Tests count on an empty catalogue at this point: newDeclarantsAreStoredAndChosen() loads
        // its two declarants by the codes 1 and 2, and acceptChecksInOrder() expects no names at
        // all.
        QVERIFY(fixture_.open());
        commands_ = std::make_unique<DeclarantCommands>(fixture_.session().customs(),
                                                        fixture_.session().references(), nullptr);
        commands_->setDialogRunner([this](QDialog& dialog) { return runDialog(dialog); });
        // A failed check in cleanup() returns before the end of that function, so steps and counts
        // of a failed test can still be here. They are cleared so that they do not spoil the next
        // test.
        steps_.clear();
        shown_.clear();
        unexpected_ = 0;
    }

    void cleanup()
    {
        // A step left over means the command showed fewer dialogs than the test planned. The next
        // two checks cover the opposite cases: a dialog without a step, and a prompt to the person
        // for which no answer was queued.
        QVERIFY2(steps_.empty(), "a dialog the test expected was not shown");
        QCOMPARE(unexpected_, 0);
        QCOMPARE(fixture_.notes().unanswered(), 0);
        // The commands refer to the open session, so they are destroyed before it closes.
        commands_.reset();
        fixture_.close();
    }

    void formListsAndTitle()
    {
        const auto form = openForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Declarante"));
        const auto* tipodoc = control<QComboBox>(*form, QStringLiteral("tipodoc"));
        // The order matters beyond looks: the stored type is the position counted from one. "RUT"
        // is fourth and is stored as 4, "Pasaporte" is second and is stored as 2.
        QCOMPARE(items(*tipodoc),
                 (QStringList{
                     QStringLiteral("Cédula de Identidad"), QStringLiteral("Pasaporte"),
                     QStringLiteral("Documento de identidad extranjero"), QStringLiteral("RUT"),
                     QStringLiteral("Identificación fiscal extranjera"), QStringLiteral("Otro")}));
        // Nothing is chosen beforehand, so a type that nobody picked is noticed when the form is
        // accepted.
        QCOMPARE(tipodoc->currentIndex(), -1);
        // Only what is valid now and can sign.
        const auto* certificados = control<QComboBox>(*form, QStringLiteral("certificados"));
        QCOMPARE(items(*certificados), QStringList{kValid});
        QCOMPARE(certificados->currentIndex(), -1);
        // The label's text is "&Tipo Doc.:", and the accessible name is the same text without the
        // mnemonic mark.
        QCOMPARE(tipodoc->accessibleName(), QStringLiteral("Tipo Doc.:"));
    }

    void entryLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("name in upper case") << "nombre" << QStringLiteral("importadora ñandú s.a.")
                                            << QStringLiteral("IMPORTADORA ÑANDÚ S.A.");
        // 110 letters go in and the first 100 stay, in upper case. The number field behaves
        // differently: of 16 characters it keeps 12, and its letters stay in lower case.
        QTest::newRow("name of 100 characters")
            << "nombre" << QString(110, QLatin1Char('x')) << QString(100, QLatin1Char('X'));
        QTest::newRow("number of 12 characters") << "nrodoc"
                                                 << "1234567890abcdef"
                                                 << "1234567890ab";
    }

    void entryLimits()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const auto form = openForm();
        auto* edit = control<QLineEdit>(*form, field);
        type(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void acceptChecksInOrder_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nro");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        const QString name = QStringLiteral("Debe declarar Nombre");
        const QString type = QStringLiteral("Debe declarar Tipo de Documento del Declarante");
        const QString number = QStringLiteral("Debe declarar Numero de Documento del Declarante");
        // With everything empty all three checks would fail, yet just the message about the name
        // is expected. Each later row fills in what the check before it asks for, so the rows
        // together fix the order name, type, number.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << name << "nombre";
        QTest::newRow("no name") << ""
                                 << "RUT"
                                 << "21" << name << "nombre";
        QTest::newRow("no type") << "sur"
                                 << ""
                                 << "21" << type << "tipodoc";
        QTest::newRow("no number") << "sur"
                                   << "RUT"
                                   << "" << number << "nrodoc";
    }

    void acceptChecksInOrder()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, tipo);
        QFETCH(QString, nro);
        QFETCH(QString, message);
        QFETCH(QString, field);
        const auto form = openForm();
        // The certificate is chosen in each row, so it cannot be the cause of a refusal.
        fill(*form, nombre, tipo, nro, kValid);
        clickAceptar(*form);
        // Comparing the whole list proves that checking stops at the first fault: one press gives
        // one message. The form must then stay open with the keys in the field to be corrected,
        // and nothing may reach the catalogue.
        QCOMPARE(fixture_.notes().errors(), QStringList{message});
        QVERIFY(form->isVisible());
        QCOMPARE(form->focusWidget(), control<QWidget>(*form, field));
        QCOMPARE(storedNames(), QStringList());
    }

    void newDeclarantsAreStoredAndChosen()
    {
        steps_.push_back([](QDialog& form) {
            fill(form, QStringLiteral("importadora sur"), QStringLiteral("RUT"),
                 QStringLiteral("211234560018"), kValid);
            clickAceptar(form);
        });
        commands_->nuevo();
        // The certificate may stay unchosen.
        steps_.push_back([](QDialog& form) {
            fill(form, QStringLiteral("agencia norte"), QStringLiteral("Pasaporte"),
                 QStringLiteral("P-77"));
            clickAceptar(form);
        });
        commands_->nuevo();
        // Success is silent: neither of the two saves may show an error, a warning or a remark.
        QCOMPARE(fixture_.notes().messages().size(), size_t{0});

        // Codes follow the order of creation, so the first declarant is 1 and the second 2. Names
        // come back in upper case because the form changed them while they were typed.
        __declarantes_imagen stored(fixture_.catalogue());
        QVERIFY(stored.cargo(1));
        QCOMPARE(stored.nombre, QStringLiteral("IMPORTADORA SUR"));
        QCOMPARE(stored.tipo_doc, 4);
        QCOMPARE(stored.nro_doc, QStringLiteral("211234560018"));
        QCOMPARE(stored.certificado, kValid);
        QVERIFY(stored.cargo(2));
        QCOMPARE(stored.nombre, QStringLiteral("AGENCIA NORTE"));
        QCOMPARE(stored.tipo_doc, 2);
        QCOMPARE(stored.certificado, QString());

        Tfrmseldeclarante choice(declarants().cargo_combo());
        const auto* nombre = control<QComboBox>(choice, QStringLiteral("nombre"));
        // The list goes by name and not by code: "AGENCIA NORTE" comes first although it was
        // stored second.
        QCOMPARE(items(*nombre),
                 (QStringList{QStringLiteral("AGENCIA NORTE"), QStringLiteral("IMPORTADORA SUR")}));
        QCOMPARE(nombre->currentIndex(), -1);
    }

    // The form closes before the store; a store that fails must not lose what was typed.
    void failedStoreShowsTheFormAgain()
    {
        // Without its table the save fails in the database itself, after the form has accepted the
        // data.
        fixture_.exec(QStringLiteral("drop table SCAN0007"));
        steps_.push_back([](QDialog& form) {
            fill(form, QStringLiteral("importadora sur"), QStringLiteral("RUT"),
                 QStringLiteral("211234560018"), kValid);
            clickAceptar(form);
        });
        // The second form must come up with the entries of the first. The step presses nothing, so
        // runDialog() rejects the form and the command ends; accepting it would fail again and ask
        // for another step.
        steps_.push_back([](QDialog& form) {
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("nombre"))->text(),
                     QStringLiteral("IMPORTADORA SUR"));
            QCOMPARE(control<QComboBox>(form, QStringLiteral("certificados"))->currentText(),
                     kValid);
        });
        commands_->nuevo();
        // The same name twice proves that the form came back after the failure, and the single
        // error shows that cancelling it added no further complaint.
        QCOMPARE(shown_,
                 (QStringList{QStringLiteral("frmdeclarante"), QStringLiteral("frmdeclarante")}));
        QCOMPARE(fixture_.notes().errors().size(), 1);
    }

    void modifyShowsAndStores_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("certificate in the list") << kValid << kValid;
        // The list offers just certificates that can sign now, so the link to an expired one
        // appears as no choice at all.
        QTest::newRow("expired certificate") << kExpired << QString();
        QTest::newRow("no certificate") << QString() << QString();
    }

    void modifyShowsAndStores()
    {
        QFETCH(QString, linked);
        QFETCH(QString, shown);
        // A second declarant with other values makes the choice count: had the command taken the
        // wrong one, the fields shown would differ.
        addDeclarant(QStringLiteral("OTRO"), 1, QStringLiteral("9"), {});
        const int code = addDeclarant(QStringLiteral("AGENCIA"), 2, QStringLiteral("111"), linked);
        steps_.push_back([](QDialog& choice) {
            choose(choice, QStringLiteral("nombre"), QStringLiteral("AGENCIA"));
            clickAceptar(choice);
        });
        steps_.push_back([&shown](QDialog& form) {
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("nombre"))->text(),
                     QStringLiteral("AGENCIA"));
            QCOMPARE(control<QComboBox>(form, QStringLiteral("tipodoc"))->currentText(),
                     QStringLiteral("Pasaporte"));
            QCOMPARE(control<QLineEdit>(form, QStringLiteral("nrodoc"))->text(),
                     QStringLiteral("111"));
            QCOMPARE(control<QComboBox>(form, QStringLiteral("certificados"))->currentText(),
                     shown);
            // The field already holds "111" and typing would add to it, so it is emptied before
            // "222" goes in.
            auto* nrodoc = control<QLineEdit>(form, QStringLiteral("nrodoc"));
            nrodoc->clear();
            type(nrodoc, QStringLiteral("222"));
            clickAceptar(form);
        });
        commands_->modificar();
        QCOMPARE(shown_, (QStringList{QStringLiteral("frmseldeclarante"),
                                      QStringLiteral("frmdeclarante")}));
        QCOMPARE(fixture_.notes().messages().size(), size_t{0});

        __declarantes_imagen stored(fixture_.catalogue());
        QVERIFY(stored.cargo(code));
        QCOMPARE(stored.nombre, QStringLiteral("AGENCIA"));
        QCOMPARE(stored.nro_doc, QStringLiteral("222"));
        // Accepting stores what the form shows. For the declarant linked to the expired
        // certificate that is an empty text, so the old link is gone after the save.
        QCOMPARE(stored.certificado, shown);
        // Still two declarants: the change went into the existing row and did not add another.
        QCOMPARE(storedNames().size(), 2);
    }

    void choiceNeedsAName()
    {
        addDeclarant(QStringLiteral("AGENCIA"), 2, QStringLiteral("111"), {});
        Tfrmseldeclarante choice(declarants().cargo_combo());
        QCOMPARE(choice.windowTitle(), QStringLiteral("Seleccionar Declarante"));
        // The dialog is really opened because the checks below need it visible and with a focus
        // widget of its own.
        choice.open();
        clickAceptar(choice);
        QCOMPARE(fixture_.notes().errors(),
                 QStringList{QStringLiteral("Debe seleccionar Declarante")});
        QVERIFY(choice.isVisible());
        QCOMPARE(choice.focusWidget(), control<QWidget>(choice, QStringLiteral("nombre")));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<Notifier::Button>("answer");
        QTest::addColumn<QStringList>("left");
        const QStringList both{QStringLiteral("AGENCIA"), QStringLiteral("OTRO")};
        QTest::newRow("answered OK")
            << true << Notifier::Button::Ok << QStringList{QStringLiteral("OTRO")};
        QTest::newRow("answered No") << true << Notifier::Button::No << both;
        // No question follows a cancelled choice, so the answer in this row is never queued.
        QTest::newRow("choice cancelled") << false << Notifier::Button::Ok << both;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, chosen);
        QFETCH(Notifier::Button, answer);
        QFETCH(QStringList, left);
        addDeclarant(QStringLiteral("AGENCIA"), 2, QStringLiteral("111"), {});
        addDeclarant(QStringLiteral("OTRO"), 1, QStringLiteral("9"), {});
        // The name is picked in all rows, but the dialog is accepted only when the row says so.
        // Otherwise runDialog() rejects it, which shows that a highlighted name alone deletes
        // nothing.
        steps_.push_back([chosen](QDialog& choice) {
            choose(choice, QStringLiteral("nombre"), QStringLiteral("AGENCIA"));
            if (chosen) {
                clickAceptar(choice);
            }
        });
        // An answer is queued just when the question will be asked, so that no leftover answer is
        // waiting after a cancelled choice.
        if (chosen) {
            fixture_.notes().answer(answer);
        }
        commands_->eliminar();
        QCOMPARE(fixture_.notes().texts(test::RecordingNotifier::Message::Kind::Question),
                 chosen ? QStringList{QStringLiteral("¿Seguro que desea eliminar el declarante "
                                                     "AGENCIA?")}
                        : QStringList());
        QCOMPARE(storedNames(), left);
    }
    void importarCertificado_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("passwords"); // as typed; "-" cancels
        QTest::addColumn<QString>("chosen");        // afterwards, what "Aceptar" stores
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("told"); // "E|", "W|", "I|" and the text
        const QString imported = QStringLiteral("FIRMA IMPORTADA");
        QTest::newRow("with its password")
            << "importada.p12"
            << test::TestCertificates::pkcs12(test::TestCertificates::make(imported).get(), true,
                                              QStringLiteral("clave"))
            << QStringList{QStringLiteral("clave")} << imported << true
            << QStringList{QStringLiteral("I|Se importó el certificado de ") + imported};
        // The wrong password brings an error and a second prompt; cancelling that one gives the
        // final message. Nothing is copied into the store, and the certificate chosen before stays
        // chosen.
        QTest::newRow("a wrong password, then none")
            << "olvidada.p12"
            << test::TestCertificates::pkcs12(test::TestCertificates::make(imported).get(), true,
                                              QStringLiteral("clave"))
            << QStringList{QStringLiteral("mala"), QStringLiteral("-")} << kValid << false
            << QStringList{QStringLiteral("E|La contraseña del certificado \"olvidada.p12\" no es "
                                          "correcta."),
                           QStringLiteral("E|El certificado \"olvidada.p12\" no se importó: no se "
                                          "abrió con su contraseña.")};
        QTest::newRow("not a certificate")
            << "roto.p12" << QByteArray("no es PKCS#12") << QStringList() << kValid << false
            << QStringList{
                   QStringLiteral("E|El archivo \"roto.p12\" no es un certificado PKCS#12.")};
        // This file needs no password, so no prompt is planned. It is stored all the same, but the
        // warning says it cannot sign, and the form keeps the choice it had.
        QTest::newRow("one without its private key")
            << "publico.p12"
            << test::TestCertificates::pkcs12(
                   test::TestCertificates::make(QStringLiteral("SOLO PUBLICO")).get(), false)
            << QStringList() << kValid << true
            << QStringList{QStringLiteral("W|Se importó el certificado \"publico.p12\", pero no "
                                          "sirve para firmar: no está vigente o no tiene su "
                                          "clave privada")};
    }

    // "Importar certificado..." puts a PKCS#12 file into the personal store as `tramidocctl cert
    // import` does, asking its password; one that can sign is listed and chosen, and stored
    // with the declarant.
    void importarCertificado()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, passwords);
        QFETCH(QString, chosen);
        QFETCH(bool, stored);
        QFETCH(QStringList, told);
        test::IsolatedEnvironment& env = fixture_.environment();
        const QString source = env.writeFile(QStringLiteral("descargas/") + file, content);
        const QString target = env.path(QStringLiteral("data/Norvalia/certificados/") + file);
        // The store belongs to the environment that is set up once for the whole class. An
        // imported file left there would be listed in later rows and tests, so it is removed even
        // when a check fails halfway.
        const auto remove = qScopeGuard([&target] { QFile::remove(target); });
        fixture_.chooser().answer(source);
        // Answers are used up in the order queued, one for each password prompt. "-" becomes an
        // empty optional, which is how the recorder plays a cancelled prompt.
        for (const QString& password : passwords) {
            fixture_.notes().answerInput(
                password == QLatin1String("-") ? std::nullopt : std::optional<QString>(password));
        }
        QString shown;
        steps_.push_back([&](QDialog& form) {
            // A valid certificate is chosen before the import, so the result tells two cases
            // apart: a usable import replaces that choice, and a failed or unusable one leaves it
            // alone.
            fill(form, QStringLiteral("importadora sur"), QStringLiteral("RUT"),
                 QStringLiteral("211234560018"), kValid);
            auto* importar = control<QPushButton>(form, QStringLiteral("importar"));
            QCOMPARE(importar->text(), QStringLiteral("&Importar certificado..."));
            QTest::mouseClick(importar, Qt::LeftButton);
            // Read before the form is accepted, because it closes then. The value is compared
            // outside the step, and again with what the catalogue holds at the end.
            shown = control<QComboBox>(form, QStringLiteral("certificados"))->currentText();
            clickAceptar(form);
        });
        commands_->nuevo();
        QCOMPARE(shown, chosen);
        QCOMPARE(fixture_.chooser().requests().size(), std::size_t{1});
        QCOMPARE(fixture_.chooser().requests().front().caption,
                 QStringLiteral("Importar certificado"));
        QStringList messages;
        for (const auto& message : fixture_.notes().messages()) {
            using Kind = test::RecordingNotifier::Message::Kind;
            // Password prompts are recorded among the messages too; they are skipped so that the
            // list holds just what the person was told, in order.
            if (message.kind != Kind::Input) {
                messages << QString(message.kind == Kind::Error     ? QStringLiteral("E|")
                                    : message.kind == Kind::Warning ? QStringLiteral("W|")
                                                                    : QStringLiteral("I|")) +
                                message.text;
            }
        }
        QCOMPARE(messages, told);
        QCOMPARE(QFileInfo::exists(target), stored);
        // The mask keeps the group and other bits alone, so the owner's rights do not matter and a
        // single extra bit makes the comparison fail.
        if (stored) {
            // Only its owner may read it, as in the store `tramidocctl cert import` fills.
            QCOMPARE(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther |
                                                   QFile::WriteGroup | QFile::WriteOther),
                     QFileDevice::Permissions());
        }
        __declarantes_imagen saved(fixture_.catalogue());
        QVERIFY(saved.cargo(1));
        QCOMPARE(saved.certificado, chosen);
    }

    // Every label and button has a letter of its own, each label's leading to its field.
    void mnemonics()
    {
        const auto form = openForm();
        const std::pair<const char*, const char*> expected[] = {
            {"nombre", "&Nombre:"},
            {"tipodoc", "&Tipo Doc.:"},
            {"nrodoc", "N&ro Doc.:"},
            {"certificados", "C&ert. Firma:"},
        };
        for (const auto& [name, caption] : expected) {
            const QLabel* label = nullptr;
            // The label is found through its buddy, the field that its mnemonic moves to. A label
            // with the right text but tied to another field would not pass.
            for (const QLabel* candidate : form->findChildren<QLabel*>()) {
                if (candidate->buddy() == control(*form, QString::fromLatin1(name))) {
                    label = candidate;
                }
            }
            QVERIFY2(label != nullptr, name);
            QCOMPARE(label->text(), QString::fromUtf8(caption));
        }
        QStringList buttons;
        for (const QPushButton* button : form->findChildren<QPushButton*>()) {
            buttons << button->text();
        }
        // The order of child widgets is not part of what is tested, so the captions are sorted
        // before comparing. The exact list also catches an added button, whose letter could clash
        // with one in use.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar"),
                                       QStringLiteral("&Importar certificado...")}));
        // Qt delivers a mnemonic just in the active window, so the form has to be active before
        // the Alt keys are sent.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Alt+E must lead to the certificate through "C&ert. Firma:" and Alt+R to the number
        // through "N&ro Doc.:", which proves that the letters work and not merely that they are
        // written.
        QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(form->focusWidget(), control(*form, QStringLiteral("certificados")));
        QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
        QCOMPARE(form->focusWidget(), control(*form, QStringLiteral("nrodoc")));
    }
};

QTEST_MAIN(TestDeclarantDialogs)
#include "test_declarant_dialogs.moc"
