// The documents' texts, their upgrade step and the search by words, once per engine.
#include "catalogue/configuration.h"
#include "catalogue/document_texts.h"
#include "catalogue/folder_contents.h"
#include "catalogue/new_catalogue.h"
#include "catalogue/schema_upgrades.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/engine_database.h"

#include <QTest>

#include <algorithm>

using namespace tramidoc;

// Stores, replaces, removes and searches the text kept beside each document, and upgrades a
// catalogue that has no such texts while older programs go on writing to it. EngineSuite supplies
// db_, which init() connects afresh before each test function and each data row and cleanup()
// drops, so a test that needs tables builds its catalogue first. Documents are written with plain
// SQL, as an older workstation does, and their texts with guardarTexto(). found() then runs the
// search and reduces it to ids that can be compared, while foldedWords() checks the folding of
// words without touching the tables.
class TestDocumentTexts : public QObject, public test::EngineSuite {
    Q_OBJECT

    // A document as an older workstation writes it: the key alone, then the columns.
    void oldWorkstationSaves(int id, int tipo, const QString& numero, int pais)
    {
        exec(QStringLiteral("insert into SCAN0002 (id) values (%1)").arg(id));
        // The chained arg() calls fill the lowest marker left, so %1 to %4 take id, tipo, pais and
        // numero in that order. The number goes into a quoted literal as it stands: an apostrophe
        // in it would end the literal early, so callers pass plain numbers only.
        exec(QStringLiteral("update SCAN0002 set DNA=0, tipo=%2, pais=%3, numero_img='', "
                            "declarante=0, fecha='20240315', observaciones='', "
                            "Enviado='19000101', Recibido='19000101', MsgError='', Importe=0, "
                            "numero='%4' where id=%1")
                 .arg(id)
                 .arg(tipo)
                 .arg(pais)
                 .arg(numero));
    }

    // Derives the number from the id, so document 3 is N-3, which the search by number relies on.
    // The document's row has to be written before its text, because guardarTexto() keeps nothing
    // for an id without a document.
    void addDocument(int id, int tipo, int pais, const QString& texto)
    {
        oldWorkstationSaves(id, tipo, QStringLiteral("N-%1").arg(id), pais);
        TImpQuery cons(*db_);
        guardarTexto(cons, id, texto);
    }

