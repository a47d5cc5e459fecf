#include "intake/intake_entry.h"

#include "catalogue/configuration.h"
#include "common/formats.h"
#include "document/document_rules.h"
#include "session/program_session.h"

#include <QFileInfo>

#include <algorithm>

namespace tramidoc {

namespace {

const QString kFallbackType = QStringLiteral("Otros documentos");
// Its code in the reference data the program ships, for a list that does not name it.
constexpr int kFallbackTypeCode = 99;

// The type proposed when the editor's list names it, else "Otros documentos".
int typeOf(ProgramSession& session, const std::optional<int>& proposed)
{
    const std::vector<CodedName> types =
        session.references().scanTypes.codedNames(session.catalogue().configuration.viaRade());
    if (proposed) {
        const auto listed = std::find_if(types.begin(), types.end(), [&](const CodedName& type) {
            return type.codigo.toInt() == *proposed;
        });
        if (listed != types.end()) {
            return *proposed;
        }
    }
    const auto found = std::find_if(types.begin(), types.end(), [](const CodedName& type) {
        return type.nombre.compare(kFallbackType, Qt::CaseInsensitive) == 0;
    });
    return found == types.end() ? kFallbackTypeCode : found->codigo.toInt();
}

// The name without its extension, as a number the catalogue takes: control characters become
// spaces, and it is cut to the column.
QString numberOf(const QString& fileName)
{
    QString number = QFileInfo(fileName).completeBaseName();
    for (QChar& c : number) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    number = number.simplified().left(kNumeroLength);
    return number.isEmpty() ? fileName.left(kNumeroLength) : number;
}

} // namespace

SaveChecks intakeChecks()
{
    return {
        .countryRequired = false, .duplicateQuestion = false, .unlistedType = kFallbackTypeCode};
}

DocumentEntry intakeEntry(ProgramSession& session, const QString& fileName,
                          const QDateTime& fileModified, const ReadingProposals& proposals)
{
    DocumentEntry entry;
    entry.tipo = typeOf(session, proposals.tipo);
    entry.numero = proposals.numero ? proposals.numero->left(kNumeroLength) : numberOf(fileName);
    // The number the type fixes, as the editor fills it.
    const __config& config = session.catalogue().configuration;
    if (const auto fixed = fixedNumber(
            session.references().scanTypes.doy_nombre(entry.tipo, config.viaRade()), config)) {
        entry.numero = *fixed;
    }
    entry.fecha = formats::shortDate(proposals.fecha ? *proposals.fecha : fileModified.date());
    if (proposals.pais &&
        !session.references().countries.doy_nombre(*proposals.pais).trimmed().isEmpty()) {
        entry.pais = *proposals.pais;
    }
    return entry;
}

} // namespace tramidoc
