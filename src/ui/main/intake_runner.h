#pragma once

#include "intake/intake.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace tramidoc {
class IntakeTrigger;
}

namespace tramidoc::ui {

class AsideWork;
struct RunningLook;

// The intake folder watched while the program is open: each look runs aside, one at a time, on
// the intake's own session, and the window hears of the documents that arrived. The session's
// connections are opened on the window's thread (`connect`, as ProgramSession::connect does it:
// the connections' shared record is the window's), and brought up to date aside.
class IntakeRunner : public QObject {
    Q_OBJECT

public:
    IntakeRunner(SessionOpener connect, QObject* parent = nullptr);
    ~IntakeRunner() override;
    Q_DISABLE_COPY_MOVE(IntakeRunner)

    // Reads the folder and interval settings again (after the configuration dialog); a change
    // of folder starts a new intake, none stops watching.
    void restart();
    // The documents the intake brought in since the program started.
    [[nodiscard]] int arrived() const { return arrived_; }

signals:
    // After a look that brought new documents in, with the run's count and the earliest date
    // among the look's documents.
    void documentsArrived(int total, const QDate& oldest);
    // A look that could not be done (the folder missing, the catalogue away), with the reason.
    void lookFailed(const QString& reason);

private:
    void look();
    void lookEnded(const IntakePass& pass, const std::exception_ptr& failure);

    SessionOpener connect_;
    QString folder_;
    int interval_ = 0;
    std::shared_ptr<RunningLook> runningLook_;
    std::shared_ptr<Intake> intake_;
    std::unique_ptr<IntakeTrigger> trigger_;
    std::shared_ptr<AsideWork> running_;
    bool again_ = false; // a look was asked for while one ran
    int arrived_ = 0;
};

} // namespace tramidoc::ui
