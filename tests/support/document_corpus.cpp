/*
 * Builds synthetic customs paperwork together with the answers a reader should find in it. A
 * choice seeds one random generator; composeDocument draws the facts from it, stores them in the
 * result and lays them out as lines of text among decoy numbers, dates and countries. renderPdf
 * paints those lines, the PDF is loaded back as page images, their words are dropped, and degrade
 * tilts or specks the images when asked. composeDocument and degrade share the generator, so
 * adding, removing or moving one draw changes what follows it for a given seed.
 */
#include "support/document_corpus.h"

#include "capture/file_capture.h"
#include "capture/import_rules.h"

#include <QBuffer>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace tramidoc::test {

namespace {

// One kind of document in both languages. `tipo` is the answer a test expects, so the kind without
// a number of its own holds nullopt, not 15.
struct TypeTitles {
    std::optional<int> tipo;
    QString spanish;
    QString english;
    QString numberWordEs; // "Factura" in "Factura N°"
    QString numberWordEn;
};

// Position matters: `typeIndex` selects the row, and index + 1 equals `tipo` for the first 14. The
// array size and the loop bound of 15 in corpusChoices have to change together. References into
// the static list stay valid until the program exits.
const std::array<TypeTitles, 15>& types()
{
    static const std::array<TypeTitles, 15> all{{
        {1, QStringLiteral("FACTURA"), QStringLiteral("COMMERCIAL INVOICE"),
         QStringLiteral("Factura"), QStringLiteral("Invoice")},
        {2, QStringLiteral("CONOCIMIENTO DE EMBARQUE"), QStringLiteral("BILL OF LADING"),
         QStringLiteral("Conocimiento"), QStringLiteral("B/L")},
        {3, QStringLiteral("CERTIFICADO DE ORIGEN"), QStringLiteral("CERTIFICATE OF ORIGIN"),
         QStringLiteral("Certificado"), QStringLiteral("Certificate")},
        {4, QStringLiteral("LISTA DE EMPAQUE"), QStringLiteral("PACKING LIST"),
         QStringLiteral("Lista"), QStringLiteral("Packing List")},
        {5, QStringLiteral("GUÍA AÉREA"), QStringLiteral("AIR WAYBILL"), QStringLiteral("Guía"),
         QStringLiteral("AWB")},
        {6, QStringLiteral("CARTA DE PORTE INTERNACIONAL (CRT)"),
         QStringLiteral("CRT - INTERNATIONAL ROAD CONSIGNMENT NOTE"), QStringLiteral("CRT"),
         QStringLiteral("CRT")},
        {7, QStringLiteral("PÓLIZA DE SEGURO"), QStringLiteral("INSURANCE POLICY"),
         QStringLiteral("Póliza"), QStringLiteral("Policy")},
        {8, QStringLiteral("CERTIFICADO SANITARIO"), QStringLiteral("HEALTH CERTIFICATE"),
         QStringLiteral("Certificado"), QStringLiteral("Certificate")},
        {9, QStringLiteral("CERTIFICADO FITOSANITARIO"),
         QStringLiteral("PHYTOSANITARY CERTIFICATE"), QStringLiteral("Certificado"),
         QStringLiteral("Certificate")},
        {10, QStringLiteral("DECLARACIÓN JURADA DE VALOR"), QStringLiteral("DECLARATION OF VALUE"),
         QStringLiteral("Declaración"), QStringLiteral("Declaration")},
        {11, QStringLiteral("NOTA DE CRÉDITO"), QStringLiteral("CREDIT NOTE"),
         QStringLiteral("Nota"), QStringLiteral("Credit Note")},
        {12, QStringLiteral("MANDATO"), QStringLiteral("POWER OF ATTORNEY"),
         QStringLiteral("Mandato"), QStringLiteral("Document")},
        {13, QStringLiteral("CERTIFICADO DE ANÁLISIS"), QStringLiteral("CERTIFICATE OF ANALYSIS"),
         QStringLiteral("Certificado"), QStringLiteral("Certificate")},
        {14, QStringLiteral("LICENCIA DE IMPORTACIÓN"), QStringLiteral("IMPORT LICENCE"),
         QStringLiteral("Licencia"), QStringLiteral("Licence")},
        {std::nullopt, QStringLiteral("CONSTANCIA"), QStringLiteral("STATEMENT"),
         QStringLiteral("Constancia"), QStringLiteral("Statement")},
    }};
    return all;
}

// `codigo` is the expected answer; the names and alpha codes are spellings a page may print for
// it, and `city` appears in letterheads, date lines and consignee lines.
struct Country {
    int codigo;
    QString spanish;
    QString english;
    QString alfa2;
    QString alfa3;
    QString city;
};

const std::array<Country, 16>& countries()
{
    static const std::array<Country, 16> all{{
        {32, QStringLiteral("Argentina"), QStringLiteral("Argentina"), QStringLiteral("AR"),
         QStringLiteral("ARG"), QStringLiteral("Buenos Aires")},
        {76, QStringLiteral("Brasil"), QStringLiteral("Brazil"), QStringLiteral("BR"),
         QStringLiteral("BRA"), QStringLiteral("São Paulo")},
        {156, QStringLiteral("China"), QStringLiteral("China"), QStringLiteral("CN"),
         QStringLiteral("CHN"), QStringLiteral("Shanghai")},
        {152, QStringLiteral("Chile"), QStringLiteral("Chile"), QStringLiteral("CL"),
         QStringLiteral("CHL"), QStringLiteral("Valparaíso")},
        {858, QStringLiteral("Uruguay"), QStringLiteral("Uruguay"), QStringLiteral("UY"),
         QStringLiteral("URY"), QStringLiteral("Montevideo")},
        {600, QStringLiteral("Paraguay"), QStringLiteral("Paraguay"), QStringLiteral("PY"),
         QStringLiteral("PRY"), QStringLiteral("Asunción")},
        {840, QStringLiteral("Estados Unidos"), QStringLiteral("United States"),
         QStringLiteral("US"), QStringLiteral("USA"), QStringLiteral("Miami")},
        {276, QStringLiteral("Alemania"), QStringLiteral("Germany"), QStringLiteral("DE"),
         QStringLiteral("DEU"), QStringLiteral("Hamburg")},
        {724, QStringLiteral("España"), QStringLiteral("Spain"), QStringLiteral("ES"),
         QStringLiteral("ESP"), QStringLiteral("Valencia")},
        {380, QStringLiteral("Italia"), QStringLiteral("Italy"), QStringLiteral("IT"),
         QStringLiteral("ITA"), QStringLiteral("Milano")},
        {484, QStringLiteral("México"), QStringLiteral("Mexico"), QStringLiteral("MX"),
         QStringLiteral("MEX"), QStringLiteral("Monterrey")},
        {392, QStringLiteral("Japón"), QStringLiteral("Japan"), QStringLiteral("JP"),
         QStringLiteral("JPN"), QStringLiteral("Yokohama")},
        {356, QStringLiteral("India"), QStringLiteral("India"), QStringLiteral("IN"),
         QStringLiteral("IND"), QStringLiteral("Mumbai")},
        {250, QStringLiteral("Francia"), QStringLiteral("France"), QStringLiteral("FR"),
         QStringLiteral("FRA"), QStringLiteral("Le Havre")},
        {604, QStringLiteral("Perú"), QStringLiteral("Peru"), QStringLiteral("PE"),
         QStringLiteral("PER"), QStringLiteral("Lima")},
        {124, QStringLiteral("Canadá"), QStringLiteral("Canada"), QStringLiteral("CA"),
         QStringLiteral("CAN"), QStringLiteral("Toronto")},
    }};
    return all;
}

// The order fixes which font a variant gets. Qt substitutes another family when one is not
// installed, so the look of the pages depends on the machine.
const QStringList& fonts()
{
    static const QStringList all{QStringLiteral("DejaVu Sans"),    QStringLiteral("DejaVu Serif"),
                                 QStringLiteral("Nimbus Sans"),    QStringLiteral("Nimbus Roman"),
                                 QStringLiteral("Nimbus Mono PS"), QStringLiteral("URW Bookman")};
    return all;
}

const QStringList& companies()
{
    static const QStringList all{
        QStringLiteral("Exportadora Andina S.A."),    QStringLiteral("Global Trade Partners Ltd."),
        QStringLiteral("Comercial del Sur S.R.L."),   QStringLiteral("Pacific Industrial Co."),
        QStringLiteral("Agroinsumos Litoral S.A."),   QStringLiteral("Nordic Machinery GmbH"),
        QStringLiteral("Textiles Rioplatenses S.A."), QStringLiteral("Sunrise Electronics Inc.")};
    return all;
}

// Rows are drawn from both languages whatever the page's own. A name passes through chained arg()
// calls, where a '%' followed by a digit would be taken for a placeholder.
const QStringList& products()
{
    static const QStringList all{
        QStringLiteral("Rodamientos de acero 6204"),     QStringLiteral("Steel ball bearings 6204"),
        QStringLiteral("Hilado de algodón peinado"),     QStringLiteral("Combed cotton yarn"),
        QStringLiteral("Válvulas esféricas 2 pulg."),    QStringLiteral("Ball valves 2 inch"),
        QStringLiteral("Semillas de soja para siembra"), QStringLiteral("Soybean seeds"),
        QStringLiteral("Motores eléctricos trifásicos"), QStringLiteral("Three-phase motors"),
        QStringLiteral("Cajas de cartón corrugado"),     QStringLiteral("Corrugated boxes"),
        QStringLiteral("Resina de polietileno"),         QStringLiteral("Polyethylene resin"),
        QStringLiteral("Repuestos para tractores"),      QStringLiteral("Tractor spare parts")};
    return all;
}

// Form 0 looks like "0042-00318275" and form 4 is six bare digits. Digits are drawn one by one as
// text, so leading zeros survive. The remainder wraps larger forms: 7 gives the same shape as 2.
QString numberFor(QRandomGenerator& random, int form)
{
    const auto digits = [&random](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QChar(u'0' + random.bounded(10));
        }
        return text;
    };
    switch (form % 5) {
    case 0: return digits(4) + QLatin1Char('-') + digits(8);
    case 1: return QStringLiteral("INV-%1-%2").arg(2020 + random.bounded(6)).arg(digits(4));
    case 2: return QStringLiteral("BL") + digits(9);
    case 3: return QStringLiteral("AR%1/%2").arg(digits(2), digits(6));
    default: return digits(6);
    }
}

