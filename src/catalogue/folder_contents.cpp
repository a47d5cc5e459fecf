/*
 * Keeps the links between images and folders in SCAN0004 and builds the statements that list a
 * folder's images from SCAN0002. Only ordinary folders are read through those links; the system
 * folders are worked out from an image's own columns, from its lack of a link, or from the ids of
 * the last search. A search leaves its ids in `Imagenes_busqueda`, so it has to run before the
 * search folder is listed. Listing streams each row to a callback, and the variant that returns a
 * vector is built on that stream. All statements go through the one query object `cons_`.
 */
#include "catalogue/folder_contents.h"

#include "catalogue/document_texts.h"
#include "catalogue/system_folders.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/text_routines.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace tramidoc {

__arbol::__arbol(DBConn& db) : cons_(db)
{
}

bool __arbol::isFiled(qint64 imagen, int carpeta)
{
    // Only the presence of a row counts here; the value read is dropped.
    return sql::oneValue(cons_, {QStringLiteral("select * from SCAN0004"),
                                 QStringLiteral("where id_imagen=") + formats::integer(imagen),
                                 QStringLiteral("and id_carpeta=") + formats::integer(carpeta)})
        .has_value();
}

void __arbol::mover_a_carpeta(qint64 imagen, int destino, int origen)
{
    // An image filed in both 3 and 8 and moved from 3 to 8 stops here and stays in both.
    if (isFiled(imagen, destino)) {
        return;
    }
    // The insert goes first: if it throws, the delete is not reached and the image keeps its old
    // folder.
    sql::run(cons_, {QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values ("),
                     formats::integer(imagen) + QLatin1Char(','),
                     formats::integer(destino) + QLatin1Char(')')});
    desasociar_imagen_de_carpeta(imagen, origen);
}

void __arbol::desasociar_imagen_de_carpeta(qint64 imagen, int carpeta)
{
    // Only the link goes; the image's row in SCAN0002 stays. A numbered image that loses its last
    // link shows up in `Numeradas` again.
    sql::run(cons_, {QStringLiteral("delete from SCAN0004"),
                     QStringLiteral("where id_imagen=") + formats::integer(imagen),
                     QStringLiteral("and id_Carpeta=") + formats::integer(carpeta)});
}

void __arbol::fileInFolder(qint64 imagen, int carpeta)
{
    // A second link to the same folder would make the join in `folderStatement` list the image
    // twice.
    if (!isFiled(imagen, carpeta)) {
        sql::run(cons_, {QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values ("),
                         formats::integer(imagen) + QLatin1Char(','),
                         formats::integer(carpeta) + QLatin1Char(')')});
    }
}

namespace {

// PostgreSQL and MariaDB read a backslash in a "like" pattern as an escape and SQLite does not:
// named as the escape everywhere, and doubled in the text, it stays a backslash on each.
const QString kLikeEscape = QStringLiteral(" escape '\\'");

// The pattern that finds `numero`, as typed, anywhere in a number: its "%" and "_" are letters
// of the number, not wildcards.
QString containsPattern(const QString& numero)
{
    QString literal;
    literal.reserve(numero.size() + 2);
    for (const QChar c : numero) {
        // The backslash needs escaping too, or it would act on the character after it. Typed as
        // 10%_A, the number gives the pattern %10\%\_A%.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            literal += QLatin1Char('\\');
        }
        literal += c;
    }
    return QLatin1Char('%') + literal + QLatin1Char('%');
}

} // namespace

bool __arbol::imageExists(qint64 imagen)
{
    return sql::oneValue(cons_, {QStringLiteral("select id from SCAN0002"),
                                 QStringLiteral("where id=") + formats::integer(imagen)})
        .has_value();
}

QStringList __arbol::folderStatement(int carpeta) const
{
    // Each statement built below ends inside its "where" clause, because `eachImageOfFolder`
    // appends further "and" conditions and the order to it.
    const QString empty = cons_.StrQuoted(QString());
    // A date at or before this one means that the step has not happened yet; a later one is the
    // day it did.
    const QString never = cons_.StrQuoted(QStringLiteral("19000101"));
    // Only the columns the list shows: the rest of a row (long texts among them) would be
    // read, converted and kept for every image of the folder.
    const QString listed =
        QStringLiteral("select id, numero, numero_img, fecha, pais, por_revisar");
    // An image with no `numero_img`, `enviado` 20240105 and `recibido` 19000101 is listed in
    // `Enviadas`. Once `recibido` becomes 20240107 it is in `Rechazadas` instead, and once it has
    // a `numero_img` it leaves both.
    switch (carpeta) {
    case folderId(SystemFolder::Pendientes):
        return {listed + QStringLiteral(" from SCAN0002 where (numero_img=") + empty +
                QStringLiteral(") and (enviado<=") + never + QLatin1Char(')')};
    case folderId(SystemFolder::Enviadas):
        return {listed + QStringLiteral(" from SCAN0002 where (numero_img=") + empty +
                QStringLiteral(") and (enviado>") + never + QStringLiteral(") and (recibido<=") +
                never + QLatin1Char(')')};
    case folderId(SystemFolder::Rechazadas):
        return {listed + QStringLiteral(" from SCAN0002 where (numero_img=") + empty +
                QStringLiteral(") and (recibido>") + never + QLatin1Char(')')};
    case folderId(SystemFolder::Numeradas):
        // Filing the image in any folder takes it out of this list, with no change to its own row.
        return {listed + QStringLiteral(" from SCAN0002 where (numero_img<>") + empty +
                QStringLiteral(") and not exists (select id_imagen from SCAN0004 where "
                               "id_imagen=SCAN0002.id)")};
    case folderId(SystemFolder::Busqueda): {
        QStringList ids;
        for (const qint64 id : Imagenes_busqueda.ids()) {
            ids.append(formats::integer(id));
        }
        // An empty "in ()" is a syntax error on some engines. With no results, -1 stands in and
        // matches nothing, as the search takes only ids above 0.
        return {listed + QStringLiteral(" from SCAN0002 where id in (") +
                (ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','))) +
                QLatin1Char(')')};
    }
    // Any other number is taken as a folder whose images are linked in SCAN0004. The conditions
    // added later name `fecha` and `numero` without a prefix, so only one of the two joined tables
    // may have columns so named.
    default:
        return {
            QStringLiteral("select d.id, d.numero, d.numero_img, d.fecha, d.pais, d.por_revisar "
                           "from SCAN0004 c, SCAN0002 d where c.id_carpeta=") +
            formats::integer(carpeta) + QStringLiteral(" and c.id_imagen=d.id")};
    }
}

