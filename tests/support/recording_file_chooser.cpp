/*
 * Stands in for the file dialogs in tests: the three overrides turn their arguments into a Request
 * and leave the rest to next(), which records it and takes the oldest queued answer.
 */
#include "support/recording_file_chooser.h"

namespace tramidoc::test {

RecordingFileChooser::RecordingFileChooser()
{
    ui::setFileChooser(this);
}

RecordingFileChooser::~RecordingFileChooser()
{
    ui::setFileChooser(nullptr);
}

std::optional<QString> RecordingFileChooser::saveFile(QWidget* /*parent*/, const QString& caption,
                                                      const QStringList& filters, int& filterIndex)
{
    return next({Kind::Save, caption, filters, filterIndex}, &filterIndex);
}

std::optional<QString> RecordingFileChooser::openFile(QWidget* /*parent*/, const QString& caption,
                                                      const QStringList& filters, int& filterIndex)
{
    return next({Kind::Open, caption, filters, filterIndex}, &filterIndex);
}

std::optional<QString> RecordingFileChooser::directory(QWidget* /*parent*/, const QString& caption,
                                                       const QString& start)
{
    return next({Kind::Directory, caption, {start}, 0}, nullptr);
}

std::optional<QString> RecordingFileChooser::next(Request request, int* filterIndex)
{
    // Recorded before the queue is looked at, so an unanswered dialog shows up in requests() too.
    requests_.push_back(std::move(request));
    if (answers_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    Answer answer = answers_.front();
    answers_.pop_front();
    // A cancelled dialog leaves the caller's index alone. With index 1 asked for, an answer with a
    // path and 2 sets it to 2, one with 0 keeps 1.
    if (filterIndex != nullptr && answer.path && answer.filterIndex != 0) {
        *filterIndex = answer.filterIndex;
    }
    return answer.path;
}

} // namespace tramidoc::test