// Forms 0 to 2 are numeric and ignore the language; form 3 spells out the month. For 5 March 2021
// they give "05/03/2021", "05-03-2021", "2021-03-05" and then "5 de marzo de 2021" or "March 5,
// 2021".
QString dateText(const QDate& date, int form, bool spanish)
{
    switch (form % 4) {
    case 0: return date.toString(QStringLiteral("dd/MM/yyyy"));
    case 1: return date.toString(QStringLiteral("dd-MM-yyyy"));
    case 2: return date.toString(QStringLiteral("yyyy-MM-dd"));
    default:
        if (spanish) {
            return QStringLiteral("%1 de %2 de %3")
                .arg(date.day())
                .arg(QLocale(QLocale::Spanish).monthName(date.month()))
                .arg(date.year());
        }
        return QLocale(QLocale::English).toString(date, QStringLiteral("MMMM d, yyyy"));
    }
}

// Writes the document's lines on its pages; the first page carries the data.
struct PageText {
    // A line without text still takes up its height when painted, so an empty Line serves as a
    // blank row.
    struct Line {
        QString text;
        bool title = false;
        bool right = false; // set against the right margin
    };
    std::vector<std::vector<Line>> pages;
};

// Settles the expected answers first and then words them on the page, so `document` and the
// returned text agree. An out-of-range `typeIndex` throws from at(); a negative one becomes a huge
// unsigned index.
PageText composeDocument(const CorpusChoice& choice, CorpusDocument& document,
                         QRandomGenerator& random)
{
    const TypeTitles& type = types().at(static_cast<std::size_t>(choice.typeIndex));
    // Parity gives the language and the next factor of three the layout, so six consecutive
    // variants cover all six pairs. Variant 9 is odd, hence English, and 9 / 2 = 4, 4 % 3 = 1
    // gives layout 1.
    const bool spanish = (choice.variant % 2) == 0;
    const int layout = (choice.variant / 2) % 3;
    // These wordings come from the seeded generator and not from the variant, so two seeds with
    // the same variant can differ in them.
    const int numberForm = static_cast<int>(random.bounded(5));
    const int dateForm = static_cast<int>(random.bounded(4));
    const int countryForm = static_cast<int>(random.bounded(6));
    const Country& origin =
        countries().at(random.bounded(static_cast<quint32>(countries().size())));
    // With form 5 the page has no origin line and the letterhead alone names the country, so
    // issuer and origin must be the same row. The other forms draw an issuer separately, and their
    // letterhead leaves the country out.
    const Country& issuer =
        countryForm == 5 ? origin
                         : countries().at(random.bounded(static_cast<quint32>(countries().size())));
    const Country& consignee =
        countries().at(random.bounded(static_cast<quint32>(countries().size())));
    const QString company = companies().at(random.bounded(companies().size()));

    document.tipo = type.tipo;
    document.numero = numberFor(random, static_cast<int>(random.bounded(5)));
    // Adds 0 to 2499 days, which gives dates from 2019-01-01 to 2025-11-04.
    document.fecha = QDate(2019, 1, 1).addDays(random.bounded(2500));
    document.pais = origin.codigo;

    using Line = PageText::Line;
    std::vector<Line> first;
    const QString title = spanish ? type.spanish : type.english;
    const QString issuerCountry = spanish ? issuer.spanish : issuer.english;
    const QString letterhead =
        QStringLiteral("%1, %2").arg(issuer.city, countryForm == 5 ? issuerCountry : QString());
    const QString phone = QStringLiteral("Tel. +%1 %2-%3")
                              .arg(random.bounded(10, 99))
                              .arg(random.bounded(1000, 9999))
                              .arg(random.bounded(1000, 9999));
    const QString taxId = spanish
                              ? QStringLiteral("CUIT 30-%1-%2")
                                    .arg(random.bounded(10000000, 99999999))
                                    .arg(random.bounded(10))
                              : QStringLiteral("VAT No. %1").arg(random.bounded(100000, 999999));

    QString numberLine;
    switch (numberForm) {
    case 0: numberLine = QStringLiteral("N° ") + document.numero; break;
    case 1: numberLine = QStringLiteral("Nro. ") + document.numero; break;
    case 2: numberLine = QStringLiteral("No. ") + document.numero; break;
    case 3:
        numberLine =
            (spanish ? QStringLiteral("Número: ") : QStringLiteral("Number: ")) + document.numero;
        break;
    default:
        numberLine = (spanish ? type.numberWordEs + QStringLiteral(" N°: ")
                              : type.numberWordEn + QStringLiteral(" No.: ")) +
                     document.numero;
        break;
    }
    const QString date = dateText(document.fecha, dateForm, spanish);
    const int dateLabel = static_cast<int>(random.bounded(3));
    QString dateLine;
    if (dateLabel == 0) {
        dateLine = (spanish ? QStringLiteral("Fecha: ") : QStringLiteral("Date: ")) + date;
    } else if (dateLabel == 1) {
        dateLine =
            (spanish ? QStringLiteral("Fecha de emisión: ") : QStringLiteral("Issue date: ")) +
            date;
    } else {
        // No label at all: the issuer's city precedes the date, as in "Hamburg, 2021-03-05".
        dateLine = issuer.city + QStringLiteral(", ") + date;
    }
    // Two decoys bracket the real date: a due date 10 to 89 days after it and a shipment date 1 to
    // 19 days before it. Neither the earliest nor the latest date on the page is therefore the
    // document's.
    const QDate later = document.fecha.addDays(random.bounded(10, 90));
    const QString otherDate =
        (spanish ? QStringLiteral("Fecha de vencimiento: ") : QStringLiteral("Due date: ")) +
        dateText(later, static_cast<int>(random.bounded(4)), spanish);
    const QString shipment =
        (spanish ? QStringLiteral("Fecha de embarque: ") : QStringLiteral("Shipment date: ")) +
        dateText(document.fecha.addDays(-random.bounded(1, 20)), 0, spanish);

    QString countryLine;
    // The language here is tied to the form and not to the page, so a Spanish page can say "Made
    // in Italy".
    switch (countryForm) {
    case 0: countryLine = QStringLiteral("País de origen: ") + origin.spanish; break;
    case 1: countryLine = QStringLiteral("Country of origin: ") + origin.english.toUpper(); break;
    case 2: countryLine = QStringLiteral("Origen: ") + origin.alfa2; break;
    case 3: countryLine = QStringLiteral("Made in ") + origin.english; break;
    case 4: countryLine = QStringLiteral("Origin: ") + origin.alfa3; break;
    default: break; // the issuer's address alone names it
    }
    // The consignee's country is a decoy, printed in Spanish on English pages too. Form 5 leaves
    // it out, since with no origin line it could pass for the origin.
    const QString consigneeLine =
        (spanish ? QStringLiteral("Consignatario: Importadora del Plata S.A., ")
                 : QStringLiteral("Consignee: Importadora del Plata S.A., ")) +
        consignee.city + (countryForm == 5 ? QString() : QStringLiteral(", ") + consignee.spanish);
    const QString order = (spanish ? QStringLiteral("Pedido N° ") : QStringLiteral("Order No. ")) +
                          QString::number(random.bounded(10000, 99999));
    // A document that is not an invoice refers to one.
    const QString reference = type.tipo != 1 ? (spanish ? QStringLiteral("Factura N° ")
                                                        : QStringLiteral("Invoice No. ")) +
                                                   numberFor(random, 0)
                                             : QString();

    const Line head{company};
    const Line address{letterhead + QStringLiteral("  ") + phone};
    const Line tax{taxId};
    // Layout 0 stacks everything on the left. Layout 1 opens with the title and sets number and
    // date on the right. Layout 2 mixes sides and puts the shipment date ahead of the document's
    // own, so the first date on the page is a decoy.
    if (layout == 0) {
        first = {head, address, tax, {}, {title, true}, {numberLine}, {dateLine}, {}};
    } else if (layout == 1) {
        first = {{title, true},
                 {numberLine, false, true},
                 {dateLine, false, true},
                 head,
                 address,
                 tax,
                 {}};
    } else {
        first = {head,       {title, true, true},     address, {numberLine, false, true}, tax,
                 {shipment}, {dateLine, false, true}, {}};
    }
    first.push_back({consigneeLine});
    if (!countryLine.isEmpty()) {
        first.push_back({countryLine});
    }
    first.push_back({order});
    if (!reference.isEmpty()) {
        first.push_back({reference});
    }
    first.push_back({});
    first.push_back({spanish ? QStringLiteral("Ítem  Descripción                        Cantidad   "
                                              "Precio unit.   Total")
                             : QStringLiteral("Item  Description                        Quantity   "
                                              "Unit price     Total")});
    // Prices are drawn in cents, 1.00 to 999.98, and the field width of -36 pads the description
    // on its right. Spaces alone separate the columns, so a proportional font aligns them only
    // roughly.
    const auto tableRows = [&random](std::vector<Line>& lines, int count, int from) {
        for (int i = 0; i < count; ++i) {
            const int quantity = static_cast<int>(random.bounded(1, 900));
            const double price = random.bounded(100, 99999) / 100.0;
            lines.push_back({QStringLiteral("%1   %2   %3   %4   %5")
                                 .arg(from + i)
                                 .arg(products().at(random.bounded(products().size())), -36)
                                 .arg(quantity)
                                 .arg(price, 0, 'f', 2)
                                 .arg(price * quantity, 0, 'f', 2)});
        }
    };
    tableRows(first, 8 + static_cast<int>(random.bounded(8)), 1);
    first.push_back({});
    if (layout != 2) {
        first.push_back({shipment});
    }
    first.push_back({otherDate});
    first.push_back({spanish
                         ? QStringLiteral("Declaramos que los datos consignados son exactos.")
                         : QStringLiteral("We declare that the above particulars are correct.")});
    PageText text;
    text.pages.push_back(std::move(first));
    // Starts at 2 because `first` is page 1; with `pages` at 1 or less nothing is added. Row
    // numbers start at page * 100, so page 3 lists items 300 to 339.
    for (int page = 2; page <= choice.pages; ++page) {
        std::vector<Line> more{
            {company},
            {(spanish ? QStringLiteral("Página %1 de %2") : QStringLiteral("Page %1 of %2"))
                 .arg(page)
                 .arg(choice.pages)},
            {}};
        tableRows(more, 40, page * 100);
        text.pages.push_back(std::move(more));
    }
    return text;
}

