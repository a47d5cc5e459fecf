#pragma once

#include "intake/claim_folder.h"
#include "intake/file_import.h"
#include "intake/file_readiness.h"
#include "intake/intake_folder.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tramidoc {

class ProgramSession;

// Opens the session an intake imports through; nullptr when a connection failed.
using SessionOpener = std::function<std::unique_ptr<ProgramSession>()>;

// How an intake watches its folder.
struct IntakeOptions {
    QString folder;
    // How long a file must stay unchanged before it is taken: longer than a scanner pauses
    // between the pages it sends, short enough that a file waits for little else.
    std::chrono::milliseconds settle{std::chrono::seconds(2)};
    // How old another host's beat must be for its claim to be taken back.
    std::chrono::seconds abandonAfter{std::chrono::minutes(10)};
    // Each line of the log, besides the folder's own `entrada.log`; may be empty.
    std::function<void(const QString&)> log;
};

// The options for `folder` (the setting's when empty): the settling wait may be shortened by
// the environment value TRAMIDOC_ENTRADA_ESPERA_MS, as the tests do.
[[nodiscard]] IntakeOptions intakeOptions(const QString& folder = {});
// Seconds between two looks, as the setting gives them.
[[nodiscard]] int intakeInterval();

// What one look at the folder did.
struct IntakePass {
    QList<qint64> imported; // the new documents, in the order they were made
    QDate oldest;           // the earliest date among them, null when none came in
    int duplicates = 0;
    int refused = 0;
    // Files seen that have not settled yet (or were put back): another look is due soon.
    bool settling = false;
};

// The intake folder's watcher: each look imports every waiting file that has settled, after
// claiming it, and files it under `procesados/` or `rechazados/`. Files of a claim left by a
// watcher that died are taken back; a file whose content was imported before is filed as a
// duplicate, so that a crash at any point leaves each file imported once or waiting.
class Intake {
public:
    Intake(IntakeOptions options, SessionOpener open);
    ~Intake();
    Q_DISABLE_COPY_MOVE(Intake)

    // One look; raises Error when the folder or the catalogue cannot be reached (the files stay
    // where they were).
    IntakePass pass();
    [[nodiscard]] const IntakeOptions& options() const { return options_; }

    // The names of the files the folder takes, by their ending.
    [[nodiscard]] static bool takesName(const QString& name);
    // How many files' pages this watcher has read: a file whose save is tried again is read once.
    [[nodiscard]] int filesRead() const { return filesRead_; }

private:
    void look(IntakePass& result);
    void lookWithSession(IntakePass& result);
    // Imports a claimed file and files it; `settled` is what the waiting file looked like.
    void finish(const QString& claimed, const QString& name, const FileState* settled,
                IntakePass& result);
    // Moves a claimed file back among the waiting ones; the path it landed at.
    QString putBack(const QString& claimed, const QString& name);
    // Moves a claimed file to `folder`; when it cannot be filed there, leaves it waiting, said
    // once, so that the files after it go on. Answers whether it was filed.
    bool file(const QString& claimed, const QString& name, const QString& folder,
              const std::optional<QString>& reason);
    void log(const QString& text);

    IntakeOptions options_;
    SessionOpener open_;
    IntakeFolder folder_;
    ClaimFolder claim_;
    FileReadiness readiness_;
    std::unique_ptr<ProgramSession> session_;
    std::chrono::steady_clock::time_point lastBeat_;
    QSet<QString> skipped_; // told once
    // Files that could not be filed, left waiting (or in the claim, when even that failed) as
    // they were when left: not taken again until they change.
    QHash<QString, FileState> leftWaiting_;
    QSet<QString> leftClaimed_;
    std::optional<KeptImport> kept_;
    int filesRead_ = 0;
    bool catalogueLost_ = false; // a look failed on the catalogue: its return is told
};

} // namespace tramidoc
