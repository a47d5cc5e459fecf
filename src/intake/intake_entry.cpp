#include "intake/intake_entry.h"

#include "common/formats.h"
#include "images/document_rules.h"
#include "session/program_session.h"

#include <QFileInfo>

#include <algorithm>

namespace tramidoc {

namespace {

const QString kFallbackType = QStringLiteral("Otros documentos");
// Its code in the reference data the program ships, for a list that does not name it.
constexpr int kFallbackTypeCode = 99;

int fallbackType(ProgramSession& session)
{
    const std::vector<CodedName> types =
        session.references().scanTypes.codedNames(session.catalogue().configuration.viaRade());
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

DocumentEntry intakeEntry(ProgramSession& session, const QString& fileName,
                          const QDateTime& fileModified)
{
    DocumentEntry entry;
    entry.tipo = fallbackType(session);
    entry.numero = numberOf(fileName);
    entry.fecha = formats::shortDate(fileModified.date());
    return entry;
}

} // namespace tramidoc
