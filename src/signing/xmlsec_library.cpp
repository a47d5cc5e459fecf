/*
 * Starts xmlsec once for the whole process and turns its error reports into one line of text per
 * thread. ensure() comes before other xmlsec work: it builds a static Session, whose constructor
 * brings the library up and installs recordError. From then on a failed operation leaves its first
 * error in firstError, and takeError() hands that text over and clears it.
 */
#include "signing/xmlsec_library.h"

#include "common/error.h"
#include "signing/pkcs12_reader.h"

#include <QStringList>

#include <libxml/parser.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

namespace tramidoc {

namespace {

// One per thread, so takeError() has to be called on the thread whose operation failed.
thread_local QString firstError;

// Keeps the first error of a failed operation instead of printing the library's trace.
void recordError(const char* /*file*/, int /*line*/, const char* func, const char* errorObject,
                 const char* errorSubject, int reason, const char* msg)
{
    // xmlsec reports again at each level a failure passes through, so the first report is the
    // nearest to the cause.
    if (!firstError.isEmpty()) {
        return;
    }
    QString text;
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i) {
        if (xmlSecErrorsGetCode(i) == reason) {
            text = QString::fromUtf8(xmlSecErrorsGetMsg(i));
            break;
        }
    }
    QStringList parts;
    for (const char* part : {func, errorObject, errorSubject}) {
        if (part != nullptr && *part != '\0') {
            parts.append(QString::fromUtf8(part));
        }
    }
    if (msg != nullptr && *msg != '\0') {
        parts.append(QString::fromUtf8(msg));
    }
    firstError = text + QLatin1String(" (") + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

class Session {
public:
    Session()
    {
        ensureCryptoProviders();
        xmlInitParser();
        if (xmlSecInit() < 0) {
            return;
        }
        // A failure here or below undoes just the stages that had succeeded, newest first.
        if (xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0) {
            xmlSecShutdown();
            return;
        }
        if (xmlSecCryptoInit() < 0) {
            xmlSecCryptoAppShutdown();
            xmlSecShutdown();
            return;
        }
        xmlSecErrorsSetCallback(recordError);
        started_ = true;
    }
    ~Session()
    {
        // libxml2 itself stays up: other parts of the process use it.
        if (started_) {
            xmlSecCryptoShutdown();
            xmlSecCryptoAppShutdown();
            xmlSecShutdown();
        }
    }
    Q_DISABLE_COPY_MOVE(Session)

    [[nodiscard]] bool started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace

void XmlSecLibrary::ensure()
{
    static const Session session;
    // A failed Session is kept as well, so later calls throw again without a new attempt.
    if (!session.started()) {
        throw Error(QStringLiteral("No se pudo iniciar la biblioteca de firma XML (xmlsec1)."));
    }
}

QString XmlSecLibrary::takeError()
{
    QString text = firstError;
    firstError.clear();
    return text;
}

} // namespace tramidoc
