/*
 * Signs an XML document with an enveloped XML-DSig signature and returns it as text without an XML
 * declaration. Both public signing methods lead to `signText`, which parses, drops an earlier
 * signature, appends a template as the last child of the root, lets xmlsec fill it in, lays out
 * the base64 text, serialises, and checks the finished text against the certificate. The order
 * matters: white space inside SignedInfo must go before signing, while KeyInfo and SignatureValue
 * may be rearranged only after it. A certificate must be assigned first. The record of expiry
 * warnings already given is shared by all signers.
 */
#include "signing/xml_signer.h"

#include "common/clock.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "signing/libxml_support.h"
#include "signing/xmlsec_library.h"

#include <QSet>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <mutex>

namespace tramidoc {

namespace {

constexpr int kBase64LineLength = 64;
constexpr qint64 kExpiryWarningDays = 30;
const char* const kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// Destroying the context also destroys its `signKey`, so a key from `makeKey` needs no freeing of
// its own once assigned there.
struct DsigCtxFree {
    void operator()(xmlSecDSigCtx* ctx) const { xmlSecDSigCtxDestroy(ctx); }
};
using DsigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DsigCtxFree>;

// Text that libxml2 allocates must go back through `xmlFree`, not `delete`.
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlTextPtr = std::unique_ptr<xmlChar, XmlFree>;

const xmlChar* xmlText(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Appends the library's pending error, if any. `signText` discards older errors before it starts,
// so the detail belongs to the current step.
QString failure(const QString& what)
{
    const QString detail = XmlSecLibrary::takeError();
    return detail.isEmpty() ? what : what + QLatin1String(": ") + detail;
}

// A null `encoding` lets the document's own declaration decide; a given one overrides it. Throws
// when the text is malformed or has no root element, so callers can use the root unchecked.
xml::Doc parse(const QByteArray& bytes, const char* encoding)
{
    xmlResetLastError();
    // No network, no external entities; white space kept as it is.
    xml::Doc doc(xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, encoding,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        const xmlError* error = xmlGetLastError();
        QString reason = error != nullptr && error->message != nullptr
                             ? QString::fromUtf8(error->message).trimmed()
                             : QStringLiteral("sin elemento raíz");
        if (error != nullptr && error->line > 0) {
            reason += QStringLiteral(" (línea %1)").arg(formats::integer(error->line));
        }
        // Done only after the message and line were copied, because `error` points at libxml2's
        // own record, which this clears.
        xmlResetLastError();
        throw Error(QStringLiteral("El documento a firmar no es XML válido: %1").arg(reason));
    }
    return doc;
}

// libxml2 keeps the prefix out of `name`, so "ds:Signature" and "Signature" both match; the
// namespace is a separate test in `inDsig`.
bool isElement(const xmlNode* node, const char* localName)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, xmlText(localName)) == 1;
}

bool inDsig(const xmlNode* node)
{
    return node->ns != nullptr && xmlStrEqual(node->ns->href, xmlText(kDsigNamespace)) == 1;
}

// Lets a document that was already signed be signed again without piling up signatures. The test
// is on the written name, in any letter case: "Signature" goes, "ds:Signature" stays. Only direct
// children of the root count, and of two matches only the later one is removed.
void removeLastUnprefixedSignature(xmlNode* root)
{
    xmlNode* last = nullptr;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE &&
            xml::qualifiedName(child).toUpper() == QLatin1String("SIGNATURE")) {
            last = child;
        }
    }
    if (last != nullptr) {
        xmlUnlinkNode(last);
        xmlFreeNode(last);
    }
}

// The signature template writes line breaks between its elements; the profile has none, and
// they must go before signing because SignedInfo is signed as written.
void dropWhitespaceText(xmlNode* node)
{
    xmlNode* child = node->children;
    while (child != nullptr) {
        // Taken before the child may be freed, since its links are gone afterwards.
        xmlNode* next = child->next;
        // Only text that is blank throughout is removed; line breaks within a base64 value stay.
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child) == 1) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            dropWhitespaceText(child);
        }
        child = next;
    }
}

// Accepts a null parent, so calls can be nested: a missing X509Data gives null, which
// `layOutBase64` in turn ignores.
xmlNode* findDsigChild(xmlNode* parent, const char* localName)
{
    for (xmlNode* child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next) {
        if (isElement(child, localName) && inDsig(child)) {
            return child;
        }
    }
    return nullptr;
}