QByteArray renderPdf(const PageText& text, const QString& fontFamily)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    // Without margins the painter's origin is the sheet's corner, in units of 1/300 inch. A4 is
    // about 2480 units wide, so text between 200 and 2280 leaves borders of about 200 on both
    // sides.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    QFont body(fontFamily);
    body.setPointSizeF(10.5);
    QFont title(fontFamily);
    title.setPointSizeF(18);
    title.setBold(true);
    constexpr int kLeft = 200;
    constexpr int kRight = 2280;
    for (std::size_t p = 0; p < text.pages.size(); ++p) {
        // The writer is already on its first page once the painter has begun; a call for p == 0
        // would leave a blank sheet in front.
        if (p > 0) {
            pdf.newPage();
        }
        int y = 220;
        for (const PageText::Line& line : text.pages[p]) {
            // The font is set before the metrics are read, as they describe the painter's current
            // font. A body height of 50 moves y by 50 + 12 and the box starts at y - 50, leaving a
            // gap of 12 above the text. Nothing checks y against the bottom edge, so a page's
            // lines have to fit.
            painter.setFont(line.title ? title : body);
            const int height = painter.fontMetrics().height();
            y += height + (line.title ? height / 2 : height / 4);
            const QRect box(kLeft, y - height, kRight - kLeft, height * 2);
            painter.drawText(box, (line.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                             line.text);
        }
    }
    // Ending the painter makes the writer finish the file in `bytes`; returning earlier would hand
    // over an incomplete PDF.
    painter.end();
    return bytes;
}

