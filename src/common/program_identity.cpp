/*
 * Tells the program's name, path, data folder, version and word size. A name set by
 * setExecutableFileName wins over the running application's file name, and a fixed name serves
 * until a QCoreApplication exists. The path ignores the set name and is empty without an
 * application.
 */
#include "common/program_identity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace tramidoc {

namespace {
QString& overriddenName()
{
    static QString name;
    return name;
}
} // namespace

namespace program {

QString executableFileName()
{
    if (!overriddenName().isEmpty()) {
        return overriddenName();
    }
    if (QCoreApplication::instance() != nullptr) {
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    return QStringLiteral("tramidoc");
}

QString executableFilePath()
{
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                   : QString();
}

void setExecutableFileName(const QString& name)
{
    overriddenName() = name;
}

QString workingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tramidoc");
}

QString versionText()
{
    return QStringLiteral(TRAMIDOC_VERSION);
}

QString wordSize()
{
    // The macro counts bytes, so 8 * 8 gives "64".
    return QString::number(QT_POINTER_SIZE * 8);
}

} // namespace program

QString doy_version(int parts)
{
    if (parts <= 0) {
        return {};
    }
    // Short versions are padded with zeros: "1.2" asked for 3 parts gives "1.2.0". Requests above
    // 4 are cut to 4.
    QStringList all = program::versionText().split(QLatin1Char('.'));
    while (all.size() < 4) {
        all.append(QStringLiteral("0"));
    }
    return all.mid(0, qMin(parts, 4)).join(QLatin1Char('.'));
}

} // namespace tramidoc
