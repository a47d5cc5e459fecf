/*
 * Opens a PKCS#12 file by trying passwords in order: the one remembered for its path, the empty
 * one, then up to three typed by the person. Each try goes through `openWith`, which tells a wrong
 * password (nothing returned) from a file that cannot be used (Error). Remembered passwords and
 * given-up files sit in one process-wide cache behind a mutex, which is held only for the look-ups
 * and updates and not while the person is being asked.
 */
#include "signing/pkcs12_reader.h"

#include "common/error.h"
#include "common/notifier.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <mutex>

namespace tramidoc {

namespace {

constexpr int kPasswordAttempts = 3;

struct Pkcs12Free {
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;

// The passwords asked this run, by absolute file path; memory only.
struct PasswordCache {
    std::mutex mutex;
    QHash<QString, QString> passwords;
    // Files whose prompts ended without a right password. `readPkcs12` stops at once for them,
    // until `sharePkcs12Password` names the path as its target.
    QSet<QString> refused;
};

PasswordCache& cache()
{
    static PasswordCache instance;
    return instance;
}

QString cacheKey(const QString& path)
{
    // Relative and absolute spellings of a path give one key. Symbolic links are not resolved, so
    // a link and its target are remembered apart.
    return QFileInfo(path).absoluteFilePath();
}

// Gives the newest error's text, empty when there is none, and empties the queue so that the next
// failure starts clean.
QString lastOpenSslError()
{
    const unsigned long code = ERR_peek_last_error();
    QString text;
    if (code != 0) {
        char buffer[256] = {};
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = QString::fromUtf8(buffer);
    }
    ERR_clear_error();
    return text;
}

bool macMatches(PKCS12* p12, const QByteArray& password)
{
    // With no integrity code there is nothing to check yet; true here means "not ruled out", and
    // the decryption in `openWith` decides.
    if (PKCS12_mac_present(p12) == 0) {
        return true;
    }
    bool ok = false;
    if (password.isEmpty()) {
        // Windows writes an empty password either as no password or as an empty one.
        ok = PKCS12_verify_mac(p12, nullptr, 0) == 1 || PKCS12_verify_mac(p12, "", 0) == 1;
    } else {
        ok = PKCS12_verify_mac(p12, password.constData(), static_cast<int>(password.size())) == 1;
    }
    ERR_clear_error();
    return ok;
}

// Nullopt when the password is wrong; throws when the file is damaged or of an unknown kind.
std::optional<Pkcs12Contents> openWith(PKCS12* p12, const QString& password,
                                       const QString& fileName)
{
    const QByteArray bytes = password.toUtf8();
    if (!macMatches(p12, bytes)) {
        return std::nullopt;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* others = nullptr;
    // When an integrity code is present it has already matched, so a failure here is not a wrong
    // password but damage or an unsupported algorithm.
    if (PKCS12_parse(p12, bytes.isEmpty() ? nullptr : bytes.constData(), &key, &cert, &others) !=
        1) {
        const QString reason = lastOpenSslError();
        if (PKCS12_mac_present(p12) == 0) {
            // Without an integrity code a wrong password shows only as a failed decryption.
            return std::nullopt;
        }
        throw Error(
            QStringLiteral("No se pudo leer el certificado \"%1\": %2").arg(fileName, reason));
    }
    Pkcs12Contents contents;
    // The handles take ownership at once, so a throw further down still frees the key and the
    // certificate.
    contents.privateKey.reset(key);
    contents.certificate.reset(cert);
    // The parser sets `cert` only for the certificate that matches the private key. In a file with
    // certificates alone they all land in `others`, and the first is used. `share` takes a
    // reference, without which freeing the stack below would destroy it.
    if (!contents.certificate && others != nullptr && sk_X509_num(others) > 0) {
        contents.certificate = share(sk_X509_value(others, 0));
    }
    sk_X509_pop_free(others, X509_free);
    if (!contents.certificate) {
        throw Error(
            QStringLiteral("El archivo \"%1\" no contiene ningún certificado.").arg(fileName));
    }
    int length = 0;
    // The alias belongs to the certificate, so its bytes are copied into the QString.
    const unsigned char* alias = X509_alias_get0(contents.certificate.get(), &length);
    if (alias != nullptr && length > 0) {
        contents.friendlyName = QString::fromUtf8(reinterpret_cast<const char*>(alias), length);
    }
    return contents;
}

} // namespace

// The static object loads both providers on the first call and keeps them until the program ends.
// A provider that fails to load stays null and its errors are cleared; files that do not need it
// can still open.
void ensureCryptoProviders()
{
    // Loading any provider by hand stops the automatic "default": name both.
    struct Providers {
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        Providers() { ERR_clear_error(); }
        ~Providers()
        {
            if (legacy != nullptr) {
                OSSL_PROVIDER_unload(legacy);
            }
            if (standard != nullptr) {
                OSSL_PROVIDER_unload(standard);
            }
        }
        Q_DISABLE_COPY_MOVE(Providers)
    };
    static const Providers providers;
}

Pkcs12Reading readPkcs12(const QString& path)
{
    ensureCryptoProviders();
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo abrir el certificado \"%1\": %2")
                        .arg(path, file.errorString()));
    }
    const QByteArray der = file.readAll();
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // Decoding moves the pointer it is given, hence a separate `cursor` over `der`.
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    if (!p12) {
        ERR_clear_error();
        return refuse(
            QStringLiteral("El archivo \"%1\" no es un certificado PKCS#12.").arg(fileName));
    }

    const QString key = cacheKey(path);
    auto& known = cache();
    std::optional<QString> remembered;
    {
        const std::lock_guard lock(known.mutex);
        // Checked before any password is tried, so a batch of documents does not bring the prompt
        // back for a file already given up.
        if (known.refused.contains(key)) {
            return stop();
        }
        if (known.passwords.contains(key)) {
            remembered = known.passwords.value(key);
        }
    }
    // A remembered password can stop fitting when another file takes the same path; the search
    // then goes on with the empty one and the prompt.
    if (remembered) {
        if (auto contents = openWith(p12.get(), *remembered, fileName)) {
            return std::move(*contents);
        }
    }
    if (auto contents = openWith(p12.get(), QString(), fileName)) {
        return std::move(*contents);
    }
    // Three wrong answers give three prompts and three error messages; a cancel leaves the loop
    // without a message. Both end in the refused mark below.
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        const auto password = notifier().inputText(
            QStringLiteral("Certificado"),
            QStringLiteral("Contraseña del certificado \"%1\":").arg(fileName), QString(), true);
        if (!password) {
            break;
        }
        if (auto contents = openWith(p12.get(), *password, fileName)) {
            const std::lock_guard lock(known.mutex);
            // Stored only after it has opened the file, so a mistyped password is not remembered.
            known.passwords.insert(key, *password);
            return std::move(*contents);
        }
        notifier().error(
            QStringLiteral("La contraseña del certificado \"%1\" no es correcta.").arg(fileName));
    }
    const std::lock_guard lock(known.mutex);
    known.refused.insert(key);
    return stop();
}

// A source that opened with the empty password has nothing stored and nothing is copied. The
// target's refused mark goes in either case, since an earlier file of that name may have left it.
void sharePkcs12Password(const QString& from, const QString& to)
{
    auto& known = cache();
    const std::lock_guard lock(known.mutex);
    const QString fromKey = cacheKey(from);
    if (known.passwords.contains(fromKey)) {
        known.passwords.insert(cacheKey(to), known.passwords.value(fromKey));
    }
    known.refused.remove(cacheKey(to));
}

} // namespace tramidoc
