/*
 * Checks the text helpers against fixed inputs and results: splitting into fields, escaping for
 * HTML and XML, reduction to plain ASCII, dates, numbers, temporary names and the progress
 * percentage. Each _data method fills the rows that Qt Test feeds one at a time to the method it
 * is named after. The escaping rows also carry the name of the routine to call, so one body serves
 * five converters. Errors are expected from the XML routines alone; the date conversion answers
 * bad input with an empty text.
 */
#include "common/error.h"
#include "common/formats.h"
#include "common/text_routines.h"
#include "support/isolated_environment.h"

#include <QFileInfo>
#include <QTest>

using namespace tramidoc;

namespace {

// Takes the place of a visible bar and keeps what avanzo_barra sends it, so the final percentage
// and the number of redraws can both be checked.
class RecordingBar final : public ProgressBar {
public:
    void setValue(int value) override { values.append(value); }
    void refresh() override { ++refreshes; }
    QList<int> values;
    int refreshes = 0;
};

} // namespace

class TestTextRoutines : public QObject {
    Q_OBJECT

private slots:
    void campo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("expected");
        // Fields count from 1: with '=' as the separator, field 1 is what stands before it and
        // field 2 what follows.
        QTest::newRow("switch name") << "/ALIAS=SCAN2" << 1 << false << "/ALIAS";
        QTest::newRow("switch value") << "/ALIAS=SCAN2" << 2 << false << "SCAN2";
        // Without a separator the whole text is field 1, and asking for field 2 gives an empty
        // text, not an error.
        QTest::newRow("no separator, field 1") << "/ELIMINAR" << 1 << false << "/ELIMINAR";
        QTest::newRow("no separator, field 2") << "/ELIMINAR" << 2 << false << "";
        QTest::newRow("separator at the end") << "/ALIAS=" << 2 << false << "";
        // A separator inside quotes does not split: a="b=c" has two fields, and the second loses
        // its quotes.
        QTest::newRow("quoted separator, field 1") << "a=\"b=c\"" << 1 << false << "a";
        QTest::newRow("quoted separator, field 2") << "a=\"b=c\"" << 2 << false << "b=c";
        QTest::newRow("untrimmed") << " a = b" << 1 << false << " a ";
        QTest::newRow("trimmed") << " a = b" << 2 << true << "b";
        QTest::newRow("empty text") << "" << 1 << false << "";
    }

    void campo()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(bool, trim);
        QFETCH(QString, expected);
        QCOMPARE(doy_campo(text, n, QLatin1Char('='), trim), expected);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The number is the character's code in decimal: ñ is U+00F1, so 241. The dollar sign is
        // 36, padded to three digits.
        QTest::newRow("html: accent and dollar") << "html"
                                                 << "Año $5"
                                                 << "A&#241;o &#036;5";
        QTest::newRow("html: soft hyphen passes")
            << "html" << QStringLiteral(u"a\u00ADb") << QStringLiteral(u"a\u00ADb");
        // The two ends of the range are U+00A0 and U+00FF, 160 and 255. The characters <, & and >
        // go through as they are, so markup in the input stays markup.
        QTest::newRow("html: no-break space and markup untouched")
            << "html" << QStringLiteral(u"<a\u00A0&\u00FF>") << "<a&#160;&&#255;>";
        // The ampersand is escaped here, but ü is not. The order inside matters: escaping
        // ampersands after the accents would turn &#209; into &amp;#209;.
        QTest::newRow("accents") << "acentos"
                                 << "Ñandú & más ü"
                                 << "&#209;and&#250; &amp; m&#225;s ü";
        QTest::newRow("xml: all five and line breaks")
            << "xml"
            << "  a&b \"c\" <d> 'e'\r\n  "
            << "a&amp;b &quot;c&quot; &lt;d&gt; &apos;e&apos;";
        // The line break goes without leaving a blank, so the words join. The tab is at the end
        // and is trimmed; an inner one is refused, as a later test shows.
        QTest::newRow("xml: inner line break removed") << "xml"
                                                       << "uno\ndos\t"
                                                       << "unodos";
        // Angle brackets are dropped and what they enclose stays, while the ampersand is escaped.
        QTest::newRow("limpio: accents, ampersand, markup") << "limpio"
                                                            << "Ñandú & <b>"
                                                            << "Nandu &amp; b";
        // The ü disappears whole instead of becoming u, unlike the acute accents and the ñ.
        QTest::newRow("limpio: diaeresis dropped") << "limpio"
                                                   << "Pingüino"
                                                   << "Pingino";
        QTest::newRow("limpio: question marks") << "limpio"
                                                << "¿Qué?"
                                                << "Que";
        // The UTF-8 bytes of ñ are C3 B1, which read one by one give U+00C3 U+00B1; the pair must
        // come out as a single n. Ñ is C3 91, and Windows-1252 shows 91 as U+2018. A U+00C3 that
        // begins no such pair is an accented A, hence "Ax".
        QTest::newRow("limpio: mis-decoded UTF-8")
            << "limpio"
            << QStringLiteral(u"Espa\u00C3\u00B1a, Le\u00C3\u00B3n, \u00C3\u2018u, \u00C3x")
            << "Espana, Leon, Nu, Ax";
        QTest::newRow("limpio: line breaks and U+0081")
            << "limpio" << QStringLiteral(u"a\r\nb\u0081c") << "abc";
        // What the code page could not carry became "?" and went; its own extras go too.
        QTest::newRow("limpio: plain ASCII only")
            << "limpio" << QStringLiteral(u"\u2019a\u201Cb\u201D \u20AC5\u0080 \u03A9\u00E7c")
            << "ab 5 c";
        // QString holds this character as two surrogates. The pair is valid and must pass, where a
        // lone surrogate is refused.
        QTest::newRow("xml: a character beyond the BMP passes")
            << "xml" << QStringLiteral(u"a\U0001F600") << QStringLiteral(u"a\U0001F600");
        // Each blank becomes a zero, at the ends too, so the six characters stay six.
        QTest::newRow("ceros") << "ceros"
                               << " 12 3 "
                               << "012030";
    }

    void escaping()
    {
        QFETCH(QString, routine);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        if (routine == QLatin1String("html")) {
            actual = texto_a_html(input);
        } else if (routine == QLatin1String("acentos")) {
            actual = acentos_a_html(input);
        } else if (routine == QLatin1String("xml")) {
            actual = texto_a_xml(input);
        } else if (routine == QLatin1String("limpio")) {
            // With a length of 0 nothing is cut; the cut has its own test below.
            actual = texto_limpio(input, 0);
        } else {
            // Any routine name not matched above lands here, so a new converter needs its own
            // branch as well as its rows.
            actual = espacios_a_ceros(input);
        }
        QCOMPARE(actual, expected);
    }

    void xmlRefusesControlCharacters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("code");
        QTest::newRow("bell") << QStringLiteral(u"F-\u0007-1") << "U+0007";
        QTest::newRow("inner tab") << QStringLiteral(u"F\t1") << "U+0009";
        QTest::newRow("NUL") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << "U+0000";
        QTest::newRow("delete") << QStringLiteral(u"F\u007F") << "U+007F";
        QTest::newRow("C1 next line") << QStringLiteral(u"F\u0085") << "U+0085";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "U+D800";
        QTest::newRow("not a character") << QStringLiteral(u"F\uFFFF") << "U+FFFF";
    }

    // One escaping for every value of a customs document: what XML cannot carry is refused,
    // never passed on to spoil the document.
    void xmlRefusesControlCharacters()
    {
        QFETCH(QString, input);
        QFETCH(QString, code);
        // The braced list works because both functions have the same signature; a routine with
        // other parameters would need its own loop.
        for (const auto& routine : {&escapeXml, &texto_a_xml}) {
            try {
                routine(input);
                // Reached when nothing was thrown. QFAIL ends the test there, so the second
                // routine is not tried.
                QFAIL("accepted");
            } catch (const Error& error) {
                QVERIFY2(error.message().contains(code), qPrintable(error.message()));
            }
        }
        QVERIFY_THROWS_EXCEPTION(Error, checkXmlText(input));
        // escapeXml keeps the outer blanks that texto_a_xml trims.
        QCOMPARE(escapeXml(QStringLiteral(" a&'b' ")), QStringLiteral(" a&amp;&apos;b&apos; "));
    }

    void limpioCutsAfterEscaping()
    {
        // The 300 characters become 304 once & is written as &amp;, and the cut then leaves
        // exactly 200. Cutting first would give 204 after escaping and overrun a field of 200.
        const QString input = QStringLiteral("&") + QString(299, QLatin1Char('x'));
        const QString out = texto_limpio(input, 200);
        QCOMPARE(out.size(), 200);
        QVERIFY(out.startsWith(QLatin1String("&amp;xx")));
    }

    void fecha_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day/month/year") << "20210315"
                                        << "dd/mm/yyyy"
                                        << "15/03/2021";
        QTest::newRow("compact") << "20210315"
                                 << "yyyymmdd"
                                 << "20210315";
        // Text between single quotes is copied as it stands, and mmmm gives the month's Spanish
        // name.
        QTest::newRow("named month") << "20210315"
                                     << "d 'de' mmmm"
                                     << "15 de marzo";
        QTest::newRow("year alone") << "2021"
                                    << "dd/mm/yyyy"
                                    << "";
        QTest::newRow("letters") << "abcdefgh"
                                 << "dd/mm/yyyy"
                                 << "";
        // Eight digits are not enough: 30 February is on no calendar and gives an empty text.
        QTest::newRow("impossible day") << "20210230"
                                        << "dd/mm/yyyy"
                                        << "";
        // 30 December 1899 is day zero of OLE dates and counts as no date, while the day after it
        // is an ordinary one.
        QTest::newRow("the zero date") << "18991230"
                                       << "dd/mm/yyyy"
                                       << "";
        // The first eight digits decide, and the time behind them is ignored.
        QTest::newRow("a time after the date") << "20210315101010"
                                               << "dd/mm/yyyy"
                                               << "15/03/2021";
        QTest::newRow("the day after") << "18991231"
                                       << "dd/mm/yyyy"
                                       << "31/12/1899";
    }

    void fecha()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(fecha_de_aaaammdd(text, format), expected);
    }

    void momentPatterns()
    {
        // Month 3 and minute 8 differ, so taking one for the other shows up: mm is the minute
        // after hh, but the month after yyyy, where nn gives the minute. The 45 milliseconds print
        // as 045.
        const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
        QCOMPARE(formats::formatMoment(moment, QStringLiteral("hh:mm:ss")),
                 QStringLiteral("07:08:09"));
        QCOMPARE(formats::formatMoment(moment, QStringLiteral("yyyymmddhhnnsszzz")),
                 QStringLiteral("20240305070809045"));
        QCOMPARE(formats::formatMoment(moment, QStringLiteral("d/m/yy")), QStringLiteral("5/3/24"));
        // The lists' form, written directly, pads as the pattern does.
        QCOMPARE(formats::formatMoment(moment, QStringLiteral("DD/MM/YYYY")),
                 QStringLiteral("05/03/2024"));
        // A year below 1000 is padded to four digits.
        QCOMPARE(formats::formatMoment(QDateTime(QDate(987, 11, 25), QTime(0, 0)),
                                       QStringLiteral("dd/mm/yyyy")),
                 QStringLiteral("25/11/0987"));
    }

    void numbersUseTheProcessSeparators()
    {
        QCOMPARE(formats::number(1234567.891, 2), QStringLiteral("1234567.89"));
        // Grouping has to be asked for with the third argument; without it the digits run
        // together.
        QCOMPARE(formats::number(1234567.891, 2, true), QStringLiteral("1,234,567.89"));
        bool ok = false;
        QCOMPARE(formats::parseNumber(QStringLiteral("1,234.5"), &ok), 1234.5);
        QVERIFY(ok);
        QCOMPARE(formats::shortDate(QDate(2024, 3, 15)), QStringLiteral("15/03/2024"));
        QCOMPARE(formats::parseShortDate(QStringLiteral("15/03/2024")), QDate(2024, 3, 15));
    }

    void temporaryFile()
    {
        test::IsolatedEnvironment env;
        const QString name = archivo_temporal(QStringLiteral(".bmp"));
        QVERIFY(name.endsWith(QLatin1String(".tmp.bmp")));
        // Takes off the four characters of .bmp. The file on disk bears the GES name ending in
        // .tmp, and the returned name merely adds the extension to it.
        const QString created = name.chopped(4);
        QVERIFY(QFileInfo(created).fileName().startsWith(QLatin1String("GES")));
        QCOMPARE(QFileInfo(created).absolutePath(), env.path(QStringLiteral("tmp")));
        QVERIFY(QFileInfo::exists(created));
        // The first file still exists, so the next call must come up with another name.
        QVERIFY(archivo_temporal(QString()) != created);
    }

    void progress_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("shown");
        QTest::newRow("three of four") << 3 << 4 << 75;
        // 5 of 4 would be 125 percent and is held at 100.
        QTest::newRow("past the end") << 5 << 4 << 100;
        // A total of 0 must not be divided by; it shows as finished.
        QTest::newRow("no total") << 0 << 0 << 100;
        QTest::newRow("rounded") << 1 << 3 << 33;
        // 66.7 becomes 67, so the percentage is rounded to the nearest, not truncated.
        QTest::newRow("rounded up") << 2 << 3 << 67;
    }

    void progress()
    {
        QFETCH(int, position);
        QFETCH(int, total);
        QFETCH(int, shown);
        RecordingBar bar;
        avanzo_barra(position, total, &bar);
        QCOMPARE(bar.values.last(), shown);
        QCOMPARE(bar.refreshes, 1);
        // A caller without a bar may pass null, and the call must simply return.
        avanzo_barra(position, total, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestTextRoutines)
#include "test_text_routines.moc"
