/*
 * Imports a PKCS#12 file into the personal certificate store, or lists what the store holds, one
 * tab-separated row per certificate. It works on PersonalStore alone and opens no session, so
 * start switches are not taken out and would count as ordinary arguments.
 */
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "ctl/command_registry.h"
#include "signing/certificate.h"
#include "signing/personal_store.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

// In this pattern mm follows the day and nn the hour, so it is not one for QDateTime::toString,
// where mm means minutes.
QString moment(const QDateTime& when)
{
    return formats::formatMoment(when, QStringLiteral("dd/mm/yyyy hh:nn"));
}

int importCertificate(const QStringList& args)
{
    if (args.size() != 1) {
        throw Error(QStringLiteral("uso: tramidocctl cert import ARCHIVO.p12"));
    }
    const QString stored = PersonalStore().importFile(args.first());
    QTextStream(stdout) << stored << '\n';
    return 0;
}

int listCertificates()
{
    const StoreListing<StoreEntry> listed = PersonalStore().entries();
    // Entries the store could not list are told through the notifier, apart from the rows on
    // standard output, and do not stop the listing.
    for (const QString& reason : listed.leftOut) {
        notifier().warning(reason);
    }
    QTextStream out(stdout);
    for (const StoreEntry& entry : listed.found) {
        TX509Certificate certificate;
        certificate.hold(entry);
        out << certificate.Subject().CommonName << '\t' << moment(certificate.ValidFrom()) << " - "
            << moment(certificate.ValidTo()) << '\t' << certificate.SerialNumber() << '\t'
            << certificate.Rut() << '\n';
    }
    return 0;
}

int run(const QStringList& args)
{
    // value(0) gives an empty string when there are no arguments, which matches no action and
    // falls through to the usage error.
    const QString action = args.value(0);
    if (action == QLatin1String("import")) {
        return importCertificate(args.mid(1));
    }
    if (action == QLatin1String("list") && args.size() == 1) {
        return listCertificates();
    }
    throw Error(QStringLiteral("uso: tramidocctl cert import ARCHIVO.p12 | tramidocctl cert list"));
}

const CommandRegistrar registrar{
    {QStringLiteral("cert"), QStringLiteral("cert import ARCHIVO.p12 | cert list"),
     QStringLiteral("importa un certificado PKCS#12 al almacén personal, o lista el almacén "
                    "(nombre común, vigencia, número de serie, RUT)"),
     run}};

} // namespace

} // namespace tramidoc::ctl