void __arbol::eachImageOfFolder(int carpeta, const QDate& desde, const QString& numero,
                                const std::function<void(const ImageListEntry&)>& read)
{
    QStringList sql = folderStatement(carpeta);
    sql::Bindings values;
    // Search results are listed whatever their date, though `numero` below still narrows them.
    if (carpeta != folderId(SystemFolder::Busqueda)) {
        sql.append(QStringLiteral("and fecha>=") + values.add(formats::yyyymmdd(desde)));
    }
    if (!numero.isEmpty()) {
        sql.append(QStringLiteral("and numero like ") + values.add(containsPattern(numero)) +
                   kLikeEscape);
    }
    sql.append(QStringLiteral("order by id desc"));
    // The columns are found by name once: a folder's list runs to 100,000 rows.
    enum Column { Id, Numero, NumeroImg, Fecha, Pais, PorRevisar, ColumnCount };
    // The order must be that of `Column`, since the same index serves for the name here and the
    // position in `at`.
    static const std::array<QString, ColumnCount> names{
        QStringLiteral("id"),    QStringLiteral("numero"), QStringLiteral("numero_img"),
        QStringLiteral("fecha"), QStringLiteral("pais"),   QStringLiteral("por_revisar")};
    // Filled by `columns` from the result's field definitions; the row reader needs it complete
    // before the first row.
    std::array<int, ColumnCount> at{};
    const auto columns = [&](const std::vector<FieldDef>& defs) {
        for (int c = 0; c < ColumnCount; ++c) {
            const auto found = std::find_if(defs.begin(), defs.end(), [&](const FieldDef& def) {
                // Engines differ in the letter case they give column names, so case is ignored.
                return def.Name.compare(names[c], Qt::CaseInsensitive) == 0;
            });
            if (found == defs.end()) {
                // Without this stop, a missing column would keep position 0 and another column's
                // value would be shown in its place.
                throw Error(QStringLiteral("La consulta no tiene el campo '%1'").arg(names[c]));
            }
            at[c] = static_cast<int>(found - defs.begin());
        }
    };
    // A value some engine gives in another form than text is read through its text.
    std::array<QByteArray, ColumnCount> converted;
    // The view returned points into the row or into `converted`, so it lasts only until the next
    // row is read.
    const auto text = [&](const TImpQuery& row, Column c) -> std::string_view {
        if (const auto value = row.textAt(at[c])) {
            return *value;
        }
        // Each column has its own slot: with a single buffer, converting `numero_img` would
        // overwrite the text that `entry.numero` still points to.
        converted[c] = row.Fields(at[c]).AsString().toUtf8();
        return {converted[c].constData(), static_cast<size_t>(converted[c].size())};
    };
    sql::eachRowInBlocks(cons_, sql, values, columns, [&](const TImpQuery& row) {
        ImageListEntry entry;
        entry.id = row.wholeAt(at[Id]);
        entry.numero = text(row, Numero);
        entry.numero_img = text(row, NumeroImg);
        entry.fecha = text(row, Fecha);
        entry.pais = static_cast<int>(row.wholeAt(at[Pais]));
        entry.porRevisar = row.wholeAt(at[PorRevisar]) != 0;
        read(entry);
    });
}

