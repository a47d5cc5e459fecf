#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace tramidoc::test {

// A private home for one test: XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR and the working folder
// point into a fresh temporary folder, and everything is put back when it goes. The current
// folder "work" is the programs' own working folder ($XDG_DATA_HOME/tramidoc links to it).
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    Q_DISABLE_COPY_MOVE(IsolatedEnvironment)

    [[nodiscard]] QString root() const { return dir_.path(); }
    [[nodiscard]] QString path(const QString& relative) const { return dir_.filePath(relative); }
    // Sets a variable for the test's lifetime (restored at the end); nullopt unsets it.
    void setVariable(const char* name, const std::optional<QByteArray>& value);
    // Writes a file below the root, creating folders; gives its full path.
    QString writeFile(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir dir_;
    QString previousWorkingDir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace tramidoc::test
