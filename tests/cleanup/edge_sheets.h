#pragma once

#include "support/scanned_sheets.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace tramidoc::test {

// A4 sheets at 200 dpi whose print runs off the paper's edge, each with where that print lies.

struct EdgeSheet {
    QImage sheet; // 8-bit gray
    QRect printed;
};

// A letterhead: a dark band across the top, off three edges, the firm's name and address in white.
inline EdgeSheet letterheadBand()
{
    const QRect band(0, 0, kA4Width, mm(35));
    QImage sheet = sheetWith([&](QPainter& p) {
        p.fillRect(band, QColor(25, 35, 60));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(mm(8));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kA4Width, mm(25)), Qt::AlignCenter,
                   QStringLiteral("TRANSPORTES ANDINOS S.A."));
        font.setPixelSize(mm(3));
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(0, mm(22), kA4Width, mm(10)), Qt::AlignCenter,
                   QStringLiteral("Av. Libertador 1234 - Montevideo - Tel. 2900 1234"));
        drawOneLine(p);
    });
    return {sheet, band};
}

// A table whose rules run from the left edge to the right one, a figure in every cell.
inline EdgeSheet tableToTheEdges()
{
    const QRect table(0, mm(80), kA4Width, mm(120));
    QImage sheet = sheetWith([&](QPainter& p) {
        p.setPen(QPen(Qt::black, 2));
        for (int row = 0; row <= 8; ++row) {
            const int y = table.top() + row * mm(15);
            p.drawLine(0, y, kA4Width, y);
        }
        for (const int x : {mm(60), mm(110), mm(160)}) {
            p.drawLine(x, table.top(), x, table.top() + 8 * mm(15));
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(mm(4));
        p.setFont(font);
        for (int row = 0; row < 8; ++row) {
            for (const int x : {mm(10), mm(70), mm(120), mm(170)}) {
                p.drawText(QPoint(x, table.top() + row * mm(15) + mm(10)),
                           QStringLiteral("%1,00").arg(row * 37 + x % 13));
            }
        }
    });
    return {sheet, table.adjusted(0, -2, 0, 2)};
}

// A firm's logo at the top left corner, cut by both edges: a dark block with its initials in
// white and a ring.
inline EdgeSheet logoCutByTheEdge()
{
    const QRect logo(0, 0, mm(85), mm(45));
    QImage sheet = sheetWith([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 20, 30));
        p.drawRoundedRect(logo.adjusted(-mm(10), -mm(10), 0, 0), mm(8), mm(8));
        p.setPen(QPen(Qt::white, mm(1.5)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(mm(20), mm(20)), mm(12), mm(12));
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(mm(14));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(mm(35), mm(5), mm(48), mm(30)), Qt::AlignCenter, QStringLiteral("TA"));
        drawOneLine(p);
    });
    return {sheet, logo};
}

// A photograph printed off the bottom and side edges: a sky with its sun over dark hills.
inline EdgeSheet photoToTheEdge()
{
    const QRect photo(0, kA4Height - mm(110), kA4Width, mm(110));
    QImage sheet = sheetWith([&](QPainter& p) {
        QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
        sky.setColorAt(0, QColor(90, 90, 90));
        sky.setColorAt(1, QColor(200, 200, 200));
        p.fillRect(photo, sky);
        QRadialGradient sun(QPointF(mm(150), photo.top() + mm(30)), mm(15));
        sun.setColorAt(0, QColor(250, 250, 250));
        sun.setColorAt(1, QColor(170, 170, 170));
        p.setPen(Qt::NoPen);
        p.setBrush(sun);
        p.drawEllipse(QPointF(mm(150), photo.top() + mm(30)), mm(15), mm(15));
        p.setBrush(QColor(40, 40, 40));
        QPolygonF hills;
        hills << QPointF(0, photo.bottom() + 1) << QPointF(0, photo.top() + mm(70))
              << QPointF(mm(50), photo.top() + mm(50)) << QPointF(mm(100), photo.top() + mm(75))
              << QPointF(mm(170), photo.top() + mm(55)) << QPointF(kA4Width, photo.top() + mm(65))
              << QPointF(kA4Width, photo.bottom() + 1);
        p.drawPolygon(hills);
        drawOneLine(p);
    });
    return {sheet, photo};
}

// The sheet as a lineart scanner gives it edge to edge: one threshold, Format_Mono, 1 ink.
inline QImage lineart(const QImage& gray)
{
    QImage mono(gray.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* in = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            mono.setPixel(x, y, in[x] < 128 ? 1 : 0);
        }
    }
    return mono;
}

// The sheet printed as a halftone, as a photograph comes out of a laser printer and a lineart
// scanner: dithered, Format_Mono, 1 ink.
inline QImage dithered(const QImage& gray)
{
    QImage mono = gray.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither);
    QImage out(gray.size(), QImage::Format_Mono);
    out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            out.setPixel(x, y, qGray(mono.pixel(x, y)) < 128 ? 1 : 0);
        }
    }
    return out;
}

} // namespace tramidoc::test
