#pragma once

#include "support/pdf_pages.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace tramidoc::test {

// The lines of a three-page digital document: accents, signs, numbers, a second block per page.
inline QList<QList<PdfTextLine>> digitalInvoiceLines()
{
    return {{{QStringLiteral("FACTURA COMERCIAL Nº 0003-00047781")},
             {QStringLiteral("Fecha de emisión: 7. Mai 2014")},
             {},
             {QStringLiteral("Importe total 1.234,56 € (IVA incluido)")},
             {QStringLiteral("Señores: Distribuidora Peñalolén S.A.")}},
            {{QStringLiteral("Condiciones de pago: 30 días")},
             {},
             {QStringLiteral("Bultos 12 Peso neto 340,5 kg")}},
            {{QStringLiteral("Página final; gracias por su compra.")}}};
}

// Each page's lines as the stored text gives them, blocks' gaps left out.
inline QStringList linesOf(const QList<PdfTextLine>& page)
{
    QStringList lines;
    for (const PdfTextLine& line : page) {
        if (!line.text.isEmpty()) {
            lines << line.text;
        }
    }
    return lines;
}

// A one-page PDF whose text draws as letters but whose layer maps every glyph code to a
// private-use code, as a subset font with a broken Unicode map gives: written by hand.
inline QByteArray undecodablePdf()
{
    const QByteArray content = "BT /F1 28 Tf 72 700 Td (FACTURA COMERCIAL 40417) Tj ET";
    const QByteArray cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Broken def "
        "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <20> <7E> <E020> "
        "endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
        "/ToUnicode 6 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Root 1 0 R /Size " + QByteArray::number(objects.size() + 1) +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A scanned page in a PDF: the text is a picture, and the page has no text layer.
inline QByteArray scannedPdf()
{
    QImage scan(1654, 2339, QImage::Format_Grayscale8);
    scan.fill(255);
    {
        QPainter painter(&scan);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QPoint(160, 300), QStringLiteral("FACTURA ESCANEADA 5521"));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    painter.drawImage(QPoint(0, 0), scan);
    painter.end();
    return bytes;
}

} // namespace tramidoc::test
