#include "common/text_routines.h"

#include "common/error.h"
#include "common/formats.h"
#include "common/settings_store.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tramidoc {

namespace {

// The date of a text that starts with eight ASCII digits, yyyyMMdd, as parsing its short-date
// form would give it; nothing for any other text. Parsing through a format costs microseconds,
// and a folder's list converts one date per row.
template <typename Char> std::optional<QDate> dateOfDigits(const Char* text, qsizetype size)
{
    if (size < 8) {
        return std::nullopt;
    }
    std::array<int, 8> digits{};
    for (qsizetype i = 0; i < 8; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        digits.at(static_cast<size_t>(i)) = c - u'0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    return QDate(year, digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
}

QString reference(QChar ch)
{
    return QStringLiteral("&#") + QString::number(ch.unicode()) + QLatin1Char(';');
}

// Blanks and every control character below them go, at both ends.
QString trimControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20) {
        ++start;
    }
    // Text made only of blanks has already brought `start` up to `end`, so this loop does not run
    // and the result is empty.
    while (end > start && text.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

QStringList splitOutsideQuotes(const QString& text, QChar separator)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (const QChar ch : text) {
        // With a comma as separator, a,"b,c",d gives a / b,c / d. A doubled quote toggles twice
        // and leaves nothing, and an unclosed one makes the rest of the text a single field.
        if (ch == u'"') {
            quoted = !quoted;
        } else if (ch == separator && !quoted) {
            fields.append(current);
            current.clear();
        } else {
            current.append(ch);
        }
    }
    // The last field has no separator after it, so it is added here even when empty: "a," gives
    // two fields and an empty text gives one.
    fields.append(current);
    return fields;
}

QString doy_campo(const QString& texto, int n, QChar separador, bool recortar)
{
    if (texto.isEmpty() || n < 1) {
        return {};
    }
    const QStringList fields = splitOutsideQuotes(texto, separador);
    // A field past the end gives the same empty string as a field that is there but empty; callers
    // cannot tell the two apart.
    if (fields.size() < n) {
        return {};
    }
    const QString& field = fields.at(n - 1);
    return recortar ? field.trimmed() : field;
}

QString texto_a_html(const QString& texto)
{
    // Every replacement yields ASCII, so one pass gives what the ordered replacements give.
    QString out;
    out.reserve(texto.size());
    for (const QChar ch : texto) {
        const char16_t code = ch.unicode();
        // "ñ" (U+00F1) becomes "&#241;". "&" and "<" pass unchanged, so references and tags
        // already in the text keep their meaning.
        if (code == u'$') {
            out += QStringLiteral("&#036;");
        } else if (code >= 0xA0 && code <= 0xFF && code != 0xAD) {
            out += reference(ch);
        } else {
            out += ch;
        }
    }
    return out;
}

QString acentos_a_html(const QString& texto)
{
    static const QString accented = QStringLiteral("áéíóúÁÉÍÓÚÑñ");
    QString out;
    out.reserve(texto.size());
    for (const QChar ch : texto) {
        // Each character is looked at once, so the "&" that opens a reference written by the other
        // branch is not escaped again.
        if (ch == u'&') {
            out += QStringLiteral("&amp;");
        } else if (accented.contains(ch)) {
            out += reference(ch);
        } else {
            out += ch;
        }
    }
    return out;
}

QString texto_a_xml(const QString& texto)
{
    QString text = texto;
    // Line breaks must go before escapeXml, which refuses them as control characters. A tab inside
    // the text is not removed and still raises Error.
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // Trimming first gives what escaping first gives: entities hold no blank or control.
    return escapeXml(trimControls(text));
}

void checkXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        // Tab, carriage return and line feed fall under the first test, so they are refused here
        // although XML itself allows them.
        bool refused =
            code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF;
        if (QChar::isHighSurrogate(code)) {
            // A high surrogate is accepted only with its low half right behind it. The index then
            // steps over that half, which would otherwise be refused as a lone one on the next
            // turn.
            refused = i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
            i += refused ? 0 : 1;
        } else if (QChar::isLowSurrogate(code)) {
            refused = true;
        }
        if (refused) {
            // Names the code unit in at least four hexadecimal digits: a tab is told as U+0009.
            throw Error(QStringLiteral("contiene un carácter de control o no válido (U+") +
                        QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                        QLatin1Char(')'));
        }
    }
}

QString escapeXml(const QString& text)
{
    checkXmlText(text);
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        default: out += ch;
        }
    }
    return out;
}

