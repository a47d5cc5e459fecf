#pragma once

#include "ui/shared/file_chooser.h"

#include <deque>
#include <vector>

namespace tramidoc::test {

// Answers the windows' file dialogs from a queue filled by the test and records what each one
// asked; it installs itself for its lifetime. A dialog with no answer queued counts as cancelled
// and as `unanswered`.
class RecordingFileChooser final : public ui::FileChooser {
public:
    enum class Kind { Save, Open, Directory };
    struct Request {
        Kind kind;
        QString caption;
        QStringList filters; // the start folder for a directory
        int filterIndex = 0;
    };
    struct Answer {
        std::optional<QString> path; // nothing: the person cancels
        int filterIndex = 0;         // 0: the filter asked for stays selected
    };

    RecordingFileChooser();
    ~RecordingFileChooser() override;
    Q_DISABLE_COPY_MOVE(RecordingFileChooser)

    void answer(std::optional<QString> path, int filterIndex = 0)
    {
        answers_.push_back({std::move(path), filterIndex});
    }
    [[nodiscard]] const std::vector<Request>& requests() const { return requests_; }
    [[nodiscard]] int unanswered() const { return unanswered_; }

    std::optional<QString> saveFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override;
    std::optional<QString> openFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override;
    std::optional<QString> directory(QWidget* parent, const QString& caption,
                                     const QString& start) override;

private:
    std::optional<QString> next(Request request, int* filterIndex);

    std::deque<Answer> answers_;
    std::vector<Request> requests_;
    int unanswered_ = 0;
};

} // namespace tramidoc::test
