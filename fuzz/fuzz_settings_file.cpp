// The settings file from any bytes on disk: its object or a message naming it, and never
// written over when it cannot be used.
#include "common/error.h"
#include "common/private_json_file.h"
#include "fuzz_support.h"

#include <QFile>

#include <cstdlib>

namespace {

QString filePath()
{
    static const QString path =
        QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("settings.json"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = tramidoc::fuzz::bytes(data, size);
    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size()) {
            std::abort();
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const tramidoc::PrivateJsonFile settings(filePath());
    const tramidoc::PrivateJsonFile::Content content = settings.read();
    bool changed = true;
    try {
        settings.update([](QJsonObject& object) { object.insert(QStringLiteral("fuzz"), 1); });
    } catch (const tramidoc::Error&) {
        changed = false;
    }
    if (!content.problem.isEmpty()) {
        QFile file(filePath());
        // An unusable file keeps its bytes.
        if (changed || !file.open(QIODevice::ReadOnly) || file.readAll() != input) {
            std::abort();
        }
    }
    return 0;
}