// A sheet fed askew or through dirty glass: the 1-bit page turned and specked, back to 1 bit.
void degrade(TPaginaImagen& page, const CorpusChoice& choice, QRandomGenerator& random)
{
    // Eight-bit grey can hold the in-between tones that smooth rotation makes at glyph edges; a
    // 1-bit image cannot.
    const QImage source = page.image().convertToFormat(QImage::Format_Grayscale8);
    QImage scanned(source.size(), QImage::Format_Grayscale8);
    // White, so the corners uncovered by the rotation look like paper; a new QImage's pixels are
    // uninitialised.
    scanned.fill(255);
    {
        QPainter painter(&scanned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (choice.rotated) {
            // The two shifts make the page turn about its centre and not its top left corner. On
            // an image 2000 pixels wide, one degree moves the side edges by about 17 pixels.
            painter.translate(source.width() / 2.0, source.height() / 2.0);
            painter.rotate(random.bounded(2) == 0 ? 1.0 : -1.0);
            painter.translate(-source.width() / 2.0, -source.height() / 2.0);
        }
        painter.drawImage(0, 0, source);
        // Undoes the turn, so speck positions are plain image coordinates even on a rotated page.
        painter.resetTransform();
        if (choice.noisy) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (int i = 0; i < 600; ++i) {
                const double radius = 0.5 + random.bounded(1.0);
                painter.drawEllipse(
                    QPointF(random.bounded(source.width()), random.bounded(source.height())),
                    radius, radius);
            }
        }
    }
    // ThresholdDither sends each grey to black or white by its level, where a diffusing dither
    // would scatter dots around the glyphs. The painter's block has ended, so nothing is still
    // drawing on `scanned`.
    page.setImage(
        normalizeRaster(scanned.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)));
}

} // namespace

