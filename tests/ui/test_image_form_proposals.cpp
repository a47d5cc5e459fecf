// The editor's proposals out of the reading of a new document's pages, on a real catalogue:
// they fill the empty fields, marked, never what the person typed, and the mark goes when the
// person edits the field; the text read is stored with the save.
#include "catalogue/document_texts.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "support/document_corpus.h"
#include "support/window_fixture.h"
#include "ui/editor/image_form.h"
#include "ui/images/image_viewer.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

const QString kHint = QStringLiteral("Propuesto por la lectura del documento");
// Tesseract on a page takes a few seconds under the sanitizers.
constexpr int kReadingWait = 120000;

} // namespace

class TestImageFormProposals : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;
    std::unique_ptr<Timageform> form_;
    // A Spanish invoice: "Factura comercial", its number, date and country of origin.
    test::CorpusDocument document_ = test::corpusDocument({.typeIndex = 0, .seed = 42});

    [[nodiscard]] TImagen& record() const { return catalogue_.image(); }

    void openNewDocument()
    {
        record().inicializo();
        record().es_alta = true;
        for (const TPaginaImagen& page : document_.pages) {
            record().Paginas.add(page);
        }
        ProgramSession& session = catalogue_.session();
        form_ = std::make_unique<Timageform>(session.document(), session.references(),
                                             session.customs());
        form_->seteo_imagen();
    }

    template <typename Widget> [[nodiscard]] Widget* child(const char* name) const
    {
        return test::control<Widget>(*form_, QString::fromLatin1(name));
    }

    // A choice in a list as the person makes it.
    void choose(const char* name, const QString& text) const
    {
        QComboBox* list = child<QComboBox>(name);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    void waitForTheText() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!record().texto.isEmpty(), kReadingWait);
    }

    [[nodiscard]] QString countryName() const
    {
        return catalogue_.session().references().countries.doy_nombre(document_.pais);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error()));
        QCOMPARE(document_.tipo, 1);
    }

    void init() { QVERIFY(catalogue_.open()); }

    void cleanup()
    {
        QCOMPARE(catalogue_.notes().unanswered(), 0);
        form_.reset();
        catalogue_.close();
    }

    void proposalsFillTheEmptyFields()
    {
        openNewDocument();
        waitForTheText();
        QCOMPARE(child<QComboBox>("tipo_doc")->currentText(), QStringLiteral("Factura comercial"));
        // The type's consequences follow as from a choice.
        QCOMPARE(child<QComboBox>("cod_doc")->currentText(), QStringLiteral("FACT"));
        QCOMPARE(child<QLineEdit>("numero")->text(), document_.numero);
        QCOMPARE(child<QLineEdit>("fecha")->text(), formats::shortDate(document_.fecha));
        QCOMPARE(child<QComboBox>("paises")->currentText(), countryName());
        for (const auto field : {Timageform::Proposed::Tipo, Timageform::Proposed::Numero,
                                 Timageform::Proposed::Fecha, Timageform::Proposed::Pais}) {
            QVERIFY(form_->isProposed(field));
        }
        for (const char* name : {"tipo_doc", "numero", "fecha", "paises"}) {
            QVERIFY(child<QWidget>(name)->toolTip().startsWith(kHint));
            QVERIFY(child<QWidget>(name)->accessibleDescription().startsWith(kHint));
            QCOMPARE(child<QWidget>(name)->palette().color(QPalette::Base), QColor(255, 243, 196));
        }

        // The number names the label it was read beside.
        QVERIFY2(child<QWidget>("numero")->toolTip().contains(QStringLiteral(", junto a «")),
                 qPrintable(child<QWidget>("numero")->toolTip()));

        // Saved as they are, through the save's checks; the text read goes with the document.
        child<QAbstractButton>("btnGuardar")->click();
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        const qint64 id = record().id;
        QVERIFY(id > 0);
        TImpQuery cons(catalogue_.catalogue());
        const std::optional<QString> stored = leerTexto(cons, id);
        QVERIFY(stored);
        QVERIFY(stored->contains(document_.numero));
        record().inicializo();
        QVERIFY(record().cargar_de_base(id));
        QCOMPARE(record().numero, document_.numero);
        QCOMPARE(record().fecha, document_.fecha);
        QCOMPARE(record().pais, document_.pais);
        QCOMPARE(record().tipo, 1);
        // The person's save taught the issuer's places.
        QCOMPARE(catalogue_.scalar(QStringLiteral("select count(*) from SCAN0010")),
                 QStringLiteral("1"));
    }

    // Pages turned after their reading no longer have the words where they were read: the save
    // teaches nothing.
    void turnedPagesTeachNothing()
    {
        openNewDocument();
        waitForTheText();
        child<QAbstractButton>("SpeedButton3")->click();
        child<QAbstractButton>("btnGuardar")->click();
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        QCOMPARE(catalogue_.scalar(QStringLiteral("select count(*) from SCAN0010")),
                 QStringLiteral("0"));
    }

    // What the person typed before the proposals came stays, unmarked.
    void typedFieldsKeepTheirValues()
    {
        openNewDocument();
        QTest::keyClicks(child<QLineEdit>("numero"), QStringLiteral("MIO-1"));
        choose("paises", QStringLiteral("Chile"));
        const QString typedDate = QStringLiteral("01/02/2023");
        child<QLineEdit>("fecha")->selectAll();
        QTest::keyClicks(child<QLineEdit>("fecha"), QStringLiteral("01022023"));
        QCOMPARE(child<QLineEdit>("fecha")->text(), typedDate);
        waitForTheText();
        QCOMPARE(child<QLineEdit>("numero")->text(), QStringLiteral("MIO-1"));
        QCOMPARE(child<QComboBox>("paises")->currentText(), QStringLiteral("Chile"));
        QCOMPARE(child<QLineEdit>("fecha")->text(), typedDate);
        QVERIFY(!form_->isProposed(Timageform::Proposed::Numero));
        QVERIFY(!form_->isProposed(Timageform::Proposed::Pais));
        QVERIFY(!form_->isProposed(Timageform::Proposed::Fecha));
        QVERIFY(!child<QWidget>("numero")->toolTip().startsWith(kHint));
        // The type was left empty: it takes its proposal.
        QVERIFY(form_->isProposed(Timageform::Proposed::Tipo));
    }

    // The person's edit makes the field theirs: the mark goes, the value is what they typed.
    void editingTakesTheMarkAway()
    {
        openNewDocument();
        waitForTheText();
        QLineEdit* numero = child<QLineEdit>("numero");
        const QPalette before = child<QLineEdit>("md5")->palette();
        numero->end(false);
        QTest::keyClicks(numero, QStringLiteral("7"));
        QCOMPARE(numero->text(), document_.numero + QLatin1Char('7'));
        QVERIFY(!form_->isProposed(Timageform::Proposed::Numero));
        QVERIFY(!numero->toolTip().startsWith(kHint));
        QVERIFY(!numero->accessibleDescription().startsWith(kHint));
        QCOMPARE(numero->palette().color(QPalette::Base), before.color(QPalette::Base));

        choose("tipo_doc", QStringLiteral("Lista de empaque"));
        QVERIFY(!form_->isProposed(Timageform::Proposed::Tipo));
        QCOMPARE(child<QWidget>("tipo_doc")->toolTip(), QStringLiteral("Lista de empaque"));
        // The others keep theirs.
        QVERIFY(form_->isProposed(Timageform::Proposed::Fecha));
        QVERIFY(form_->isProposed(Timageform::Proposed::Pais));
    }

    // A proposal names the label it was read beside and its page; the field's focus shows that
    // page with the value's words marked, scaled to the page shown, and an edit takes the mark
    // away.
    void proposalShowsWhereItWasRead()
    {
        record().inicializo();
        const test::CorpusDocument two = test::corpusDocument({.typeIndex = 3, .pages = 2});
        for (const TPaginaImagen& page : two.pages) {
            record().Paginas.add(page);
        }
        ProgramSession& session = catalogue_.session();
        form_ = std::make_unique<Timageform>(session.document(), session.references(),
                                             session.customs());
        form_->seteo_imagen();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QSize page = two.pages.get_item(1).image().size();
        // Read on a page of half the size: the place doubles on the page shown.
        const ProposalEvidence evidence{.label = QStringLiteral("N° de factura"),
                                        .page = 1,
                                        .box = QRect(100, 50, 200, 20),
                                        .pageSize = page / 2,
                                        .confidence = 93};
        QVERIFY(form_->propose(Timageform::Proposed::Numero, QStringLiteral("F-77"), evidence));
        QLineEdit* numero = child<QLineEdit>("numero");
        const QString hint = kHint + QStringLiteral(", junto a «N° de factura», en la página 2");
        QCOMPARE(numero->toolTip(), hint);
        QCOMPARE(numero->accessibleDescription(), hint);
        auto* viewer = child<ImageViewer>("imagen");
        QCOMPARE(form_->currentPage(), 0);
        QVERIFY(viewer->shownArea().isEmpty());

        numero->setFocus();
        QTRY_VERIFY(numero->hasFocus());
        QCOMPARE(form_->currentPage(), 1);
        QCOMPARE(viewer->shownArea(), QRect(200, 100, 400, 40));

        QTest::keyClicks(numero, QStringLiteral("8"));
        QVERIFY(viewer->shownArea().isEmpty());
    }
};

QTEST_MAIN(TestImageFormProposals)
#include "test_image_form_proposals.moc"
