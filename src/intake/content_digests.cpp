/*
 * Hashes the content alone, so equal files under different names share one key.
 */
#include "intake/content_digests.h"

#include <QCryptographicHash>

namespace tramidoc {

QString contentDigest(const QByteArray& content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

} // namespace tramidoc