CorpusDocument corpusDocument(const CorpusChoice& choice)
{
    QRandomGenerator random(choice.seed);
    CorpusDocument document;
    const PageText text = composeDocument(choice, document, random);
    // The font advances once per six variants, after each language and layout pair has had its
    // turn, and is shifted by the type. Type index 2 with variant 9 gives (1 + 2) % 6 = 3, "Nimbus
    // Roman", and an undamaged document is named "3-en-v9-nimbusroman".
    const QString font = fonts().at((choice.variant / 6 + choice.typeIndex) % fonts().size());
    document.name =
        QStringLiteral("%1-%2-v%3-%4%5%6")
            .arg(choice.typeIndex + 1)
            .arg((choice.variant % 2) == 0 ? QStringLiteral("es") : QStringLiteral("en"))
            .arg(choice.variant)
            .arg(QString(font).remove(QLatin1Char(' ')).toLower())
            .arg(choice.rotated ? QStringLiteral("-girada") : QString())
            .arg(choice.noisy ? QStringLiteral("-ruido") : QString());
    document.pdf = renderPdf(text, font);
    cargar_de_contenido(document.pages, document.pdf, document.name + QStringLiteral(".pdf"), true,
                        ImportRules{2, 1}, nullptr);
    // The corpus stands for scanned sheets, which bring no words of their own: it is recognised.
    for (TPaginaImagen& page : document.pages) {
        page.dropWords();
    }
    // Damage is applied to `pages` alone; the `pdf` bytes keep the undamaged document.
    if (choice.rotated || choice.noisy) {
        for (TPaginaImagen& page : document.pages) {
            degrade(page, choice, random);
        }
    }
    return document;
}

// A `perType` of zero or less yields an empty list. Seeds are drawn in one run across the types,
// so changing `perType` gives the later types other seeds.
std::vector<CorpusChoice> corpusChoices(int perType, quint32 seed)
{
    std::vector<CorpusChoice> choices;
    QRandomGenerator random(seed);
    int n = 0;
    for (int typeIndex = 0; typeIndex < 15; ++typeIndex) {
        // `n` keeps counting across types while `variant` restarts. n % 3 leaves a document
        // undamaged, rotates it or specks it in turn, never both at once.
        for (int variant = 0; variant < perType; ++variant, ++n) {
            choices.push_back({.typeIndex = typeIndex,
                               .variant = variant + typeIndex,
                               .seed = random.generate(),
                               .pages = 1,
                               .rotated = n % 3 == 1,
                               .noisy = n % 3 == 2});
        }
    }
    return choices;
}

} // namespace tramidoc::test
