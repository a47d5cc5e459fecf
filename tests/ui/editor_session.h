#pragma once

#include "common/settings_store.h"
#include "document_session.h"
#include "support/recording_file_chooser.h"
#include "support/recording_notifier.h"
#include "support/sane_test_scanner.h"
#include "ui/shared/cross_thread_notifier.h"

#include <memory>

namespace tramidoc::test {

// A document session for the editor's suites: SANE's test scanner is the chosen device, and the
// messages and file dialogs are answered by recorders made fresh for each case.
class EditorSession : public DocumentSession {
public:
    [[nodiscard]] bool start()
    {
        // Before any environment of one case: SANE keeps the first configuration it sees.
        useSaneTestScanner();
        return DocumentSession::start();
    }

    // `filterIndex`: the file type the open dialog offers first, as the settings keep it.
    [[nodiscard]] bool open(const QString& filterIndex)
    {
        if (!DocumentSession::open()) {
            return false;
        }
        notes_ = std::make_unique<RecordingNotifier>();
        crossing_ = std::make_unique<ui::CrossThreadNotifier>();
        chooser_ = std::make_unique<RecordingFileChooser>();
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"),
                  QStringLiteral("test:0"));
        salvo_ini({}, QStringLiteral("CONFIGURACION"), QStringLiteral("INDICE_ABRIR"), filterIndex);
        return true;
    }

    void close()
    {
        chooser_.reset();
        crossing_.reset();
        notes_.reset();
        DocumentSession::close();
    }

    [[nodiscard]] RecordingNotifier& notes() const { return *notes_; }
    [[nodiscard]] RecordingFileChooser& chooser() const { return *chooser_; }

private:
    std::unique_ptr<RecordingNotifier> notes_;
    // Work aside tells the recorder on the test's thread, as the program's boxes are.
    std::unique_ptr<ui::CrossThreadNotifier> crossing_;
    std::unique_ptr<RecordingFileChooser> chooser_;
};

} // namespace tramidoc::test
