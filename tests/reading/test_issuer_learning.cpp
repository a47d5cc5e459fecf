// Learning each issuer: where a person's saved values stand on its page, found again on its next
// document, kept in the catalogue for every workstation, once per engine.
#include "catalogue/new_catalogue.h"
#include "data/db_conn.h"
#include "reading/issuer_learning.h"
#include "support/engine_database.h"
#include "support/fixed_clock.h"

#include <QTest>

using namespace tramidoc;

namespace {

// Filler lines, so that the letterhead and the footer stand where a page has them.
QString body()
{
    QString lines;
    for (int i = 1; i <= 18; ++i) {
        lines += QStringLiteral("   Item %1   Widget part    %2 pcs     %3.00\n")
                     .arg(i)
                     .arg(i * 3)
                     .arg(i * 7);
    }
    return lines;
}

// An issuer whose number sits under its label in a table's column and whose dates are written
// year, day, month; a reference of its own stands at the right.
PageWords acmeInvoice(const QString& numero, const QString& fecha, const QString& referencia)
{
    return wordsFromText(QStringLiteral("ACME TRADING LIMITADA\n"
                                        "Rua das Flores 120 Porto Portugal\n"
                                        "Contribuinte PT501234567\n"
                                        "\n"
                                        "                                    Ref interna: %3\n"
                                        "Bill to: Globex Corporation, Springfield\n"
                                        "\n"
                                        "INVOICE        Number            Issued\n"
                                        "               %1     %2\n"
                                        "\n")
                             .arg(numero, fecha, referencia) +
                         body() +
                         QStringLiteral("\nACME TRADING LIMITADA Registered office Porto "
                                        "PT501234567\n"));
}

PageWords otherIssuerInvoice(const QString& numero)
{
    return wordsFromText(QStringLiteral("NORTHWIND FOODS GMBH\n"
                                        "Hauptstrasse 5 Berlin\n"
                                        "USt-IdNr DE811234567\n"
                                        "\n"
                                        "Rechnung Nr. %1\n"
                                        "\n")
                             .arg(numero) +
                         body() + QStringLiteral("\nNORTHWIND FOODS GMBH Amtsgericht Berlin\n"));
}

} // namespace

class TestIssuerLearning : public QObject, public test::EngineSuite {
    Q_OBJECT

    // Dates a document may carry: not after the clock's today.
    test::FixedClock clock_{QDateTime(QDate(2016, 6, 1), QTime(12, 0))};

private slots:
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    // After one save the next document of the issuer takes its number from the place under the
    // label and its date in the issuer's own order, even where day and month could be swapped;
    // what the finders proposed there is replaced, with where it was read.
    void theNextDocumentTakesTheLearntPlaces()
    {
        const std::optional<LearntIssuer> learnt = learnFrom(
            acmeInvoice(QStringLiteral("INV/2015/0001"), QStringLiteral("2015-30-01"),
                        QStringLiteral("77")),
            {.numero = QStringLiteral("INV/2015/0001"), .fecha = QDate(2015, 1, 30)}, nullptr);
        QVERIFY(learnt);
        QVERIFY(learnt->numero && learnt->fecha);
        QCOMPARE(learnt->numero->label, QStringLiteral("NUMBER"));
        QCOMPARE(learnt->fecha->forms, QStringList{QStringLiteral("ydm")});
        const IssuerMemory memory({*learnt});

        const PageWords next = acmeInvoice(QStringLiteral("INV/2015/0002"),
                                           QStringLiteral("2015-05-03"), QStringLiteral("78"));
        QVERIFY(memory.recognise(next) != nullptr);
        ReadingProposals found;
        found.numero = QStringLiteral("78");
        const ReadingProposals proposals = memory.apply(next, found);
        QCOMPARE(proposals.numero, QStringLiteral("INV/2015/0002"));
        QCOMPARE(proposals.fecha, QDate(2015, 3, 5));
        QCOMPARE(proposals.numeroEvidence.label, QStringLiteral("Number"));
        const auto numberWord =
            std::find_if(next.words.begin(), next.words.end(),
                         [](const auto& w) { return w.text == QLatin1String("INV/2015/0002"); });
        QCOMPARE(proposals.numeroEvidence.box, numberWord->box);
        QCOMPARE(proposals.numeroEvidence.pageSize, next.size);
    }

