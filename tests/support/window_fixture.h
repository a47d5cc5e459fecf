#pragma once

#include "session/program_session.h"
#include "support/engine_database.h"
#include "support/isolated_environment.h"
#include "support/mono_page.h"
#include "support/recording_file_chooser.h"
#include "support/recording_notifier.h"
#include "ui/shared/cross_thread_notifier.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tramidoc::test {

// What a WindowFixture adds to its suite and to each case.
struct WindowFixtureOptions {
    // SANE's test scanner is a device; set before any case's environment, since SANE keeps the
    // first configuration it sees.
    bool testScanner = false;
    // Each case gets a home of its own (settings, working folders): every case is a first start.
    bool homePerCase = false;
};

// What the windows' suites stand on: one engine for the process; per case a recording notifier
// and file chooser (and a home of its own when asked); a session of the program's objects on
// fresh connections, a new catalogue and reference database with the catalogue's images in a
// folder of their own; statements on the catalogue.
class WindowFixture {
public:
    explicit WindowFixture(WindowFixtureOptions options = {});
    ~WindowFixture();
    Q_DISABLE_COPY_MOVE(WindowFixture)

    // Starts the engine; false, with the reason in error(), when it could not be started.
    [[nodiscard]] bool start();
    [[nodiscard]] const QString& error() const { return engine_->error(); }
    // The suite's own home, settings and working folder, for the whole run.
    [[nodiscard]] IsolatedEnvironment& environment() const { return engine_->environment(); }
    // The case's home: its own with homePerCase, otherwise the suite's.
    [[nodiscard]] IsolatedEnvironment& home() const;

    // Begins a case (its home, notifier and file chooser) and opens a session; false when the
    // databases could not be made. `prepareReference` runs on the reference database, made with
    // the data the program ships, before the session reads its lists.
    [[nodiscard]] bool open(const std::function<void(DBConn&)>& prepareReference = {});
    // Closes the session and ends the case.
    void close();

    // The two halves of open() and close(), for a suite whose cases share one session or open it
    // in the case itself.
    void beginCase();
    void endCase();
    [[nodiscard]] bool openSession(const std::function<void(DBConn&)>& prepareReference = {});
    void closeSession();

    [[nodiscard]] ProgramSession& session() const { return *session_; }
    [[nodiscard]] DBConn& catalogue() const { return session_->catalogue().connection; }
    // The customs reference database the session reads its lists from.
    [[nodiscard]] DBConn& reference() const { return *reference_; }
    [[nodiscard]] RecordingNotifier& notes() const { return *notes_; }
    [[nodiscard]] RecordingFileChooser& chooser() const { return *chooser_; }

    // The document record the editor saves through, and the file it stores document `id` in.
    [[nodiscard]] TImagen& image() const { return session_->document().document; }
    [[nodiscard]] QString imageFile(qint64 id) const;
    // A document of `pages` dated today, saved through the record as the editor saves it.
    qint64 addImage(const QString& numero, const std::vector<TPaginaImagen>& pages);

    // support/statements.h on the catalogue.
    void exec(const QString& statement) const;
    [[nodiscard]] QString scalar(const QString& statement) const;

private:
    WindowFixtureOptions options_;
    std::unique_ptr<EngineDatabases> engine_;
    std::unique_ptr<IsolatedEnvironment> home_;
    std::unique_ptr<RecordingNotifier> notes_;
    // Work aside tells the recorder on the test's thread, as the program's boxes are.
    std::unique_ptr<ui::CrossThreadNotifier> crossing_;
    std::unique_ptr<RecordingFileChooser> chooser_;
    std::unique_ptr<ProgramSession> session_;
    QString imageFolder_;
    DBConn* reference_ = nullptr; // owned by the session
    int sessions_ = 0;
};

} // namespace tramidoc::test
