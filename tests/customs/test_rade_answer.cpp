/*
 * Checks the three readers of customs answers: the SOAP unwrapping, in its string form
 * extraigo_cuerpo_soap and its Refusable form soapBody, then readRadeAnswer and readDnaAnswer on
 * the inner document. An answer passes through them in that order, the text taken from the
 * envelope being the XML that the next reader parses. The tests work on strings alone, with no
 * network or database. They separate answers that cannot be read, which are refused with a reason,
 * from readable ones that lack elements, which are returned with a list of what is missing.
 */
#include "customs/dna_answer.h"
#include "customs/rade_answer.h"

#include <QTest>

using namespace tramidoc;

namespace {

// Wraps the body with CRLF line ends and an XML declaration on a line of its own; the external
// entity row relies on that to cut the declaration off.
QString envelope(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<SOAP-ENV:Envelope "
                          "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n") +
           body + QStringLiteral("\r\n</SOAP-ENV:Envelope>\r\n");
}

} // namespace

class TestRadeAnswer : public QObject {
    Q_OBJECT

private slots:
    void soapBody_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");

        // Exactly one level of escaping is undone, because the result is itself XML: &amp;lt;
        // becomes a real bracket, while &amp;amp;amp; becomes &amp;amp;, which the next reader
        // turns into a plain ampersand. Undoing two levels would leave a bare ampersand and break
        // that document.
        QTest::newRow("escaped return value, white space between tags")
            << envelope(QStringLiteral(
                   "<SOAP-ENV:Body "
                   "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
                   "\t<NS1:AddResponse xmlns:NS1=\"urn:WSRadeIntf-IWSRade\">\r\n"
                   "\t\t<return xsi:type=\"xsd:string\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                   "&lt;Respuesta&gt;&lt;ErrorId&gt;0&lt;/ErrorId&gt;&lt;ErrorDsc&gt;Se "
                   "tom\u00f3 &amp;amp; acept\u00f3&lt;/ErrorDsc&gt;&lt;/Respuesta&gt;</return>\r\n"
                   "\t</NS1:AddResponse>\r\n</SOAP-ENV:Body>"))
            << u"<Respuesta><ErrorId>0</ErrorId><ErrorDsc>Se tomó &amp; aceptó</ErrorDsc></Respuesta>"_qs;
        QTest::newRow("return value in CDATA")
            << envelope(QStringLiteral("<SOAP-ENV:Body><r><return><![CDATA[<Respuesta/>]]>"
                                       "</return></r></SOAP-ENV:Body>"))
            << "<Respuesta/>";
        QTest::newRow("another prefix for the envelope namespace")
            << QStringLiteral(
                   "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                   "<soap:Body><r><return>&lt;x/&gt;</return></r></soap:Body>"
                   "</soap:Envelope>")
            << "<x/>";
        QTest::newRow("declared latin-1: the text is already decoded")
            << u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
               u"xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
               u"<r><return>año</return></r></SOAP-ENV:Body></SOAP-ENV:Envelope>"_qs
            << u"año"_qs;
        // A body that carries no return value gives an empty string, which is a valid result. Only
        // an envelope without a SOAP body gives "NO BODY", as in the next row.
        QTest::newRow("fault without a return value")
            << envelope(QStringLiteral("<SOAP-ENV:Body><SOAP-ENV:Fault/></SOAP-ENV:Body>")) << "";
        QTest::newRow("no body") << envelope(QStringLiteral("<SOAP-ENV:Header/>")) << "NO BODY";
        // The prefix is free, as an earlier row shows, but the namespace address has to be the
        // SOAP one. Here the element is called Body in another namespace and does not count.
        QTest::newRow("body of another namespace")
            << QStringLiteral("<e:Envelope xmlns:e=\"urn:otro\"><e:Body><r><return>x</return>"
                              "</r></e:Body></e:Envelope>")
            << "NO BODY";
        QTest::newRow("empty answer") << ""
                                      << "error";
        // The br element is never closed, so the page is not well-formed XML and is refused as
        // such.
        QTest::newRow("html error page") << "<html><body>502 Bad Gateway<br></body></html>"
                                         << "error";
        // section() drops the first line of the envelope, its XML declaration. That declaration
        // may stand only at the very start of a document, and here the DOCTYPE comes first; left
        // in, it would be an error by itself and the row would prove nothing about the DOCTYPE.
        QTest::newRow("external entity: the declaration is refused")
            << QStringLiteral("<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") +
                   envelope(QStringLiteral("<SOAP-ENV:Body><r><return>&x;</return></r>"
                                           "</SOAP-ENV:Body>"))
                       .section(QLatin1Char('\n'), 1)
            << "error";
    }

    void soapBody()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(extraigo_cuerpo_soap(answer), expected);
        // Only "error" corresponds to a refusal; "NO BODY" and the empty string are values in both
        // forms. The qualified name is needed because inside this class plain soapBody means the
        // test slot.
        QCOMPARE(!tramidoc::soapBody(answer), expected == QLatin1String("error"));
    }

    // Entities nine levels deep would make a gigabyte of a few hundred bytes: the answer is
    // refused at its declaration, before any entity is read.
    void documentTypeDeclarationsAreRefused()
    {
        // Each level repeats the one below ten times: l0 has 3 characters, l1 has 30, and l9 would
        // have 3,000,000,000.
        QString entities = QStringLiteral("<!ENTITY l0 \"lol\">");
        for (int n = 1; n < 10; ++n) {
            entities += QStringLiteral("<!ENTITY l%1 \"%2\">")
                            .arg(n)
                            .arg(QStringLiteral("&l%1;").arg(n - 1).repeated(10));
        }
        const QString rade = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [") + entities +
                             QStringLiteral("]><Respuesta><ErrorId>0</ErrorId><Imagen>&l9;"
                                            "</Imagen></Respuesta>");
        const Refusable<RadeAnswer> answer = readRadeAnswer(rade);
        QVERIFY(!answer);
        QVERIFY2(answer.error().text.contains(QLatin1String("DOCTYPE")),
                 qPrintable(answer.error().text));

        // The replacement changes the opening and the closing tag alike, so the document stays
        // balanced and only its root differs, giving the customs reader the same declaration.
        const Refusable<DnaAnswer> customsDocuments = readDnaAnswer(
            QString(rade).replace(QLatin1String("Respuesta>"), QLatin1String("DAERespuesta>")));
        QVERIFY(!customsDocuments);
        QVERIFY2(customsDocuments.error().text.contains(QLatin1String("DOCTYPE")),
                 qPrintable(customsDocuments.error().text));

        QCOMPARE(extraigo_cuerpo_soap(rade), QStringLiteral("error"));
        const Refusable<QString> body = tramidoc::soapBody(rade);
        QVERIFY(!body);
        QVERIFY2(body.error().text.contains(QLatin1String("DOCTYPE")),
                 qPrintable(body.error().text));
    }

    void radeAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isXml");
        // Optional, because an answer without a usable code must stay distinct from code 0, which
        // means accepted.
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("missing");

        // The values stand in the order ErrorId, ErrorDsc, Imagen, Hash. The empty ErrorDsc
        // element yields an empty value but is present, so it is not listed as missing.
        QTest::newRow("accepted")
            << "<Respuesta><ErrorId>0</ErrorId><ErrorDsc/><Imagen>IM2026000123</Imagen>"
               "<Hash>q83vEjRWeJA=</Hash></Respuesta>"
            << true << std::optional<int>(0)
            << QStringList{QStringLiteral("0"), QString(), QStringLiteral("IM2026000123"),
                           QStringLiteral("q83vEjRWeJA=")}
            << QStringList();
        QTest::newRow("refused, with a declaration and accents")
            << u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Respuesta>\r\n"
               u"<ErrorId>12</ErrorId><ErrorDsc>Firma inválida</ErrorDsc></Respuesta>"_qs
            << true << std::optional<int>(12)
            << QStringList{QStringLiteral("12"), u"Firma inválida"_qs, QString(), QString()}
            << QStringList{QStringLiteral("Imagen"), QStringLiteral("Hash")};
        QTest::newRow("no ErrorId")
            << "<Respuesta><Imagen>1</Imagen><Hash>h</Hash></Respuesta>" << true
            << std::optional<int>()
            << QStringList{QString(), QString(), QStringLiteral("1"), QStringLiteral("h")}
            << QStringList{QStringLiteral("ErrorId"), QStringLiteral("ErrorDsc")};
        // The text "cero" is kept as the value of ErrorId, which is therefore not missing, yet it
        // gives no code.
        QTest::newRow("ErrorId not a number")
            << "<Respuesta><ErrorId>cero</ErrorId></Respuesta>" << true << std::optional<int>()
            << QStringList{QStringLiteral("cero"), QString(), QString(), QString()}
            << QStringList{QStringLiteral("ErrorDsc"), QStringLiteral("Imagen"),
                           QStringLiteral("Hash")};
        QTest::newRow("only the root's children count")
            << "<Respuesta><Datos><ErrorId>0</ErrorId></Datos></Respuesta>" << true
            << std::optional<int>() << QStringList{QString(), QString(), QString(), QString()}
            << QStringList{QStringLiteral("ErrorId"), QStringLiteral("ErrorDsc"),
                           QStringLiteral("Imagen"), QStringLiteral("Hash")};
        QTest::newRow("the soap extraction's error")
            << "error" << false << std::optional<int>()
            << QStringList{QString(), QString(), QString(), QString()}
            << QStringList{QStringLiteral("ErrorId"), QStringLiteral("ErrorDsc"),
                           QStringLiteral("Imagen"), QStringLiteral("Hash")};
        // The ErrorId 0 comes before the cut, but the root is never closed. The whole answer is
        // refused, so half a document cannot pass for an acceptance.
        QTest::newRow("cut short")
            << "<Respuesta><ErrorId>0</ErrorId>" << false << std::optional<int>()
            << QStringList{QString(), QString(), QString(), QString()}
            << QStringList{QStringLiteral("ErrorId"), QStringLiteral("ErrorDsc"),
                           QStringLiteral("Imagen"), QStringLiteral("Hash")};
    }

    void radeAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, isXml);
        QFETCH(std::optional<int>, code);
        QFETCH(QStringList, values);
        QFETCH(QStringList, missing);

        const Refusable<RadeAnswer> read = readRadeAnswer(text);
        QCOMPARE(read.has_value(), isXml);
        if (!isXml) {
            QVERIFY2(read.error().text.startsWith(
                         QLatin1String("La respuesta de RADE no es un documento XML: ")),
                     qPrintable(read.error().text));
            // The fixed beginning is 45 characters long, so anything longer carries the parser's
            // reason after it.
            QVERIFY(read.error().text.size() > 45);
            // There is no answer object to look at; the values and missing columns of these rows
            // go unused.
            return;
        }
        const RadeAnswer& answer = *read;
        QCOMPARE(answer.errorCode(), code);
        // An empty optional is not equal to 0, so an answer without a readable code is expected
        // not to be accepted.
        QCOMPARE(answer.accepted(), code == 0);
        QCOMPARE((QStringList{answer.ErrorId, answer.ErrorDsc, answer.Imagen, answer.Hash}),
                 values);
        QCOMPARE(answer.missing(), missing);
    }
};

QTEST_GUILESS_MAIN(TestRadeAnswer)
#include "test_rade_answer.moc"
