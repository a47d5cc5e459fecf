/*
 * Moves the process's folders and environment into a temporary tree and puts them back on
 * destruction. The constructor builds the subfolders and passes each variable through setVariable,
 * which remembers what it replaced; the destructor replays those saved values. All of this state
 * belongs to the whole process, so instances that overlap must go in the reverse order of their
 * creation.
 */
#include "support/isolated_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tramidoc::test {

IsolatedEnvironment::IsolatedEnvironment() : previousWorkingDir_(QDir::currentPath())
{
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    // Has to exist before the link below, which is created inside it.
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    QDir(dir_.path()).mkpath(QStringLiteral("tmp"));
    QDir(dir_.path()).mkpath(QStringLiteral("cache"));
    QDir(dir_.path()).mkpath(QStringLiteral("work"));
    // The programs' working folder ($XDG_DATA_HOME/tramidoc) is where they are started, as their
    // launcher does it: files a test writes in "work" are the working folder's.
    QFile::link(path(QStringLiteral("work")), path(QStringLiteral("data/tramidoc")));
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    setVariable("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    setVariable("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
    setVariable("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
    setVariable("TEMP", std::nullopt);
    QDir::setCurrent(path(QStringLiteral("work")));
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    // Members are destroyed after this body, so the process leaves "work" before dir_ removes it.
    QDir::setCurrent(previousWorkingDir_);
    for (const auto& [name, value] : saved_) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

void IsolatedEnvironment::setVariable(const char* name, const std::optional<QByteArray>& value)
{
    const QByteArray key(name);
    // Only the first call for a name saves: setting TMPDIR twice still restores the value from
    // before the test. A saved nullopt means the variable was unset, which differs from set but
    // empty.
    if (saved_.find(key) == saved_.end()) {
        saved_[key] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                      : std::nullopt;
    }
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

QString IsolatedEnvironment::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(full));
    }
    file.write(content);
    return full;
}

} // namespace tramidoc::test
