#include "ui/main/background_reading.h"

#include "catalogue/configuration.h"
#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "data/db_conn.h"
#include "reading/document_reading.h"
#include "reading/stored_reading.h"
#include "ui/shared/work_aside.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <exception>

namespace tramidoc::ui {

namespace {

// The program starts without the reading's load; then a round every ten minutes.
constexpr int kFirstDelayMs = 30 * 1000;
constexpr int kRoundEveryMs = 10 * 60 * 1000;
// Documents of one round, newest first: a round ends, and the next sees new ones.
constexpr int kRoundDocuments = 200;

} // namespace

BackgroundReading::BackgroundReading(const CatalogueArea& catalogue, QObject* parent)
    : QObject(parent), catalogue_(catalogue), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        startRound();
        timer_->start(kRoundEveryMs);
    });
}

BackgroundReading::~BackgroundReading()
{
    if (!work_) {
        return;
    }
    // The round writes through a connection of its own to the catalogue: it must be over before
    // the catalogue goes. Asked to stop, it ends within the word being recognised.
    work_->cancel();
    while (work_->running()) {
        QThread::msleep(5);
    }
}

void BackgroundReading::schedule()
{
    timer_->start(kFirstDelayMs);
}

bool BackgroundReading::running() const
{
    return work_ && work_->running();
}

bool BackgroundReading::startRound()
{
    const ConfigurationSettings settings = ConfigurationSettings::read();
    if (running() || settings.noLeer != 0) {
        return false;
    }
    auto result = std::make_shared<StoredReading>();
    work_ = runThenCallBack(
        this,
        // Values only: "Configuracion" stores the session's record on this thread meanwhile.
        [parameters = catalogue_.connection.parameters(),
         config = catalogue_.configuration.snapshot(), languages = settings.idiomasLectura,
         result](AsideWork& aside) {
            QThread* thread = QThread::currentThread();
            thread->setPriority(QThread::IdlePriority);
            // The pool's thread serves other work after this.
            const auto restore =
                qScopeGuard([thread] { thread->setPriority(QThread::NormalPriority); });
            DBConn connection;
            if (!connection.Connect(parameters, QStringLiteral("_lectura"))) {
                throw Error(QStringLiteral("no se pudo abrir el catálogo"));
            }
            // One worker, this idle thread: the reading never takes more than one core.
            *result = readStoredDocuments(
                connection, config, languages, kRoundDocuments, {},
                [&aside] { return aside.cancelled(); }, 1);
        },
        [this, result](const std::exception_ptr& failure) {
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const Error& e) {
                    logReadingFailure(QStringLiteral("los documentos guardados"), e.message());
                }
            }
            emit roundEnded(result->read, result->total);
        });
    return true;
}

} // namespace tramidoc::ui
