/*
 * Signs one XML file with a certificate from the personal store and writes the result to standard
 * output. It needs no session or database: the arguments are parsed by hand, the file is read
 * whole, the certificate is found by its common name, and the signer's text is written as bytes.
 * Each failure raises Error, which main prints before ending with 1.
 */
#include "common/error.h"
#include "ctl/command_registry.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"

#include <QFile>

#include <cstdio>

namespace tramidoc::ctl {

namespace {

int run(const QStringList& args)
{
    QString commonName;
    QString path;
    bool named = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // --cert consumes the next argument whatever it looks like; as the last argument it has no
        // value and falls through to the misuse branch.
        if (args.at(i) == QLatin1String("--cert") && i + 1 < args.size()) {
            commonName = args.at(++i);
            named = true;
        } else if (path.isEmpty() && !args.at(i).startsWith(QLatin1String("--"))) {
            path = args.at(i);
        } else {
            // An unknown option or a second file empties the path, so the check after the loop
            // reports both with the usage text.
            path.clear();
            break;
        }
    }
    if (!named || path.isEmpty()) {
        throw Error(QStringLiteral("uso: tramidocctl sign --cert \"NOMBRE COMÚN\" ARCHIVO.xml"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo leer \"%1\": %2").arg(path, file.errorString()));
    }
    const QByteArray document = file.readAll();

    TX509Certificate certificate;
    if (!certificate.LoadByCommonName(commonName)) {
        throw Error(QStringLiteral("No hay un certificado vigente \"%1\" en el almacén personal.")
                        .arg(commonName));
    }
    TX509Signer signer;
    signer.AssignX509Certificate(certificate, true, false);
    signer.setAddX509Certificate(true);
    // The signed text goes out as customs receives it: ISO-8859-1, no declaration.
    const QByteArray signedText = signer.signDocument(document).toLatin1() + '\n';
    // Raw bytes are written so that no text stream encodes them again. The flush is checked too,
    // since a full disk may show only when the buffer is emptied.
    if (std::fwrite(signedText.constData(), 1, static_cast<size_t>(signedText.size()), stdout) !=
            static_cast<size_t>(signedText.size()) ||
        std::fflush(stdout) != 0) {
        throw Error(QStringLiteral("No se pudo escribir el documento firmado."));
    }
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("sign"), QStringLiteral("sign --cert \"NOMBRE COMÚN\" ARCHIVO.xml"),
     QStringLiteral("firma un documento XML con un certificado del almacén personal y lo muestra "
                    "(ISO-8859-1)"),
     run}};

} // namespace

} // namespace tramidoc::ctl
