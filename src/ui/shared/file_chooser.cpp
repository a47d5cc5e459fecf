#include "ui/shared/file_chooser.h"

#include <QFileDialog>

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

// Qt's own dialogs, over the window that asks.
class QtFileChooser final : public FileChooser {
public:
    std::optional<QString> saveFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override
    {
        QString selected = filterAt(filters, filterIndex);
        const QString name = QFileDialog::getSaveFileName(
            parent, caption, QString(), filters.join(QStringLiteral(";;")), &selected,
            QFileDialog::DontConfirmOverwrite);
        return answer(name, filters, selected, filterIndex);
    }

    std::optional<QString> openFile(QWidget* parent, const QString& caption,
                                    const QStringList& filters, int& filterIndex) override
    {
        QString selected = filterAt(filters, filterIndex);
        const QString name = QFileDialog::getOpenFileName(
            parent, caption, QString(), filters.join(QStringLiteral(";;")), &selected);
        return answer(name, filters, selected, filterIndex);
    }

    std::optional<QString> directory(QWidget* parent, const QString& caption,
                                     const QString& start) override
    {
        const QString name = QFileDialog::getExistingDirectory(parent, caption, start);
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }

private:
    static std::optional<QString> answer(const QString& name, const QStringList& filters,
                                         const QString& selected, int& filterIndex)
    {
        if (name.isEmpty()) {
            return std::nullopt;
        }
        filterIndex = indexOf(filters, selected, filterIndex);
        return name;
    }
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
