/*
 * Runs the catalogue's SQL for an image's customs number: writing it to SCAN0002 with its note,
 * MD5 and time, resetting it, and reading the note back. A number typed by hand is checked first
 * and then goes through the same update as any other. The methods share one query object, so each
 * replaces the statement the previous one left there.
 */
#include "customs/dna_numbering.h"

#include "common/clock.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "data/query_reading.h"

namespace tramidoc {

DnaNumbering::DnaNumbering(DBConn& db) : cons_(db)
{
}

// The texts travel as parameters, so quotes in a customs note cannot break the statement; the id
// is an integer and is joined in directly. The id comes back unchanged and does not tell whether a
// row matched.
qint64 DnaNumbering::NumerarDNA(qint64 idImagen, const QString& NumDNA, const QString& TextResp,
                                const QString& md5)
{
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set numero_img=:numero_img"),
        QStringLiteral(", MSGError=:msgerror"),
        QStringLiteral(", MD5=:md5"),
        QStringLiteral(", Recibido=:recibido"),
        QStringLiteral("Where id=") + formats::integer(idImagen),
    };
    cons_.ParamByName(QStringLiteral("numero_img"), NumDNA);
    cons_.ParamByName(QStringLiteral("msgerror"), TextResp);
    cons_.ParamByName(QStringLiteral("md5"), md5);
    cons_.ParamByName(QStringLiteral("recibido"), formats::yyyymmddhhnnss(Clock::now()));
    cons_.ExecSQL();
    return idImagen;
}

bool DnaNumbering::numerarManual(qint64 idImagen, const QString& typed)
{
    const QString number = typed.trimmed();
    bool ok = false;
    // toInt gives 0 for text it cannot read or that exceeds 32 bits, so "12a", "0" and
    // "3000000000" are all refused. What gets stored is the trimmed text, not the integer: " 0012
    // " stays "0012".
    if (number.toInt(&ok) == 0 || !ok) {
        mensaje_error(QStringLiteral("Número Incorrecto de DNA"));
        return false;
    }
    NumerarDNA(idImagen, number, QStringLiteral("Numerada Manualmente"), QString());
    return true;
}

void DnaNumbering::DesnumerarDNA(qint64 ID_IMG)
{
    // A fixed early date, not null, marks both Enviado and Recibido as not having happened.
    const QString never = cons_.StrQuoted(QStringLiteral("19000101"));
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set DNA=0,"),
        QStringLiteral("MSGError=") + cons_.StrQuoted(QString()) + QLatin1Char(','),
        QStringLiteral("numero_img=") + cons_.StrQuoted(QString()) + QLatin1Char(','),
        QStringLiteral("Enviado=") + never + QLatin1Char(','),
        QStringLiteral("Recibido=") + never,
        QStringLiteral("Where Id=") + formats::integer(ID_IMG),
    };
    cons_.ExecSQL();
    cons_.SQL() = QStringList{QStringLiteral("Delete From SCAN0004"),
                              QStringLiteral("Where ID_Imagen=") + formats::integer(ID_IMG)};
    cons_.ExecSQL();
}

QString DnaNumbering::texto_del_error(qint64 num)
{
    const std::optional<QueryField> text =
        sql::oneValue(cons_, {QStringLiteral("select MsgError from SCAN0002"),
                              QStringLiteral("where id=") + formats::integer(num)});
    return text ? text->AsString() : QString();
}

} // namespace tramidoc