    // Each call searches with a new __arbol, so no result carries over from the call before. Zero
    // for tipo or pais and an empty numero set no criterion. A refused search gives {-1}, an id no
    // document has here, so that it can't pass for a search that found nothing.
    QList<qint64> found(const QString& texto, int tipo = 0, int pais = 0,
                        const QString& numero = {})
    {
        __arbol arbol(*db_);
        if (const Refusable<> searched = arbol.realizar_busqueda(tipo, numero, pais, {}, texto);
            !searched) {
            qWarning().noquote() << searched.error().text;
            return {-1};
        }
        QList<qint64> ids(arbol.Imagenes_busqueda.ids().begin(),
                          arbol.Imagenes_busqueda.ids().end());
        // The tests compare which documents are found, not their order, so the ids are sorted and
        // the expected lists can be written in ascending order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A catalogue as the version before the texts left it (and so before the intake's digests).
    void createPreviousLevel()
    {
        createCatalogue(*db_, QString());
        // Only on SQLite do the texts have this second table, so only there is it dropped; the
        // statement would fail on an engine without it.
        if (test::testEngine() == test::Engine::Sqlite) {
            exec(QStringLiteral("drop table SCAN0002_TEXTO_FTS"));
        }
        exec(QStringLiteral("drop table SCAN0002_TEXTO"));
        exec(QStringLiteral("drop table SCAN0009"));
        // Dropping the tables is not enough: the catalogue must also state the level just below
        // the texts', which is where actualizar_base() is expected to start from.
        exec(QStringLiteral("update SCAN0001 set ult_act=%1").arg(kDocumentTextsLevel - 1));
    }

    // Gives a table's column names in their order without reading a row: the condition is never
    // true, yet the opened query still describes its fields. Lower case keeps the comparison free
    // of the way an engine reports names.
    QStringList columnsOf(const QString& table)
    {
        TImpQuery cons(*db_);
        cons.SQL() =
            QStringList{QStringLiteral("select * from ") + table, QStringLiteral("where 1=0")};
        cons.Open();
        QStringList names;
        for (const FieldDef& def : cons.FieldDefs()) {
            names << def.Name.toLower();
        }
        cons.Close();
        return names;
    }

private slots:
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    void init() { QVERIFY(connectFresh()); }

    void cleanup() { db_.reset(); }

    // The step adds the table and changes no table of the older version, whose workstations
    // keep saving, changing and deleting documents on the shared catalogue.
    void upgradeAddsTheTableAndOlderWorkstationsKeepWorking()
    {
        createPreviousLevel();
        oldWorkstationSaves(1, 1, QStringLiteral("A-1"), 858);
        const QStringList before = columnsOf(QStringLiteral("SCAN0002"));
        // Makes sure the starting point really lacks the table; otherwise the checks after the
        // upgrade could pass on the one createCatalogue() had made.
        QVERIFY(!opens(QStringLiteral("select id from SCAN0002_TEXTO")));

        TImpQuery cons(*db_);
        __config config(*db_);
        config.cargar();
        actualizar_base(cons);
        QCOMPARE(scalar(QStringLiteral("select ult_act from SCAN0001")),
                 QString::number(kCatalogueLevel));
        QCOMPARE(columnsOf(QStringLiteral("SCAN0002")), before);
        // Document 1 was saved before the upgrade, so it is reported as still to be read: the
        // upgrade adds an empty table and invents no text for old documents.
        QCOMPARE(documentosSinTexto(cons, 10), QList<qint64>({1}));
        guardarTexto(cons, 1, QStringLiteral("Factura de exportación"));
        QCOMPARE(found(QStringLiteral("exportacion")), QList<qint64>({1}));
        // A second start finds the table there and leaves it.
        actualizar_base(cons);
        // Called directly as well, since actualizar_base() may have no step left to run at this
        // level. Creating the table again must neither fail nor empty it, which the text of
        // document 1 shows.
        createTextTable(cons);
        QCOMPARE(leerTexto(cons, 1),
                 std::optional<QString>(QStringLiteral("Factura de exportación")));

        // An older workstation's statements on the upgraded catalogue.
        oldWorkstationSaves(2, 1, QStringLiteral("A-2"), 858);
        exec(QStringLiteral("update SCAN0002 set observaciones='cambio' where id=2"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("2"));
        // It deletes document 1 without its text, and its next document takes the freed id:
        // the text of the deleted one is not the new one's.
        exec(QStringLiteral("delete from SCAN0002 where id=1"));
        // The new document 1 differs from the deleted one in type (3, not 1), number (B-9, not
        // A-1) and country (32, not 858), while its date is the same. The id alone therefore can't
        // decide whose text a row holds.
        oldWorkstationSaves(1, 3, QStringLiteral("B-9"), 32);
        QCOMPARE(leerTexto(cons, 1), std::nullopt);
        // Nor does a save of the new one take it.
        keepTextWithDocument(cons, 1, 3, QStringLiteral("B-9"), QStringLiteral("20240315"), 32);
        QCOMPARE(leerTexto(cons, 1), std::nullopt);
        // The search has to pass over the stale row too, or the new document would be found by
        // words of the deleted one.
        QCOMPARE(found(QStringLiteral("exportacion")), QList<qint64>());
        // Both are due for reading, highest id first: 2 never had a text, and 1 has a row left
        // that belongs to another document.
        QCOMPARE(documentosSinTexto(cons, 10), QList<qint64>({2, 1}));
        // Reading it again replaces the stale row.
        guardarTexto(cons, 1, QStringLiteral("Certificado"));
        QCOMPARE(leerTexto(cons, 1), std::optional<QString>(QStringLiteral("Certificado")));
        QCOMPARE(found(QStringLiteral("certificado")), QList<qint64>({1}));
        QCOMPARE(found(QStringLiteral("exportacion")), QList<qint64>());
    }

    void textsAreReplacedAndRemoved()
    {
        createCatalogue(*db_, QString());
        for (int id = 1; id <= 4; ++id) {
            oldWorkstationSaves(id, 1, QStringLiteral("N-%1").arg(id), 858);
        }
        TImpQuery cons(*db_);
        // The second argument caps the list, which starts from the highest id: of four documents
        // without text, a limit of 3 gives 4, 3 and 2, and a limit of 0 gives none.
        QCOMPARE(documentosSinTexto(cons, 3), QList<qint64>({4, 3, 2}));
        QCOMPARE(documentosSinTexto(cons, 0), QList<qint64>());
        // The original text is kept as read, quotes and all.
        const QString original = QStringLiteral("Póliza 'Nº 7' \"única\"\nsegunda línea\\");
        guardarTexto(cons, 3, original);
        guardarTexto(cons, 4, QStringLiteral("primera"));
        QCOMPARE(leerTexto(cons, 3), std::optional<QString>(original));
        QCOMPARE(documentosSinTexto(cons, 10), QList<qint64>({2, 1}));

        guardarTexto(cons, 4, QStringLiteral("segunda"));
        QCOMPARE(leerTexto(cons, 4), std::optional<QString>(QStringLiteral("segunda")));
        // Replacing a text must also replace its searchable words. Document 4 is no longer found
        // by "primera"; "segunda" finds it together with 3, whose second line holds that word.
        QCOMPARE(found(QStringLiteral("primera")), QList<qint64>());
        QCOMPARE(found(QStringLiteral("segunda")), QList<qint64>({3, 4}));

        // Saving an empty text removes the one stored, and so does a text of punctuation alone, as
        // document 3 shows next. Both then count as documents without text again.
        guardarTexto(cons, 4, QString());
        QCOMPARE(leerTexto(cons, 4), std::nullopt);
        guardarTexto(cons, 3, QStringLiteral(" ¿? — "));
        QCOMPARE(leerTexto(cons, 3), std::nullopt);
        QCOMPARE(found(QStringLiteral("segunda")), QList<qint64>());
        // A document without a row gets no text.
        guardarTexto(cons, 99, QStringLiteral("huérfano"));
        QCOMPARE(leerTexto(cons, 99), std::nullopt);
        QCOMPARE(found(QStringLiteral("huerfano")), QList<qint64>());
        // Document 2 has no text at this point, so this also shows that removing nothing does no
        // harm. All four documents end up on the list to be read.
        borrarTexto(cons, 2);
        QCOMPARE(documentosSinTexto(cons, 10), QList<qint64>({4, 3, 2, 1}));
    }

    // The expected ids refer to the documents that searchByWords() adds, so a change to a text
    // there can change many rows here. A document is found only if its text has each of the words,
    // whole, in whatever order and with case and accents ignored.
    void searchByWords_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("pais");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QList<qint64>>("ids");
        using Ids = QList<qint64>;
        QTest::newRow("accent given, none stored") << "Exportación" << 0 << 0 << "" << Ids{1, 3};
        QTest::newRow("accent stored, none given") << "republica" << 0 << 0 << "" << Ids{1};
        QTest::newRow("case") << "MONTEVIDEO" << 0 << 0 << "" << Ids{1};
        QTest::newRow("eñe") << "AÑO" << 0 << 0 << "" << Ids{1};
        QTest::newRow("eñe without tilde") << "ano" << 0 << 0 << "" << Ids{1};
        QTest::newRow("all words") << "certificado origen peru" << 0 << 0 << "" << Ids{2};
        // Document 2 has "origen" and document 1 "uruguay", but neither has both.
        QTest::newRow("not all words") << "origen uruguay" << 0 << 0 << "" << Ids{};
        QTest::newRow("order of words") << "uruguay factura" << 0 << 0 << "" << Ids{1};
        QTest::newRow("punctuation between") << "comercial,  0042;" << 0 << 0 << "" << Ids{1};
        QTest::newRow("whole words only") << "factur" << 0 << 0 << "" << Ids{};
        QTest::newRow("no stemming") << "facturas" << 0 << 0 << "" << Ids{};
        // Document 1 has "desde" and "del" but no "de", so it stays out. Full-text indexes often
        // leave out such short or common words, and the rows that follow require them to be found
        // all the same.
        QTest::newRow("short word") << "de" << 0 << 0 << "" << Ids{2, 3};
        QTest::newRow("stop word of an index") << "the" << 0 << 0 << "" << Ids{3};
        QTest::newRow("only stop words") << "of the" << 0 << 0 << "" << Ids{3};
        QTest::newRow("digits") << "7781" << 0 << 0 << "" << Ids{3};
        QTest::newRow("long word") << QString(90, QLatin1Char('x')) << 0 << 0 << "" << Ids{4};
        QTest::newRow("word in no text") << "aduana" << 0 << 0 << "" << Ids{};
        QTest::newRow("with type") << "exportacion" << 1 << 0 << "" << Ids{1};
        QTest::newRow("with country") << "exportacion" << 0 << 152 << "" << Ids{3};
        QTest::newRow("with number") << "exportacion" << 0 << 0 << "N-3" << Ids{3};
        QTest::newRow("criteria disagree") << "montevideo" << 3 << 0 << "" << Ids{};
        // Words are never read as the engines' query syntax or as SQL.
        QTest::newRow("sql") << "peru'; delete from SCAN0002; --" << 0 << 0 << "" << Ids{};
        // The words left are "or" and 1, and no text has "or". Read as SQL, the condition would be
        // true for all the documents.
        QTest::newRow("quote and or") << "' or '1'='1" << 0 << 0 << "" << Ids{};
        QTest::newRow("fts5 or") << "peru OR uruguay" << 0 << 0 << "" << Ids{};
        // Counts as the two words "plegado" and "peru", and no text has the first. Read as a
        // column filter, it could find document 2.
        QTest::newRow("fts5 column filter") << "plegado:peru" << 0 << 0 << "" << Ids{};
        QTest::newRow("fts5 prefix and near") << "NEAR(orig* peru)" << 0 << 0 << "" << Ids{};
        QTest::newRow("fts5 quotes") << "\"origen peru\" \"" << 0 << 0 << "" << Ids{2};
        // The signs fall away and three words remain, which no single text has together. Read as
        // operators, the part after the bar would find document 1.
        QTest::newRow("tsquery operators") << "origen & !peru | (uruguay)" << 0 << 0 << "" << Ids{};
        QTest::newRow("tsquery prefix") << "peru:*" << 0 << 0 << "" << Ids{2};
        QTest::newRow("boolean mode operators") << "+origen -peru ~bill" << 0 << 0 << "" << Ids{};
        QTest::newRow("like wildcards") << "%_ orig%" << 0 << 0 << "" << Ids{};
        QTest::newRow("backslash") << "peru\\" << 0 << 0 << "" << Ids{2};
    }

    void searchByWords()
    {
        QFETCH(QString, words);
        QFETCH(int, tipo);
        QFETCH(int, pais);
        QFETCH(QString, numero);
        QFETCH(QList<qint64>, ids);
        createCatalogue(*db_, QString());
        addDocument(1, 1, 858,
                    QStringLiteral("FACTURA COMERCIAL Nº 0042\nExportación desde Montevideo, "
                                   "República Oriental del Uruguay. Año 2024."));
        addDocument(2, 3, 604,
                    QStringLiteral("Certificado de Origen — Asociación de Exportadores del "
                                   "Perú; país de origen: PERÚ"));
        addDocument(3, 2, 152,
                    QStringLiteral("Bill of Lading 7781: shipped from the port of Valparaíso. "
                                   "Exportacion de vinos"));
        addDocument(4, 1, 858, QStringLiteral("clave ") + QString(90, QLatin1Char('x')));
        // Has the type and country of document 2 but no text, so a search by words must leave it
        // out.
        oldWorkstationSaves(5, 3, QStringLiteral("N-5"), 604); // no text
        QCOMPARE(found(words, tipo, pais, numero), ids);
        // Still five documents after each search, including the one whose words spell a delete
        // statement.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("5"));
    }

    // Text with no word would set no condition at all: the search is refused, with or without
    // other criteria, and the former results stay.
    void aTextWithNoWordIsRefused_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("tipo");
        QTest::newRow("punctuation") << QStringLiteral(" ¿? ") << 0;
        QTest::newRow("punctuation with a type") << QStringLiteral("¡…!") << 3;
        QTest::newRow("wildcards") << QStringLiteral("%_*") << 0;
        QTest::newRow("quotes and dashes") << QStringLiteral("\"--'\"") << 0;
    }

