#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tramidoc::test {

// Sheets of a feeder batch as a scanner at 200 dpi gives them, in 8-bit gray.

inline constexpr int kA4Width = 1654;
inline constexpr int kA4Height = 2339;
// The scanner's black lid shows this far round every sheet: 1.5 cm, so that a sheet fed 7
// degrees crooked keeps its corners on the scan.
inline constexpr int kLidBorder = 120;

// A white A4 sheet, and one with `draw` done on it.
inline QImage whiteSheet()
{
    QImage sheet(kA4Width, kA4Height, QImage::Format_Grayscale8);
    sheet.fill(248);
    return sheet;
}

template <typename Draw> QImage sheetWith(Draw draw)
{
    QImage sheet = whiteSheet();
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return sheet;
}

// What the scanner makes of `sheet` fed `degrees` crooked (clockwise positive): the sheet
// turned about its centre on the black lid, the lid showing `kLidBorder` pixels round it, the
// optics' blur, sensor noise of `noise` gray levels and `specks` specks of dust, from `seed`.
inline QImage scannedSheet(const QImage& sheet, double degrees, int seed, double noise = 8,
                           int specks = 400)
{
    QImage scan(sheet.width() + 2 * kLidBorder, sheet.height() + 2 * kLidBorder,
                QImage::Format_Grayscale8);
    scan.fill(20);
    {
        QPainter painter(&scan);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(scan.width() / 2.0, scan.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-sheet.width() / 2.0, -sheet.height() / 2.0);
        painter.drawImage(0, 0, sheet);
    }
    QRandomGenerator rng(static_cast<quint32>(seed));
    QImage out = scan.copy();
    for (int y = 1; y < scan.height() - 1; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 1; x < scan.width() - 1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const uchar* in = scan.constScanLine(y + dy);
                sum += in[x - 1] + 2 * in[x] + in[x + 1];
            }
            const double n =
                (rng.generateDouble() + rng.generateDouble() + rng.generateDouble() - 1.5) * noise;
            row[x] = static_cast<uchar>(std::clamp(sum / 12.0 + n, 0.0, 255.0));
        }
    }
    for (int i = 0; i < specks; ++i) {
        const int x = static_cast<int>(rng.bounded(out.width() - 2));
        const int y = static_cast<int>(rng.bounded(out.height() - 2));
        const int size = 1 + static_cast<int>(rng.bounded(2));
        for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx) {
                out.scanLine(y + dy)[x + dx] = 50;
            }
        }
    }
    return out;
}

// Millimetres at 200 dpi.
inline int mm(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * 200 / 25.4));
}

// Two punched holes near the left edge, 80 mm apart, black where the lid shows through.
inline void drawPunchedHoles(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    const double centreY = kA4Height / 2.0;
    for (const double offset : {-mm(40), mm(40)}) {
        p.drawEllipse(QPointF(mm(12), centreY + offset), mm(3), mm(3));
    }
}

// The back of a printed sheet seen through the paper: its ink mirrored and faint.
inline QImage showThrough(const QImage& printedBack)
{
    QImage sheet = whiteSheet();
    const QImage mirrored = printedBack.mirrored(true, false);
    for (int y = 0; y < sheet.height(); ++y) {
        const uchar* back = mirrored.constScanLine(y);
        uchar* row = sheet.scanLine(y);
        for (int x = 0; x < sheet.width(); ++x) {
            row[x] = static_cast<uchar>(row[x] - (255 - back[x]) * 0.1);
        }
    }
    return sheet;
}

// A signature in dark ink: a looping stroke 5 cm long.
inline void drawSignature(QPainter& p)
{
    QPainterPath path(QPointF(mm(120), mm(240)));
    path.cubicTo(mm(125), mm(225), mm(132), mm(250), mm(138), mm(236));
    path.cubicTo(mm(142), mm(226), mm(146), mm(246), mm(152), mm(234));
    path.cubicTo(mm(158), mm(222), mm(162), mm(250), mm(170), mm(238));
    p.setPen(QPen(QColor(40, 40, 70), 4));
    p.drawPath(path);
}

// A round customs stamp in violet ink, 3.5 cm across, a word in it; `faded`, one whose ink is
// only 40 % darker than the paper.
inline void drawStamp(QPainter& p, bool faded = false)
{
    p.setPen(QPen(faded ? QColor(150, 145, 160) : QColor(90, 70, 130), 5));
    p.drawEllipse(QPointF(mm(150), mm(200)), mm(17), mm(17));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(mm(5));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(mm(133), mm(195), mm(34), mm(10)), Qt::AlignCenter, QStringLiteral("ADUANA"));
}

// A number written by hand, 1 cm high: "47" in two pen strokes each.
inline void drawHandwrittenNumber(QPainter& p)
{
    p.setPen(QPen(QColor(30, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
    const QPointF at(mm(30), mm(30));
    p.drawLine(at + QPointF(mm(5), 0), at + QPointF(0, mm(7)));
    p.drawLine(at + QPointF(0, mm(7)), at + QPointF(mm(6), mm(7)));
    p.drawLine(at + QPointF(mm(4.5), mm(3)), at + QPointF(mm(4.5), mm(10)));
    p.drawLine(at + QPointF(mm(9), 0), at + QPointF(mm(14), 0));
    p.drawLine(at + QPointF(mm(14), 0), at + QPointF(mm(10), mm(10)));
}

// One line of 10-point text.
inline void drawOneLine(QPainter& p)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(mm(20), mm(60)),
               QStringLiteral("Se adjunta copia del certificado de origen"));
}

} // namespace tramidoc::test