// A long base64 text goes as a line feed, then 64-character lines each ended by a line feed;
// a short one stays on one line.
void layOutBase64(xmlNode* node)
{
    if (node == nullptr) {
        return;
    }
    XmlTextPtr content(xmlNodeGetContent(node));
    QByteArray text = QByteArray(reinterpret_cast<const char*>(content.get()));
    // Removes whatever line breaks the text already had, so the layout below does not depend on
    // them.
    text = text.simplified().replace(' ', QByteArray());
    QByteArray laidOut;
    // A text of 172 characters becomes a line feed and lines of 64, 64 and 44, each with its own
    // line feed, 176 characters in all. Exactly 64 characters stay on one line with no line feed.
    if (text.size() > kBase64LineLength) {
        laidOut.append('\n');
        for (qsizetype at = 0; at < text.size(); at += kBase64LineLength) {
            laidOut.append(text.mid(at, kBase64LineLength)).append('\n');
        }
    } else {
        laidOut = text;
    }
    // Clears the old text first, because the next call appends.
    xmlNodeSetContent(node, nullptr);
    xmlNodeAddContentLen(node, xmlText(laidOut.constData()), static_cast<int>(laidOut.size()));
}

// Builds an xmlsec key that the caller owns, or gives null on failure. Without `cert` it is a bare
// key, as verification uses it; with `cert` it also carries the data from which KeyInfo is
// written.
xmlSecKeyPtr makeKey(EVP_PKEY* key, X509* cert)
{
    xmlSecKeyPtr out = xmlSecKeyCreate();
    if (out == nullptr) {
        return nullptr;
    }
    // The adopting call below takes over one reference. The extra one taken here keeps the
    // caller's handle valid, and is given back if adoption fails.
    EVP_PKEY_up_ref(key);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(key);
    if (value == nullptr) {
        EVP_PKEY_free(key);
        xmlSecKeyDestroy(out);
        return nullptr;
    }
    // Until this succeeds `value` still belongs to this function and must be destroyed apart from
    // `out`.
    if (xmlSecKeySetValue(out, value) < 0) {
        xmlSecKeyDataDestroy(value);
        xmlSecKeyDestroy(out);
        return nullptr;
    }
    if (cert != nullptr) {
        xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
        X509* keyCert = X509_dup(cert);
        X509* listed = X509_dup(cert);
        // The key's own certificate, and the one list entry KeyInfo writes out.
        if (x509 == nullptr || keyCert == nullptr || listed == nullptr ||
            xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, keyCert) < 0) {
            X509_free(keyCert);
            X509_free(listed);
            xmlSecKeyDataDestroy(x509);
            xmlSecKeyDestroy(out);
            return nullptr;
        }
        if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, listed) < 0 ||
            xmlSecKeyAdoptData(out, x509) < 0) {
            xmlSecKeyDataDestroy(x509);
            xmlSecKeyDestroy(out);
            return nullptr;
        }
    }
    return out;
}

xmlNode* addSignatureTemplate(xmlDoc* doc, xmlNode* root, bool includeCert,
                              bool includeIssuerSerial)
{
    // No prefix: Signature declares the XML-DSig namespace as its default one.
    xmlNode* signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId,
                                                   xmlSecTransformRsaSha1Id, nullptr);
    if (signature == nullptr) {
        return nullptr;
    }
    // Attached before the rest is built, so the document owns the template; a null return from any
    // later step leaves nothing for the caller to free but the document.
    xmlAddChild(root, signature);
    xmlNode* reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                         xmlText(""), nullptr);
    // The enveloped transform takes the Signature element out of the digested data. Without it,
    // writing the digest and signature values would change the very content they cover.
    if (reference == nullptr ||
        xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId) == nullptr) {
        return nullptr;
    }
    // An empty X509Data would make xmlsec write every certificate it has: leave it out.
    if (includeCert || includeIssuerSerial) {
        xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
        xmlNode* x509Data = keyInfo != nullptr ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
        if (x509Data == nullptr) {
            return nullptr;
        }
        if (includeCert && xmlSecTmplX509DataAddCertificate(x509Data) == nullptr) {
            return nullptr;
        }
        if (includeIssuerSerial && xmlSecTmplX509DataAddIssuerSerial(x509Data) == nullptr) {
            return nullptr;
        }
    }
    dropWhitespaceText(signature);
    return signature;
}