QString texto_limpio(const QString& texto, int maximo)
{
    QString out = texto;
    // Comes before the other steps and yields ASCII only, so the entity passes the final filter
    // whole.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.remove(QLatin1Char('<'));
    out.remove(QLatin1Char('>'));

    // The two strings are paired by position: a letter added to one needs its plain form at the
    // same place in the other.
    static const QString from = QStringLiteral("ÁÉÍÓÚáéíóúÑñ");
    static const QString to = QStringLiteral("AEIOUaeiouNn");
    for (qsizetype i = 0; i < from.size(); ++i) {
        out.replace(from.at(i), to.at(i));
    }
    // UTF-8 read as single bytes, for the letters that come up in practice.
    out.replace(QStringLiteral(u"\u00C3\u00B1"), QStringLiteral("n"));
    out.replace(QStringLiteral(u"\u00C3\u00B3"), QStringLiteral("o"));
    out.replace(QStringLiteral(u"\u00C3\u00AD"), QStringLiteral("i"));
    out.replace(QStringLiteral(u"\u00C3\u2018"), QStringLiteral("N"));
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\r'));
    // Has to follow the two-character replacements above: run earlier, it would break their pairs,
    // and U+00C3 U+00B1 would end as "A" instead of "n".
    out.replace(QChar(0xC3), QLatin1Char('A'));
    out.remove(QLatin1Char('?'));
    out.remove(QChar(0x81));

    // Plain ASCII: what the code page turned into "?" (beyond U+00FF) goes as well.
    QString kept;
    kept.reserve(out.size());
    for (const QChar ch : out) {
        if (ch.unicode() < 0x80) {
            kept += ch;
        }
    }
    // The limit counts the finished text, so an "&" in the input takes five characters of it.
    if (maximo > 0 && kept.size() > maximo) {
        kept.truncate(maximo);
    }
    return kept;
}

namespace {

QString writtenDate(const QDate& date, const QString& formato)
{
    if (!date.isValid() || date <= QDate(1899, 12, 30)) {
        return {};
    }
    if (formato.compare(QLatin1String("dd/mm/yyyy"), Qt::CaseInsensitive) == 0) {
        return formats::listDate(date);
    }
    // In UTC: a date has no zone, and a local time would read the zone files once per call.
    return formats::formatMoment(QDateTime(date, QTime(0, 0), Qt::UTC), formato);
}

} // namespace

QString fecha_de_aaaammdd(const QString& texto, const QString& formato)
{
    const std::optional<QDate> digits = dateOfDigits(texto.utf16(), texto.size());
    return writtenDate(digits ? *digits
                              : formats::parseShortDate(texto.mid(6, 2) + QLatin1Char('/') +
                                                        texto.mid(4, 2) + QLatin1Char('/') +
                                                        texto.mid(0, 4)),
                       formato);
}

QString fecha_de_aaaammdd(std::string_view texto, const QString& formato)
{
    const auto size = static_cast<qsizetype>(texto.size());
    if (const std::optional<QDate> digits = dateOfDigits(texto.data(), size)) {
        return writtenDate(*digits, formato);
    }
    return fecha_de_aaaammdd(QString::fromUtf8(texto.data(), size), formato);
}

QString espacios_a_ceros(const QString& texto)
{
    QString out = texto;
    out.replace(QLatin1Char(' '), QLatin1Char('0'));
    return out;
}

QString archivo_temporal(const QString& sufijo)
{
    QString dir = doy_directorio_temp();
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    // The length of ".tmp", which mkstemps leaves alone behind the six X; the template and this
    // number must change together.
    static constexpr int kExtensionLength = 4;
    // mkstemps writes the chosen letters into this buffer, so it has to be a modifiable copy, and
    // it holds the real name afterwards.
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/GESXXXXXX.tmp"));
    const int fd = mkstemps(tmpl.data(), kExtensionLength);
    if (fd < 0) {
        throw Error(QStringLiteral("No se pudo crear un archivo temporal en ") + dir +
                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    // The empty file stays on disk under the name without `sufijo`, which keeps that name taken;
    // nothing here removes it.
    return QFile::decodeName(tmpl) + sufijo;
}

void avanzo_barra(int posicion, int total, ProgressBar* barra)
{
    if (barra == nullptr) {
        return;
    }
    // A zero total is caught here so that the division below never meets it; a position beyond the
    // total also counts as finished.
    if (total < posicion || total == 0) {
        barra->setValue(barra->maximum());
    } else {
        // The cast comes before the division because integers would give 0 for every unfinished
        // position. 1 of 3 shows 33 and 2 of 3 shows 67.
        const double percent = static_cast<double>(posicion) / total * 100.0;
        barra->setValue(static_cast<int>(std::lround(percent)));
    }
    barra->refresh();
}

} // namespace tramidoc
