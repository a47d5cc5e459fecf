#include "ui/shared/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tramidoc::ui {

namespace {

QString filterAt(const QStringList& filters, int filterIndex)
{
    if (filters.isEmpty()) {
        return {};
    }
    return filterIndex >= 1 && filterIndex <= filters.size() ? filters.at(filterIndex - 1)
                                                             : filters.first();
}

int indexOf(const QStringList& filters, const QString& chosen, int former)
{
    const qsizetype at = filters.indexOf(chosen);
    return at >= 0 ? static_cast<int>(at) + 1 : former;
}

// The patterns of a Qt filter ("Imagenes TIF (*.tif *.tiff)" gives *.tif and *.tiff).
QStringList patternsOf(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !filter.endsWith(QLatin1Char(')'))) {
        return {};
    }
    return filter.mid(open + 1, filter.size() - open - 2)
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Where a dialog opens before the person has chosen anything: the documents folder, or the home
// folder where there is none. Never the working folder, which holds the program's own files.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Qt's own dialogs, over the window that asks. Each opens where the person last chose a file or
// a folder in this run.
class QtFileChooser final : public FileChooser {
public:
    std::optional<QString> saveFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override
    {
        QString selected = filterAt(filters, filterIndex);
        const QString name = QFileDialog::getSaveFileName(
            parent, caption, startFolder(), filters.join(QStringLiteral(";;")), &selected,
            QFileDialog::DontConfirmOverwrite);
        return answer(name, filters, selected, filterIndex);
    }

    std::optional<QString> openFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override
    {
        if (filters.size() < 2) {
            QString selected = filterAt(filters, filterIndex);
            const QString name = QFileDialog::getOpenFileName(
                parent, caption, startFolder(), filters.join(QStringLiteral(";;")), &selected);
            return answer(name, filters, selected, filterIndex);
        }
        const QStringList shown = QStringList{allSupported(filters)} + filters;
        // 0 is the added filter; the caller's count on from 1, as they did without it.
        QString selected = filterIndex >= 1 && filterIndex <= filters.size()
                               ? filters.at(filterIndex - 1)
                               : shown.first();
        const QString name = QFileDialog::getOpenFileName(
            parent, caption, startFolder(), shown.join(QStringLiteral(";;")), &selected);
        const std::optional<QString> chosen = answer(name, filters, selected, filterIndex);
        if (chosen && selected == shown.first()) {
            filterIndex = 0;
        }
        return chosen;
    }

    std::optional<QString> directory(QWidget* parent, const QString& caption,
                                     const QString& start) override
    {
        const QString name = QFileDialog::getExistingDirectory(
            parent, caption, start.isEmpty() ? startFolder() : start);
        if (name.isEmpty()) {
            return std::nullopt;
        }
        folder_ = name;
        return name;
    }

private:
    static QString allSupported(const QStringList& filters)
    {
        QStringList patterns;
        for (const QString& filter : filters) {
            for (const QString& pattern : patternsOf(filter)) {
                if (!patterns.contains(pattern)) {
                    patterns << pattern;
                }
            }
        }
        return QStringLiteral("Todos los archivos admitidos (") + patterns.join(QLatin1Char(' ')) +
               QLatin1Char(')');
    }

    [[nodiscard]] QString startFolder() const
    {
        return !folder_.isEmpty() && QFileInfo(folder_).isDir() ? folder_ : documentsFolder();
    }

    std::optional<QString> answer(const QString& name, const QStringList& filters,
                                  const QString& selected, int& filterIndex)
    {
        if (name.isEmpty()) {
            return std::nullopt;
        }
        folder_ = QFileInfo(name).absolutePath();
        filterIndex = indexOf(filters, selected, filterIndex);
        return name;
    }

    QString folder_;
};

FileChooser*& installed()
{
    static FileChooser* current = nullptr;
    return current;
}

} // namespace

FileChooser& fileChooser()
{
    static QtFileChooser dialogs;
    FileChooser* current = installed();
    return current != nullptr ? *current : dialogs;
}

void setFileChooser(FileChooser* replacement)
{
    installed() = replacement;
}

QStringList qtFilters(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // The Windows description shows its own patterns, often comma-separated: Qt would read
        // them as one pattern, so they are replaced by the real ones.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) {
            description = description.left(open).trimmed();
        }
        const QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out;
}

} // namespace tramidoc::ui