// The signature this signer appended: the last XML-DSig Signature child of the root.
xmlNode* ownSignature(xmlDoc* doc)
{
    // The search goes on to the end because the template was appended last; an earlier signature
    // by someone else, prefixed or not, is passed over.
    xmlNode* found = nullptr;
    for (xmlNode* child = xmlDocGetRootElement(doc)->children; child != nullptr;
         child = child->next) {
        if (isElement(child, "Signature") && inDsig(child)) {
            found = child;
        }
    }
    return found;
}

bool verifies(const QString& signedText, X509* cert)
{
    // The text was decoded from ISO-8859-1, so this gives the same bytes back. Its declaration has
    // been removed, so the encoding must be named.
    xml::Doc doc = parse(signedText.toLatin1(), "ISO-8859-1");
    xmlNode* signature = ownSignature(doc.get());
    if (signature == nullptr) {
        return false;
    }
    EvpPkeyPtr publicKey(X509_get_pubkey(cert));
    DsigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!publicKey || !ctx) {
        return false;
    }
    // The key comes from the certificate, not from the signer's private key, so a private key that
    // does not belong to the certificate is caught here.
    ctx->signKey = makeKey(publicKey.get(), nullptr);
    // Only references with an empty URI are accepted, so checking fetches nothing from outside the
    // document.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty;
    if (ctx->signKey == nullptr || xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
        return false;
    }
    // The verify call succeeds whenever the check could be carried out; whether the signature is
    // valid shows only in `status`.
    return ctx->status == xmlSecDSigStatusSucceeded;
}

QString serializeCanonical(xmlDoc* doc)
{
    xmlChar* canonical = nullptr;
    // The whole document is written as UTF-8 without a declaration. The 0 leaves comments out, so
    // they do not appear in the signed result.
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
    if (size < 0 || canonical == nullptr) {
        throw Error(QStringLiteral("No se pudo escribir el documento firmado en forma canónica."));
    }
    const QByteArray canonicalText(reinterpret_cast<const char*>(canonical), size);
    xmlFree(canonical);

    // Parsed again so that the canonical form is what gets written in ISO-8859-1. A euro sign,
    // which that encoding lacks, comes out as "&#8364;".
    xml::Doc reloaded = parse(canonicalText, "UTF-8");
    xmlChar* written = nullptr;
    int writtenSize = 0;
    // Characters outside ISO-8859-1 come out as character references.
    xmlDocDumpMemoryEnc(reloaded.get(), &written, &writtenSize, "ISO-8859-1");
    if (written == nullptr) {
        throw Error(QStringLiteral("No se pudo escribir el documento firmado."));
    }
    QString text = QString::fromLatin1(reinterpret_cast<const char*>(written), writtenSize);
    xmlFree(written);
    // The dump begins with the XML declaration, so the first ">" is its end and everything up to
    // it is cut.
    if (text.contains(QLatin1String("<?xml"))) {
        text.remove(0, text.indexOf(QLatin1Char('>')) + 1);
    }
    return text.trimmed();
}

std::mutex& warnedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One set for the whole process, holding certificate fingerprints; take `warnedMutex` before
// touching it.
QSet<QByteArray>& warnedCertificates()
{
    static QSet<QByteArray> warned;
    return warned;
}

} // namespace

// Takes its own references and copies, so the signer does not depend on `Certificate` staying
// alive or unchanged. A missing private key is accepted here and reported when signing.
void TX509Signer::AssignX509Certificate(const TX509Certificate& Certificate, bool IncludeX509Cert,
                                        bool IncludeIssuerSerial)
{
    cert_ = share(Certificate.certificate());
    key_ = share(Certificate.privateKey());
    commonName_ = Certificate.Subject().CommonName;
    validTo_ = Certificate.ValidTo();
    includeCert_ = IncludeX509Cert;
    includeIssuerSerial_ = IncludeIssuerSerial;
}

QString TX509Signer::SignXml(const QString& xml)
{
    // The text is Unicode whatever its declaration says.
    return signText(xml.toUtf8(), "UTF-8");
}

// The bytes are parsed by their own declaration, unlike in `SignXml`, where the text has already
// been decoded.
QString TX509Signer::signDocument(const QByteArray& document)
{
    return signText(document, nullptr);
}

