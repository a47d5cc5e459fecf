#pragma once

#include <QString>

#include <memory>

namespace tramidoc::test {

// A folder on a filesystem of its own, `bytes` large, so that a test can fill its disk: a tmpfs
// mounted there, which needs the right to mount (root, outside most containers). Unmounted when
// it goes.
class SmallDisk {
public:
    // Null when no filesystem can be mounted on `folder` (created when missing).
    static std::unique_ptr<SmallDisk> mount(const QString& folder, qint64 bytes);
    ~SmallDisk();
    Q_DISABLE_COPY_MOVE(SmallDisk)

    // Takes every byte left with a file of its own ("relleno").
    void fill() const;
    [[nodiscard]] const QString& folder() const { return folder_; }

private:
    explicit SmallDisk(QString folder) : folder_(std::move(folder)) {}

    QString folder_;
};

} // namespace tramidoc::test
