/*
 * Converts file names between raw bytes and QString, and makes them fit to record or show.
 * Decoding walks the bytes, keeps each valid UTF-8 sequence as a character and turns each other
 * byte into one lone surrogate; encoding reverses that. Both readable forms rest on the same test
 * for such surrogates, and what they replace can't be turned back into the original bytes.
 */
#include "common/file_names.h"

#include <QList>

namespace tramidoc {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when not valid.
int validSequence(const QByteArray& bytes, qsizetype at, char32_t& point)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only begin overlong forms. For C3 B1 the lead
    // leaves 3, and the loop below makes (3 << 6) | 0x31 = 0xF1, "ñ".
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid; this test also keeps the loop within
    // the array.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        point = (point << 6U) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and points beyond Unicode are not UTF-8.
    if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return 0;
    }
    return length;
}

// Only U+DC80 to U+DCFF can stand for a byte, as bytes under 0x80 are plain ASCII. The unit before
// decides the rest: U+1F480 is stored as D83D DC80, and its second half must not be taken for byte
// 0x80.
bool escapedByte(const QString& name, qsizetype at)
{
    const char16_t unit = name.at(at).unicode();
    if (unit < kEscapeBase + 0x80 || unit > kEscapeBase + 0xFF) {
        return false;
    }
    // The low half of a surrogate pair is a character of its own, not a byte.
    return at == 0 || !name.at(at - 1).isHighSurrogate();
}

bool isControl(char32_t point)
{
    // The direction embeddings, overrides and isolates belong to the format category, not to the
    // control one, so they are listed by range.
    const QChar::Category category = QChar::category(point);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

} // namespace

QString fileNameFromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes.at(at));
        if (lead < 0x80) {
            name.append(QLatin1Char(static_cast<char>(lead)));
            ++at;
            continue;
        }
        char32_t point = 0;
        const int length = validSequence(bytes, at, point);
        // Only one byte is consumed on failure, so decoding resumes at the very next: E2 82 41
        // becomes U+DCE2, U+DC82 and "A".
        if (length == 0) {
            name.append(QChar(static_cast<char16_t>(kEscapeBase + lead)));
            ++at;
            continue;
        }
        name.append(QString::fromUcs4(&point, 1));
        at += length;
    }
    return name;
}

QByteArray fileNameBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    // Start of the ordinary text not yet written. It is converted a run at a time, so that
    // surrogate pairs reach toUtf8 whole.
    qsizetype plainFrom = 0;
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (escapedByte(name, at)) {
            bytes += QStringView(name).mid(plainFrom, at - plainFrom).toUtf8();
            bytes += static_cast<char>(name.at(at).unicode() - kEscapeBase);
            plainFrom = at + 1;
        }
    }
    bytes += QStringView(name).mid(plainFrom).toUtf8();
    return bytes;
}

QString readableFileName(const QString& name)
{
    QString readable = name;
    for (qsizetype at = 0; at < readable.size(); ++at) {
        // One unit replaces one unit, so positions in both strings stay the same.
        if (escapedByte(name, at)) {
            readable[at] = QChar(kReplacement);
        }
    }
    return readable;
}

QString shownFileName(const QString& name)
{
    const QString readable = readableFileName(name);
    QString shown;
    shown.reserve(readable.size());
    // Goes by code points, not UTF-16 units, so a character beyond U+FFFF is judged and copied
    // whole.
    for (const char32_t point : readable.toUcs4()) {
        if (!isControl(point)) {
            shown.append(QString::fromUcs4(&point, 1));
        } else if (point == U'\n') {
            shown.append(QLatin1String("\\n"));
        } else if (point == U'\r') {
            shown.append(QLatin1String("\\r"));
        } else if (point == U'\t') {
            shown.append(QLatin1String("\\t"));
        } else if (point <= 0xFF) {
            shown.append(
                QStringLiteral("\\x%1").arg(static_cast<uint>(point), 2, 16, QLatin1Char('0')));
        } else {
            shown.append(
                QStringLiteral("\\u%1").arg(static_cast<uint>(point), 4, 16, QLatin1Char('0')));
        }
    }
    return shown;
}

} // namespace tramidoc
