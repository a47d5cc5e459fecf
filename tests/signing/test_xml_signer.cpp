/*
 * Checks the XML signer from three sides: an external tool must accept or reject its signatures,
 * the signed text must match an exact layout, and bad input must raise Error with a given message.
 * Most tests build a Signing, which puts a certificate in a private store, loads it by common name
 * and assigns it to a signer. SignXml then turns document text into signed text, which the test
 * inspects, alters or verifies. Further tests cover the expiry warning, under a fixed clock, and
 * the SOAP envelope that carries the signed document.
 */
#include "common/error.h"
#include "common/formats.h"
#include "signing/xml_signer.h"
#include "support/fixed_clock.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"
#include "support/test_certificates.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace tramidoc;
using test::RecordingNotifier;
using test::TestCertificates;

namespace {

// Holds the cases that are easy to damage when signing: indentation, an escaped ampersand in an
// attribute, letters outside ASCII and an empty element.
const QString kDocument = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<DAE-RADE version=\"1.0\">\n  <Numero>12345</Numero>\n"
    "  <Declarante nombre=\"Peñarol &amp; Cía\">Ñandú</Declarante><Vacio/>\n</DAE-RADE>\n");

// A store with one certificate and a signer set up with it, as the submission does.
struct Signing {
    // Declared first so that the private folders exist before the other members are built and
    // outlast them.
    test::IsolatedEnvironment env;
    X509Ptr cert;
    TX509Certificate certificate;
    TX509Signer signer;

    explicit Signing(X509Ptr made = TestCertificates::make(QStringLiteral("Firmante")))
        : cert(std::move(made))
    {
        // The store file must be in place before LoadByCommonName below searches for it. The flag
        // true packs the private key along with the certificate.
        env.writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                      TestCertificates::pkcs12(cert.get(), true));
        if (!certificate.LoadByCommonName(QStringLiteral("Firmante"))) {
            qFatal("test certificate not found");
        }
        signer.AssignX509Certificate(certificate, true, false);
        signer.setAddX509Certificate(true);
    }

    bool toolVerifies(const QString& signedText) const
    {
        // Latin-1 cannot hold characters such as €, so a signature over them verifies here only if
        // the signer's text no longer contains them in raw form.
        return TestCertificates::toolVerifies(signedText.toLatin1(), cert.get(), env.root());
    }
};

