// Snapshots, document types and countries over a reference database, once per engine.
#include "common/error.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "reference/reading_labels.h"
#include "reference/reference_database.h"
#include "reference/table_snapshot.h"
#include "support/engine_database.h"
#include "support/fixed_clock.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace tramidoc;

// The slots share only the engine and db_, which EngineSuite supplies. init() connects anew before
// each slot and before each data row, so a test must create the tables it reads and can rely on
// none left by another.
class TestReference : public QObject, public test::EngineSuite {
    Q_OBJECT

    static QStringList namesOf(const std::vector<CodedName>& items)
    {
        QStringList out;
        for (const auto& item : items) {
            out << item.nombre;
        }
        return out;
    }

private slots:
    // When this fails, Qt Test runs none of the test functions, so they need no check of their own
    // that the engine started.
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    void init() { QVERIFY(connectFresh()); }

    // Runs after a failed test too. The objects built on *db_ are locals of the test functions and
    // are gone by then, so none outlives the connection.
    void cleanup() { db_.reset(); }

    void shippedCountries()
    {
        // Asked before the creation as well, so that the check after it shows what
        // createReferenceDatabase() did and not a table that was there already.
        QVERIFY(!referenceDatabaseExists(*db_));
        createReferenceDatabase(*db_);
        QVERIFY(referenceDatabaseExists(*db_));
        TPaises paises(*db_);
        QCOMPARE(paises.doy_nombre(858), QStringLiteral("Uruguay"));
        QCOMPARE(paises.doy_nombre(724), QStringLiteral("España"));
        QCOMPARE(paises.doy_codigo(QStringLiteral("Uruguay")), 858);
        QCOMPARE(paises.doy_codigo(QStringLiteral("uruguay")), 0); // exact, case-sensitive
        QCOMPARE(paises.doy_nombre(0), QString());
        const auto items = paises.cargo_combo();
        // A loose lower bound; noCountryKeepsAnEnglishName() compares the exact count with the ISO
        // list where that is installed.
        QVERIFY(items.size() > 240);
        // Sorted as a reader expects: accents do not push a name to the end.
        const QStringList names = namesOf(items);
        QVERIFY(names.indexOf(QStringLiteral("Austria")) <
                names.indexOf(QStringLiteral("Bélgica")));
        // é is U+00E9 and r is U+0072, so a plain code-point sort would put Bélgica after Brasil.
        // This is the comparison that fails then.
        QVERIFY(names.indexOf(QStringLiteral("Bélgica")) < names.indexOf(QStringLiteral("Brasil")));

        Ttipo_doc tipos(*db_);
        QCOMPARE(tipos.doy_nombre(4), QStringLiteral("RUT"));
        // Code 0 is the internal type. A code that is not a number would also become 0 through
        // toInt() and fail here.
        for (const auto& item : tipos.cargo_combo_sin_interno()) {
            QVERIFY(item.codigo.toInt() != 0);
        }
        __tipo_doc_scan scan(*db_);
        // The flag picks the table: false reads DUA00150 and true reads DUA00175, as the rows of
        // documentTypes() show. The same code can therefore mean different types on the two sides.
        QCOMPARE(scan.doy_codigo_dna(1, false), QStringLiteral("FACT"));
        QCOMPARE(scan.doy_codigo_dna(2, true), QStringLiteral("CONC"));
    }