    // Another issuer's page is not taken for a learnt one: its proposals stay the finders'.
    void anotherIssuerKeepsItsProposals()
    {
        const std::optional<LearntIssuer> learnt = learnFrom(
            acmeInvoice(QStringLiteral("INV/2015/0001"), QStringLiteral("2015-30-01"),
                        QStringLiteral("77")),
            {.numero = QStringLiteral("INV/2015/0001"), .fecha = QDate(2015, 1, 30)}, nullptr);
        const IssuerMemory memory({*learnt});
        const PageWords other = otherIssuerInvoice(QStringLiteral("R-9"));
        QVERIFY(memory.recognise(other) == nullptr);
        ReadingProposals found;
        found.numero = QStringLiteral("R-9");
        QCOMPARE(memory.apply(other, found).numero, QStringLiteral("R-9"));
        QVERIFY(!memory.apply(other, found).fecha);
    }

    // A person who saves another value than the learnt place gave teaches the new place.
    void aCorrectionReplacesThePlace()
    {
        std::optional<LearntIssuer> learnt =
            learnFrom(acmeInvoice(QStringLiteral("INV/2015/0001"), QStringLiteral("2015-30-01"),
                                  QStringLiteral("77")),
                      {.numero = QStringLiteral("INV/2015/0001"), .fecha = {}, .pais = 0}, nullptr);
        learnt = learnFrom(acmeInvoice(QStringLiteral("INV/2015/0002"),
                                       QStringLiteral("2015-28-02"), QStringLiteral("78")),
                           {.numero = QStringLiteral("78"), .fecha = {}, .pais = 0}, &*learnt);
        QVERIFY(learnt);
        QCOMPARE(learnt->documents, 2);
        const ReadingProposals proposals = IssuerMemory({*learnt}).apply(
            acmeInvoice(QStringLiteral("INV/2015/0003"), QStringLiteral("2015-29-03"),
                        QStringLiteral("79")),
            {});
        QCOMPARE(proposals.numero, QStringLiteral("79"));
        QCOMPARE(proposals.numeroEvidence.label, QStringLiteral("Ref interna:"));
    }

    // What one workstation learnt another finds on its own connection; forgotten, the issuer's
    // pages are read by the rules alone again.
    void learntOnOneWorkstationUsedOnAnother()
    {
        const QString alias = engine_->freshDataSource();
        const std::unique_ptr<DBConn> first = test::EngineDatabases::connectTo(alias);
        QVERIFY(first);
        createCatalogue(*first, QString());
        rememberIssuer(
            *first,
            acmeInvoice(QStringLiteral("INV/2015/0001"), QStringLiteral("2015-30-01"),
                        QStringLiteral("77")),
            {.numero = QStringLiteral("INV/2015/0001"), .fecha = QDate(2015, 1, 30), .pais = 620});
        // The same issuer again: one issuer, two documents.
        rememberIssuer(
            *first,
            acmeInvoice(QStringLiteral("INV/2015/0002"), QStringLiteral("2015-28-02"),
                        QStringLiteral("78")),
            {.numero = QStringLiteral("INV/2015/0002"), .fecha = QDate(2015, 2, 28), .pais = 0});

        const std::unique_ptr<DBConn> second = test::EngineDatabases::connectTo(alias);
        QVERIFY(second);
        const std::vector<LearntIssuer> issuers = learntIssuers(*second);
        QCOMPARE(issuers.size(), std::size_t{1});
        QCOMPARE(issuers.front().documents, 2);
        QCOMPARE(issuers.front().name, QStringLiteral("ACME TRADING LIMITADA"));
        const PageWords next = acmeInvoice(QStringLiteral("INV/2015/0003"),
                                           QStringLiteral("2015-10-04"), QStringLiteral("79"));
        const ReadingProposals proposals = IssuerMemory::load(*second).apply(next, {});
        QCOMPARE(proposals.numero, QStringLiteral("INV/2015/0003"));
        QCOMPARE(proposals.fecha, QDate(2015, 4, 10));
        QCOMPARE(proposals.pais, 620);

        QVERIFY(forgetIssuer(*second, issuers.front().id));
        QVERIFY(!forgetIssuer(*second, issuers.front().id));
        QVERIFY(!IssuerMemory::load(*first).apply(next, {}).numero);
    }
};

QTEST_GUILESS_MAIN(TestIssuerLearning)
#include "test_issuer_learning.moc"
