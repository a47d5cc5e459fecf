#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tramidoc::ui {

// How the windows ask for a file or a folder: Qt's file dialogs in the program, queued answers in
// the tests. Nothing else opens a file dialog.
//
// `filters` are Qt's ("TIFF (*.tif)"); `filterIndex` counts from 1 as the stored settings keep it
// (0 or out of range picks the first) and comes back as the filter the person left selected.
// Qt's dialogs open in the documents folder until the person chooses elsewhere, and an open
// dialog of several filters puts "Todos los archivos admitidos" (every filter's patterns) first:
// it is index 0, which 0 or out of range then picks. Every call answers nothing when the person
// cancels.
class FileChooser {
public:
    FileChooser() = default;
    Q_DISABLE_COPY_MOVE(FileChooser)
    virtual ~FileChooser() = default;

    // Never asks about replacing an existing file: the command that saves does.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption,
                                            const QStringList& filters, int& filterIndex) = 0;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption,
                                            const QStringList& filters, int& filterIndex) = 0;
    virtual std::optional<QString> directory(QWidget* parent, const QString& caption,
                                             const QString& start) = 0;
};

// The process-wide chooser; Qt's dialogs until a test installs its own.
FileChooser& fileChooser();
// Installs `replacement` (not owned); nullptr goes back to Qt's dialogs.
void setFileChooser(FileChooser* replacement);

// A Windows filter ("Imagenes TIF (*.tif,*.tiff)|*.tif;*.tiff|...") as Qt's filters
// ("Imagenes TIF (*.tif *.tiff)", ...): Qt reads the patterns from the parentheses.
QStringList qtFilters(const QString& windowsFilter);

} // namespace tramidoc::ui