    void aTextWithNoWordIsRefused()
    {
        QFETCH(QString, words);
        QFETCH(int, tipo);
        createCatalogue(*db_, QString());
        addDocument(1, 1, 858, QStringLiteral("Factura de exportación"));
        addDocument(2, 3, 604, QStringLiteral("Certificado de origen"));
        __arbol arbol(*db_);
        // Fills the result list with document 2 first, so that the check at the end can tell a
        // list left alone from one that the refused search emptied.
        QVERIFY(arbol.realizar_busqueda(0, {}, 0, {}, QStringLiteral("origen")));
        const Refusable<> searched = arbol.realizar_busqueda(tipo, {}, 0, {}, words);
        QVERIFY(!searched);
        QCOMPARE(searched.error().text,
                 QStringLiteral("El texto a buscar no tiene ninguna palabra: escriba al menos "
                                "una letra o un número"));
        QCOMPARE(QList<qint64>(arbol.Imagenes_busqueda.ids().begin(),
                               arbol.Imagenes_busqueda.ids().end()),
                 QList<qint64>{2});
    }

    void foldedWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and case") << "ÁÉÍÓÚ Ü Ñ àèç"
                                          << "aeiou u n aec";
        QTest::newRow("punctuation") << "N°:0042-A/24, (Perú)."
                                     << "n 0042 a 24 peru";
        // The ordinal sign is a letter form of "o" and folds into its word, giving "no", whereas
        // the degree sign in the punctuation row separates words and leaves "n". The ligature
        // opens into "f" and "i".
        QTest::newRow("ordinal and ligature") << "Nº ﬁnal"
                                              << "no final";
        QTest::newRow("blanks") << "  \t uno \n\n dos  "
                                << "uno dos";
        // No letter or digit gives an empty result, with no blank left over from the separators.
        QTest::newRow("nothing") << " -- ¿? "
                                 << "";
    }

    void foldedWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldedText(text), folded);
    }
};

// The class is declared in a .cpp file, so the moc output included after this line has to be
// compiled here, or its meta-object would be missing at link time.
QTEST_GUILESS_MAIN(TestDocumentTexts)
#include "test_document_texts.moc"