std::vector<ImageListRow> __arbol::cargo_imagenes_de_carpeta(int carpeta, const QDate& desde,
                                                             const QString& numero,
                                                             const CountryName& countryName)
{
    std::vector<ImageListRow> rows;
    // A folder's images come from a few countries: each name is looked up once and shared.
    QHash<int, QString> countries;
    const auto utf8 = [](std::string_view text) {
        // This makes a copy, which lets the rows outlive the entry whose views they come from.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    eachImageOfFolder(carpeta, desde, numero, [&](const ImageListEntry& entry) {
        ImageListRow row;
        row.id = entry.id;
        row.numero = utf8(entry.numero);
        row.numero_img = utf8(entry.numero_img);
        row.fecha = fecha_de_aaaammdd(entry.fecha, QStringLiteral("dd/mm/yyyy"));
        row.porRevisar = entry.porRevisar;
        // With no lookup function given, `pais` stays empty in every row.
        if (countryName) {
            auto known = countries.constFind(entry.pais);
            if (known == countries.constEnd()) {
                // Whatever the lookup gives is kept, an empty name included, so a country without
                // a name is not asked for again.
                known = countries.insert(entry.pais, countryName(entry.pais));
            }
            row.pais = *known;
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

Refusable<> __arbol::realizar_busqueda(int tipo, const QString& numero, int pais,
                                       const QDate& /*fecha*/, const QString& texto)
{
    // Text with no word in it would set no condition and find every document.
    if (!texto.trimmed().isEmpty() && foldedText(texto).isEmpty()) {
        return refuse(QStringLiteral("El texto a buscar no tiene ninguna palabra: escriba al "
                                     "menos una letra o un número"));
    }
    // From here on the old results are gone: a search that throws later leaves the list empty or
    // partly filled.
    Imagenes_busqueda.clear();
    // The condition on `id` gives every optional filter a "where" to follow. With `tipo` 2,
    // `numero` 15 and `pais` 0, the statement goes on with "and tipo=2" and a "like" whose bound
    // value is %15%; with no filter at all, every image with a positive id is found.
    QStringList sql{QStringLiteral("select id from SCAN0002"), QStringLiteral("where id>0")};
    sql::Bindings values;
    if (tipo != 0) {
        sql.append(QStringLiteral("and tipo=") + formats::integer(tipo));
    }
    if (!numero.isEmpty()) {
        sql.append(QStringLiteral("and numero like ") + values.add(containsPattern(numero)) +
                   kLikeEscape);
    }
    if (pais != 0) {
        sql.append(QStringLiteral("and pais=") + formats::integer(pais));
    }
    // The same `values` goes in, so the markers for the words are added beside the one for
    // `numero` and all are bound together.
    if (const QString condition = textCondition(cons_, texto, values); !condition.isEmpty()) {
        sql.append(QStringLiteral("and ") + condition);
    }
    // No order is asked for, because only ids are kept. Listing the search folder reads the rows
    // afresh and sorts them, so it shows later changes and drops images deleted since.
    sql::eachRow(cons_, sql, values, [this](const TImpQuery& row) {
        Imagenes_busqueda.add(row.Fields(0).AsInteger());
    });
    return {};
}

} // namespace tramidoc