QString TX509Signer::signText(const QByteArray& bytes, const char* encoding)
{
    xml::Doc doc = parse(bytes, encoding);
    if (!cert_) {
        throw Error(QStringLiteral("No hay certificado asignado para firmar."));
    }
    if (!key_) {
        throw Error(QStringLiteral("El certificado \"%1\" no tiene clave privada utilizable.")
                        .arg(commonName_));
    }
    XmlSecLibrary::ensure();
    // Called for its side effect: an error left over from earlier work would otherwise be quoted
    // by `failure`.
    XmlSecLibrary::takeError();
    warnIfExpiring();

    if (doc->encoding != nullptr) {
        xmlFree(const_cast<xmlChar*>(doc->encoding));
    }
    // The document frees this string with itself, so it must be a libxml2 copy and not the
    // literal.
    doc->encoding = xmlStrdup(xmlText("ISO-8859-1"));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Must come before the template is added: the new signature is an unprefixed last child too
    // and would be the one removed.
    removeLastUnprefixedSignature(root);

    xmlNode* signature = addSignatureTemplate(doc.get(), root, includeCert_, includeIssuerSerial_);
    if (signature == nullptr) {
        throw Error(failure(QStringLiteral("No se pudo preparar la firma del documento")));
    }
    DsigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        throw Error(failure(QStringLiteral("No se pudo preparar la firma del documento")));
    }
    ctx->signKey = makeKey(key_.get(), cert_.get());
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty;
    if (ctx->signKey == nullptr) {
        throw Error(failure(QStringLiteral("La clave privada del certificado \"%1\" no se puede "
                                           "usar")
                                .arg(commonName_)));
    }
    // Fills the template in place: digest, signature value and the requested KeyInfo parts.
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0) {
        throw Error(failure(QStringLiteral("No se pudo firmar el documento con el certificado "
                                           "\"%1\"")
                                .arg(commonName_)));
    }
    // Neither KeyInfo nor SignatureValue is signed, so their layout can change after signing.
    xmlNode* keyInfo = findDsigChild(signature, "KeyInfo");
    // Signing wrote into KeyInfo after the template was stripped, so blank text is dropped once
    // more. It is null when neither certificate nor issuer data was asked for.
    if (keyInfo != nullptr) {
        dropWhitespaceText(keyInfo);
    }
    layOutBase64(findDsigChild(signature, "SignatureValue"));
    layOutBase64(findDsigChild(findDsigChild(keyInfo, "X509Data"), "X509Certificate"));

    // From here on the text counts, not the tree: the check below parses it afresh, so damage done
    // by layout or serialising is noticed as well.
    const QString result = serializeCanonical(doc.get());
    // A signature customs would refuse is an error here rather than a refused submission.
    if (!verifies(result, cert_.get())) {
        throw Error(failure(QStringLiteral("La firma del documento no se pudo verificar con el "
                                           "certificado \"%1\"")
                                .arg(commonName_)));
    }
    return result;
}

// Warns and lets signing go on, even with an expired certificate. Without a valid end date there
// is no warning.
void TX509Signer::warnIfExpiring() const
{
    if (!validTo_.isValid()) {
        return;
    }
    const QDateTime now = Clock::now();
    // The limit itself warns: at noon on 1 March, an end at noon on 31 March gives a warning and
    // one at noon on 1 April does not.
    if (now.addDays(kExpiryWarningDays) < validTo_) {
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    // The digest identifies the certificate by content, so the same one loaded again counts as
    // already warned about.
    X509_digest(cert_.get(), EVP_sha256(), digest, &length);
    const QByteArray fingerprint(reinterpret_cast<const char*>(digest), static_cast<int>(length));
    {
        // Once per certificate and run: a batch of documents gives one warning, not one each.
        const std::lock_guard lock(warnedMutex());
        if (warnedCertificates().contains(fingerprint)) {
            return;
        }
        // Entered before the message is shown and with the lock released straight after, so
        // another thread neither repeats the warning nor waits for the person to close it.
        warnedCertificates().insert(fingerprint);
    }
    const QString when = formats::shortDate(validTo_.date());
    notifier().warning(
        now >= validTo_
            ? QStringLiteral("El certificado \"%1\" venció el %2.").arg(commonName_, when)
            : QStringLiteral("El certificado \"%1\" vence el %2; renuévelo a "
                             "tiempo.")
                  .arg(commonName_, when));
}

// Wraps `source` in a SOAP envelope as the Data argument of an Add call. The text goes in exactly
// as given, so any escaping is up to the caller.
QString TX509Signer::create_ENV_RADE(const QString& source)
{
    return QStringLiteral("<SOAP-ENV:Envelope "
                          "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"") +
           QStringLiteral(
               " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
               "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:Add "
               "xmlns:NS1=\"urn:WSRadeIntf-IWSRade\"><Data xsi:type=\"xsd:string\">") +
           source + QStringLiteral("</Data></NS1:Add></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

} // namespace tramidoc