qsizetype signatures(const QString& text)
{
    // Matches the unprefixed element with its namespace declaration, so an existing ds:Signature
    // is not counted.
    return text.count(QLatin1String("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
}

} // namespace

class TestXmlSigner : public QObject {
    Q_OBJECT

private slots:
    void verifiesWithTheXmlsecTool_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("signTwice");
        QTest::addColumn<QString>("tamperFrom");
        QTest::addColumn<QString>("tamperTo");
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<qsizetype>("signatureCount");

        // The prefixed element holds plain text instead of a real signature. It serves to show
        // what the signer does with a signature it did not write.
        const QString prefixed = QStringLiteral(
            "<DAE><Numero>1</Numero><ds:Signature "
            "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">previa</ds:Signature></DAE>");
        QTest::newRow("as signed")
            << kDocument << false << QString() << QString() << true << qsizetype(1);
        QTest::newRow("one character of content changed")
            << kDocument << false << QStringLiteral("12345") << QStringLiteral("12346") << false
            << qsizetype(1);
        QTest::newRow("text outside ISO-8859-1")
            << QStringLiteral("<DAE><Obs>Precio 10 € — “ok”</Obs></DAE>") << false << QString()
            << QString() << true << qsizetype(1);
        // Signing already signed text must replace the earlier unprefixed signature; a second one
        // beside it would make the count 2.
        QTest::newRow("signed again: one signature")
            << kDocument << true << QString() << QString() << true << qsizetype(1);
        QTest::newRow("prefixed signature kept")
            << prefixed << true << QString() << QString() << true << qsizetype(1);
        // Changing "previa" to "previo" must break verification, which proves that the new
        // signature's digest covers the older prefixed element.
        QTest::newRow("prefixed signature covered")
            << prefixed << false << QStringLiteral("previa") << QStringLiteral("previo") << false
            << qsizetype(1);
    }

    void verifiesWithTheXmlsecTool()
    {
        QFETCH(QString, document);
        QFETCH(bool, signTwice);
        QFETCH(QString, tamperFrom);
        QFETCH(QString, tamperTo);
        Signing signing;
        QString signedText = signing.signer.SignXml(document);
        if (signTwice) {
            signedText = signing.signer.SignXml(signedText);
        }
        QTEST(signatures(signedText), "signatureCount");
        if (document.contains(QLatin1String("ds:Signature"))) {
            QVERIFY(signedText.contains(QLatin1String(">previa</ds:Signature>")));
        }
        if (!tamperFrom.isEmpty()) {
            // A single occurrence guarantees that the change takes place and touches nothing else;
            // with no match, the text would still verify and the row would mislead.
            QCOMPARE(signedText.count(tamperFrom), 1);
            signedText.replace(tamperFrom, tamperTo);
        }
        QTEST(signing.toolVerifies(signedText), "verifies");
    }

    void profileAndLayout()
    {
        Signing signing;
        const QString signedText = signing.signer.SignXml(kDocument);
        QVERIFY(signedText.startsWith(QLatin1String("<DAE-RADE version=\"1.0\">\n  <Numero>")));
        // The empty element must stay in its short form. Canonical XML would expand it to a start
        // and an end tag, so the returned text is not simply the canonical form that gets
        // digested.
        QVERIFY(
            signedText.contains(QStringLiteral("Peñarol &amp; Cía\">Ñandú</Declarante><Vacio/>")));

        // The lengths follow from the algorithms. A SHA-1 digest of 20 bytes is 28 base64
        // characters, 27 plus one "=". The signature value has 5 lines of 64 characters and one of
        // 24, 344 in total, which is 256 bytes or a 2048-bit RSA key; test certificates with
        // another key size would need another pattern. The group captures the certificate's base64
        // with its line breaks.
        static const QRegularExpression profile(QStringLiteral(
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
            "<Reference URI=\"\"><Transforms><Transform "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
            "<DigestValue>[A-Za-z0-9+/]{27}=</DigestValue></Reference></SignedInfo>"
            "<SignatureValue>\\n(?:[A-Za-z0-9+/]{64}\\n){5}[A-Za-z0-9+/=]{24}\\n</SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate>\\n((?:[A-Za-z0-9+/]{64}\\n)*"
            "[A-Za-z0-9+/=]{1,64}\\n)</X509Certificate></X509Data></KeyInfo></Signature>"
            "</DAE-RADE>$"));
        const auto match = profile.match(signedText);
        QVERIFY2(match.hasMatch(), qPrintable(signedText));

        unsigned char* der = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself, and the caller must release
        // it with OPENSSL_free. The QByteArray below copies the bytes first.
        const int size = i2d_X509(signing.cert.get(), &der);
        const QByteArray expected = QByteArray(reinterpret_cast<const char*>(der), size).toBase64();
        OPENSSL_free(der);
        QCOMPARE(match.captured(1).remove(QLatin1Char('\n')).toLatin1(), expected);
        // Needed besides the pattern, because "$" also matches just before a final line break.
        QCOMPARE(signedText, signedText.trimmed());
        QVERIFY(!signedText.contains(QLatin1String("<?xml")));
    }

    void keyInformation_data()
    {
        QTest::addColumn<bool>("includeCert");
        QTest::addColumn<bool>("includeIssuerSerial");
        QTest::addColumn<QString>("keyInfo"); // a pattern; empty: no KeyInfo at all
        QTest::newRow("certificate")
            << true << false
            << QStringLiteral("<KeyInfo><X509Data><X509Certificate>\\n["
                              "^<]+</X509Certificate></X509Data></KeyInfo>");
        QTest::newRow("issuer and serial")
            << false << true
            << QStringLiteral("<KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>[^<]*"
                              "Firmante[^<]*</X509IssuerName><X509SerialNumber>\\d+"
                              "</X509SerialNumber></X509IssuerSerial></X509Data></KeyInfo>");
        QTest::newRow("neither") << false << false << QString();
    }

    void keyInformation()
    {
        QFETCH(bool, includeCert);
        QFETCH(bool, includeIssuerSerial);
        QFETCH(QString, keyInfo);
        Signing signing;
        // Assigns the certificate a second time, over the settings from Signing's constructor,
        // which had asked for the certificate to be included. The rows with includeCert false
        // therefore also show that the latest assignment decides.
        signing.signer.AssignX509Certificate(signing.certificate, includeCert, includeIssuerSerial);
        const QString signedText = signing.signer.SignXml(kDocument);
        if (keyInfo.isEmpty()) {
            QVERIFY(!signedText.contains(QLatin1String("KeyInfo")));
        } else {
            // The patterns run from the opening to the closing KeyInfo tag without a gap, so a
            // certificate next to the issuer and serial would fail the match, and the reverse.
            QVERIFY2(QRegularExpression(keyInfo).match(signedText).hasMatch(),
                     qPrintable(signedText));
        }
    }

    void warnsWhenTheCertificateExpiresSoon_data()
    {
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<bool>("warns");
        // The two rows place the warning limit somewhere between 10 and 40 days without fixing its
        // exact value.
        QTest::newRow("ten days left") << 10 << true;
        QTest::newRow("forty days left") << 40 << false;
    }

    void warnsWhenTheCertificateExpiresSoon()
    {
        QFETCH(int, daysLeft);
        QFETCH(bool, warns);
        Signing signing;
        RecordingNotifier notes;
        // Comes after Signing because the moment is counted back from the loaded certificate's
        // end: with 10 days left, the clock stands ten days before ValidTo.
        test::FixedClock clock(signing.certificate.ValidTo().addDays(-daysLeft));
        signing.signer.SignXml(kDocument);
        signing.signer.SignXml(kDocument);
        const QStringList warnings = notes.texts(RecordingNotifier::Message::Kind::Warning);
        // Once per certificate, not once per document.
        QCOMPARE(warnings.size(), warns ? 1 : 0);
        if (warns) {
            QVERIFY(warnings.first().contains(
                formats::shortDate(signing.certificate.ValidTo().date())));
        }
    }

    void refusesWhatCannotBeSigned_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("not well-formed")
            << QStringLiteral("<DAE><Numero></DAE>") << QStringLiteral("assigned")
            << QStringLiteral("no es XML válido");
        // A null string is refused with the same message as malformed XML; it does not give an
        // empty signature.
        QTest::newRow("no document")
            << QString() << QStringLiteral("assigned") << QStringLiteral("no es XML válido");
        QTest::newRow("no certificate assigned")
            << kDocument << QStringLiteral("none") << QStringLiteral("No hay certificado");
        QTest::newRow("certificate without private key")
            << kDocument << QStringLiteral("keyless") << QStringLiteral("no tiene clave privada");
    }

    void refusesWhatCannotBeSigned()
    {
        QFETCH(QString, document);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Signing signing;
        // A signer of its own, since the one in Signing already has a certificate. The setup
        // "none" matches neither branch below and leaves this one unassigned.
        TX509Signer signer;
        if (setup == QLatin1String("assigned")) {
            signer.AssignX509Certificate(signing.certificate, true, false);
        } else if (setup == QLatin1String("keyless")) {
            // The store now has two files for the same common name, firma.p12 with the key and
            // z.p12 without it.
            signing.env.writeFile(QStringLiteral("data/Norvalia/certificados/z.p12"),
                                  TestCertificates::pkcs12(signing.cert.get(), false));
            TX509Certificate keyless;
            QVERIFY(keyless.LoadByCommonName(QStringLiteral("Firmante")));
            // Confirms that the lookup picked the file without the key; otherwise the row would be
            // testing an ordinary certificate.
            QVERIFY(keyless.privateKey() == nullptr);
            signer.AssignX509Certificate(keyless, true, false);
        }
        try {
            signer.SignXml(document);
            QFAIL("signed what it should refuse");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void radeEnvelope()
    {
        // An empty document pins down the envelope's exact text, with nothing between the Data
        // tags.
        QCOMPARE(TX509Signer::create_ENV_RADE(QString()),
                 QStringLiteral(
                     "<SOAP-ENV:Envelope "
                     "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                     "<SOAP-ENV:Body "
                     "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                     "<NS1:Add xmlns:NS1=\"urn:WSRadeIntf-IWSRade\"><Data xsi:type=\"xsd:string\">"
                     "</Data></NS1:Add></SOAP-ENV:Body></SOAP-ENV:Envelope>"));

        Signing signing;
        const QString envelope = TX509Signer::create_ENV_RADE(signing.signer.SignXml(kDocument));
        QVERIFY(!envelope.contains(QLatin1Char('\r')));
        QXmlStreamReader reader(envelope);
        QStringList dataChildren;
        int depth = 0;
        // Stays -1 until Data is met, so elements before it cannot be taken for its children.
        int dataDepth = -1;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                ++depth;
                if (reader.name() == QLatin1String("Data")) {
                    dataDepth = depth;
                } else if (dataDepth >= 0 && depth == dataDepth + 1) {
                    dataChildren.append(reader.name().toString());
                }
            } else if (reader.isEndElement()) {
                --depth;
            }
        }
        // atEnd() is also true after a parse error, so the loop may have stopped early; an XML
        // declaration left inside Data would be such an error.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(dataChildren, QStringList{QStringLiteral("DAE-RADE")});
    }
};

QTEST_GUILESS_MAIN(TestXmlSigner)
#include "test_xml_signer.moc"