    // Labels come folded as the reading compares them; a table that is not shipped is told.
    void shippedReadingLabels()
    {
        const QStringList numero =
            readingLabels(QStringLiteral("etiquetas_numero.tsv"), QStringLiteral("numero"));
        QVERIFY(numero.contains(QStringLiteral("NUMERO")));
        QVERIFY(numero.contains(QStringLiteral("Nº")));
        // An unknown label group in a table that exists is not an error: it gives an empty list,
        // unlike the missing table below, which throws.
        QVERIFY(
            readingLabels(QStringLiteral("etiquetas_numero.tsv"), QStringLiteral("x")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(Error,
                                 readingLabels(QStringLiteral("no.tsv"), QStringLiteral("x")));
    }

    void shippedCountryNames_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("nombre");
        // The literals are UTF-8 bytes and serve twice, as the row's tag and, through fromUtf8(),
        // as the expected name. The accented ones also check that such text survives the trip
        // through the engine.
        const std::pair<int, const char*> names[] = {
            {12, "Argelia"},          {276, "Alemania"},
            {840, "Estados Unidos"},  {826, "Reino Unido"},
            {528, "Países Bajos"},    {792, "Turquía"},
            {562, "Níger"},           {788, "Túnez"},
            {384, "Costa de Marfil"}, {238, "Islas Malvinas (Falkland)"},
            {248, "Islas Åland"},
        };
        for (const auto& [codigo, nombre] : names) {
            QTest::newRow(nombre) << codigo << QString::fromUtf8(nombre);
        }
    }

    void shippedCountryNames()
    {
        QFETCH(int, codigo);
        QFETCH(QString, nombre);
        // Repeated for each row, because init() has replaced the database since the previous one.
        createReferenceDatabase(*db_);
        TPaises paises(*db_);
        QCOMPARE(paises.doy_nombre(codigo), nombre);
        // The way back works only while no two countries share a name, since the name alone
        // decides the code.
        QCOMPARE(paises.doy_codigo(nombre), codigo);
    }

    // Every shipped name is Spanish: one that reads as iso-codes' English name, common name or
    // official name must be one Spanish writes the same way.
    void noCountryKeepsAnEnglishName()
    {
        // The list belongs to a system package, so a machine without it skips the test and does
        // not fail.
        QFile iso(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
        if (!iso.open(QIODevice::ReadOnly)) {
            QSKIP("iso-codes is not installed");
        }
        QHash<int, QStringList> english;
        const QJsonArray countries = QJsonDocument::fromJson(iso.readAll())
                                         .object()
                                         .value(QStringLiteral("3166-1"))
                                         .toArray();
        for (const QJsonValue& entry : countries) {
            const QJsonObject country = entry.toObject();
            // The numeric code is text padded with zeros. toInt() reads it in base 10, so "012"
            // becomes 12 and meets the 12 that Argelia is shipped with.
            QStringList& forms =
                english[country.value(QStringLiteral("numeric")).toString().toInt()];
            // An entry need not have the three forms. A missing key reads as an empty string,
            // which is left out so that it cannot match a name.
            for (const char* key : {"name", "common_name", "official_name"}) {
                const QString form = country.value(QLatin1String(key)).toString();
                if (!form.isEmpty()) {
                    forms << form;
                }
            }
        }
        // Exceptions to the rule, split at each bar. The compiler joins the adjacent literals
        // first, so "Costa " and "Rica" become one name and the space at the break counts. A
        // shipped name that equals an English form must be added here or the test fails.
        const QStringList sameInSpanish =
            QStringLiteral(
                "Albania|Andorra|Angola|Argentina|Armenia|Aruba|Australia|Austria|Bahamas|Barbados|"
                "Bulgaria|Burkina Faso|Burundi|Cabo Verde|Chad|Chile|China|Colombia|Congo|Costa "
                "Rica|Cuba|Dominica|"
                "Ecuador|El Salvador|Eritrea|Estonia|Gambia|Georgia|Ghana|Gibraltar|Guam|Guatemala|"
                "Guernsey|Guinea|Guyana|Honduras|Hong Kong|India|Indonesia|Israel|Jamaica|Jersey|"
                "Kiribati|Kuwait|Liberia|Liechtenstein|Macao|Madagascar|Malta|Mauritania|Mayotte|"
                "Mongolia|Montenegro|Montserrat|Mozambique|Namibia|Nauru|Nepal|Nicaragua|Nigeria|"
                "Niue|"
                "Paraguay|Pitcairn|Portugal|Puerto Rico|Samoa|San Marino|Senegal|Serbia|Seychelles|"
                "Somalia|Sri Lanka|Togo|Tokelau|Tonga|Tuvalu|Uganda|Uruguay|Vanuatu|Vietnam|Yemen|"
                "Zambia")
                .split(QLatin1Char('|'));

        createReferenceDatabase(*db_);
        TPaises paises(*db_);
        const std::vector<CodedName> shipped = paises.cargo_combo();
        // Compares the number of countries only. The cast is there because Qt's sizes are signed
        // and the vector's is not.
        QCOMPARE(shipped.size(), static_cast<std::size_t>(countries.size()));
        QStringList englishLeft;
        for (const CodedName& country : shipped) {
            // Uruguay under 858 equals its English form but is in the exceptions, so it passes;
            // "Germany" under 276 would be collected. value() gives an empty list for a code that
            // iso-codes lacks, so such a country passes too.
            if (english.value(country.codigo.toInt()).contains(country.nombre) &&
                !sameInSpanish.contains(country.nombre)) {
                englishLeft << country.nombre;
            }
        }
        // The names are gathered first so that one failure shows them together.
        QVERIFY2(englishLeft.isEmpty(), qPrintable(englishLeft.join(QStringLiteral(", "))));
    }

    void snapshotFollowsTheStamp()
    {
        // The clock stands still until advance(), so the reads before it happen at one moment and
        // the second insert at a later one.
        test::FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        exec(QStringLiteral("create table DUA00007 (codigo integer, nombre varchar(100))"));
        exec(QStringLiteral("insert into DUA00007 values (858, 'Uruguay')"));
        TPaises paises(*db_);
        QCOMPARE(namesOf(paises.cargo_combo()), QStringList{QStringLiteral("Uruguay")});
        // A second call with nothing changed must give the same single row, not one added to the
        // first.
        QCOMPARE(namesOf(paises.cargo_combo()), QStringList{QStringLiteral("Uruguay")});

        clock.advance(1000);
        exec(QStringLiteral("insert into DUA00007 values (32, 'Argentina')"), true);
        QCOMPARE(paises.doy_nombre(32), QString()); // lookups do not refresh
        // cargo_combo() is the call that notices the change and reads the table again. The lookup
        // just before must therefore come first: after this line the same lookup finds Argentina.
        QCOMPARE(namesOf(paises.cargo_combo()),
                 QStringList({QStringLiteral("Argentina"), QStringLiteral("Uruguay")}));
        QCOMPARE(paises.doy_nombre(32), QStringLiteral("Argentina"));

        // DUA00007R was made by the first start and is left alone by the next.
        QVERIFY(opens(QStringLiteral("select codigo, referencia from DUA00007R")));
        exec(QStringLiteral("insert into DUA00007R values (858, 'ref')"));
        // This start finds DUA00007R already there and with a row in it.
        TPaises again(*db_);
        QVERIFY(opens(QStringLiteral("select referencia from DUA00007R where codigo=858")));
    }

    void missingTableGivesAnInactiveSnapshot()
    {
        // The table is not created, and the constructor must cope with that. From then on the
        // answers are those of an unknown country: an empty list, an empty name and code 0.
        TPaises paises(*db_);
        QVERIFY(paises.cargo_combo().empty());
        QCOMPARE(paises.doy_nombre(858), QString());
        QCOMPARE(paises.doy_codigo(QStringLiteral("Uruguay")), 0);
    }

    void snapshotLookups()
    {
        // The mixed case of the column names is deliberate: below, "nombre" is asked for and the
        // field answers as NOMBRE.
        exec(QStringLiteral("create table T1 (CODIGO integer, Nombre varchar(20))"));
        exec(QStringLiteral("insert into T1 values (1, 'Uno')"));
        exec(QStringLiteral("insert into T1 values (2, 'Dos')"));
        // Repeats the name Uno under another code. The lookup by name must give 1, and the list
        // must still hold three entries.
        exec(QStringLiteral("insert into T1 values (3, 'Uno')"));
        exec(QStringLiteral("create table T2 (codigo float, nombre varchar(20))"));
        exec(QStringLiteral("insert into T2 values (1.5, 'Medio')"));
        TImpQuery q1(*db_);
        TImpQuery q2(*db_);
        TImpClientDataset t1 = TImpDataSet::CreateDataSet(QStringLiteral("T1"), q1);
        TImpClientDataset t2 = TImpDataSet::CreateDataSet(QStringLiteral("T2"), q2);
        QVERIFY(t1.activa);
        QCOMPARE(t1.campos.Doy_Nombre(QStringLiteral("nombre")), QStringLiteral("NOMBRE"));
        QCOMPARE(TImpDataSet::doy_codigo(QStringLiteral("Uno"), t1), 1); // the first one read
        QCOMPARE(TImpDataSet::doy_codigo(QStringLiteral("Tres"), t1), 0);
        QCOMPARE(TImpDataSet::doy_nombre(9, t1), QString());
        QCOMPARE(TImpDataSet::cargo_combo_nombre(t1).size(), size_t{3});
        QVERIFY(TImpDataSet::cargo_combo_nombre(t2).empty()); // a floating code fills nothing
    }

    void documentTypes()
    {
        // Made without codigo_dna, while DUA00175 has the column from the start, so the scan
        // object meets both cases.
        exec(QStringLiteral("create table DUA00150 (codigo integer, nombre varchar(50))"));
        exec(QStringLiteral("insert into DUA00150 values (1, 'Factura')"));
        exec(QStringLiteral("insert into DUA00150 values (2, 'Conocimiento')"));
        exec(QStringLiteral("insert into DUA00150 values (3, 'Otro')"));
        exec(QStringLiteral("create table DUA00175 (codigo integer, nombre varchar(50), "
                            "codigo_dna varchar(4))"));
        exec(QStringLiteral("insert into DUA00175 values (7, 'Factura RADE', 'FACT')"));
        exec(QStringLiteral("create table DUA00006 (codigo integer, nombre varchar(50))"));
        exec(QStringLiteral("insert into DUA00006 values (0, 'Interno')"));
        exec(QStringLiteral("insert into DUA00006 values (4, 'RUT')"));

        __tipo_doc_scan scan(*db_); // adds codigo_dna with FACT and CONC
        QCOMPARE(scan.doy_codigo_dna(1, false), QStringLiteral("FACT"));
        QCOMPARE(scan.doy_codigo_dna(2, false), QStringLiteral("CONC"));
        // A type without a customs code gives empty text; an unknown type gives one blank.
        QCOMPARE(scan.doy_codigo_dna(3, false), QString());
        QCOMPARE(scan.doy_codigo_dna(99, false), QStringLiteral(" "));
        QCOMPARE(scan.doy_nombre(99, false), QStringLiteral(" "));
        // The apostrophe would end an SQL text literal if the name were pasted in as it is. The
        // lookup must treat it as data and answer 0, not found.
        QCOMPARE(scan.doy_codigo(QStringLiteral("O'Brien"), false), 0);
        // Sorted by name, although the rows went in as Factura, Conocimiento, Otro.
        QCOMPARE(scan.cargo_combo(false),
                 QStringList({QStringLiteral("Conocimiento"), QStringLiteral("Factura"),
                              QStringLiteral("Otro")}));
        QCOMPARE(scan.cargo_combo(true), QStringList{QStringLiteral("Factura RADE")});
        QCOMPARE(scan.doy_codigo_por_Doc_DNA(QStringLiteral("FACT"), true), 7);
        __tipo_doc_scan again(*db_); // the column is there now: nothing changes
        QCOMPARE(again.doy_codigo_dna(1, false), QStringLiteral("FACT"));

        Ttipo_doc tipos(*db_);
        const auto offered = tipos.cargo_combo_sin_interno();
        // Two rows went into DUA00006; the one with code 0 is not offered.
        QCOMPARE(offered.size(), size_t{1});
        QCOMPARE(offered.front().nombre, QStringLiteral("RUT"));
        // 0 is Interno's own code here, and also the number TPaises gives for a name it does not
        // find.
        QCOMPARE(tipos.doy_codigo(QStringLiteral("Interno")), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReference)
#include "test_reference.moc"
