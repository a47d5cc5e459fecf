#include "common/system_messages.h"

#include <QtGlobal>

#include <array>
#include <cerrno>

namespace tramidoc::system_messages {

namespace {

struct Known {
    int code;
    const char16_t* sentence;
};

// The common ones, longest system texts first where one holds another.
const std::array kKnown{
    Known{EACCES, u"no tiene permiso para usar ese archivo o carpeta; pida acceso a quien "
                  u"administra el equipo"},
    Known{EPERM, u"el sistema no permite esa operación sobre ese archivo o carpeta; pida acceso a "
                 u"quien administra el equipo"},
    Known{ENAMETOOLONG, u"el nombre del archivo es demasiado largo; acórtelo o use una carpeta de "
                        u"nombre más corto"},
    Known{ENOSPC, u"no hay espacio en el disco; libere espacio y vuelva a intentarlo"},
    Known{EDQUOT, u"se agotó el espacio que le corresponde en el disco; libere espacio y vuelva "
                  u"a intentarlo"},
    Known{EFBIG, u"el archivo no cabe en el disco; libere espacio y vuelva a intentarlo"},
    Known{EROFS, u"el disco es de solo lectura; use otro disco o pida que lo habiliten para "
                 u"escribir"},
    Known{ENOENT, u"el archivo o la carpeta no existe; compruebe el nombre"},
    Known{ENOTDIR, u"una parte del nombre no es una carpeta; compruebe el nombre"},
    Known{EISDIR, u"es una carpeta, no un archivo"},
    Known{EIO, u"falló la lectura o escritura del disco; compruebe el disco o la red que lo une"},
    Known{EMFILE, u"el programa tiene demasiados archivos abiertos; ciérrelo y vuelva a abrirlo"},
    Known{ENFILE, u"el sistema tiene demasiados archivos abiertos; vuelva a intentarlo más tarde"},
    Known{ETXTBSY, u"otro programa está usando ese archivo; ciérrelo y vuelva a intentarlo"},
};

QString capitalised(QString text)
{
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

} // namespace

std::optional<QString> sentence(int code)
{
    for (const Known& known : kKnown) {
        if (known.code == code) {
            return QString::fromUtf16(known.sentence);
        }
    }
    return std::nullopt;
}

QString translated(const QString& text)
{
    QString result = text;
    for (const Known& known : kKnown) {
        const QString system = qt_error_string(known.code);
        if (system.isEmpty()) {
            continue;
        }
        for (qsizetype at = result.indexOf(system); at >= 0; at = result.indexOf(system, at + 1)) {
            // Only a whole text: the start of a line or after ": ", to the end of a line or
            // before a closing mark.
            const bool startsLine = at == 0 || result[at - 1] == u'\r' || result[at - 1] == u'\n';
            const bool afterColon = at >= 2 && result.mid(at - 2, 2) == QLatin1String(": ");
            const qsizetype end = at + system.size();
            const bool ends = end == result.size() || QStringView(u"\r\n)\"").contains(result[end]);
            if ((!startsLine && !afterColon) || !ends) {
                continue;
            }
            const QString clause = QString::fromUtf16(known.sentence);
            result.replace(at, system.size(), startsLine ? capitalised(clause) : clause);
        }
    }
    return result;
}

bool isNoSpace(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

} // namespace tramidoc::system_messages
