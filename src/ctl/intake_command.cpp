/*
 * Runs the watch command, which looks at an intake folder again and again from an event loop. The
 * trigger says when a look is due, the intake does one pass, and the outcome goes back to the
 * trigger, which sets the next wait. Failures are reported and retried instead of ending the
 * command.
 */
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "intake/intake.h"
#include "intake/intake_trigger.h"

#include <QEventLoop>
#include <QTextStream>

#include <chrono>
#include <exception>

namespace tramidoc::ctl {

namespace {

// A settling file is looked at again just after its wait.
constexpr int kAfterSettleMs = 100;

int watch(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    if (args.positional().size() > 1) {
        throw Error(QStringLiteral("Uso: watch [CARPETA]"));
    }
    // Without an argument, value(0) gives an empty string instead of failing as first() would.
    IntakeOptions options = intakeOptions(args.positional().value(0));
    if (options.folder.isEmpty()) {
        throw Error(QStringLiteral("No hay carpeta de entrada: indíquela o guárdela con "
                                   "tramidocctl config set IMPORTACION/CARPETA_ENTRADA CARPETA"));
    }
    // Qt::endl flushes each line, so a reader of a pipe or log sees it at once.
    options.log = [](const QString& line) { QTextStream(stdout) << line << Qt::endl; };
    const int settleMs = static_cast<int>(options.settle.count());
    // The switches are captured by copy, and the intake is given a way to open sessions, not an
    // open one.
    Intake intake(options, [switches] { return openSession(switches); });
    IntakeTrigger trigger(options.folder, intakeInterval());
    // An event handler: nothing it raises may end the watch, which must go on.
    const auto look = [&] {
        QString failure;
        try {
            const IntakePass pass = intake.pass();
            trigger.succeeded();
            // With a settle time of 2000 ms the next look is asked for after 2100 ms.
            if (pass.settling) {
                trigger.soon(settleMs + kAfterSettleMs);
            }
            return;
        } catch (const Error& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("Error inesperado en la carpeta de entrada");
        }
        // Calling failed() both records the failure with the trigger and returns the pause told to
        // the user.
        const auto pause = std::chrono::duration_cast<std::chrono::seconds>(trigger.failed());
        try {
            notifier().error(failure + QStringLiteral(" (nuevo intento dentro de %1 s)")
                                           .arg(formats::integer(pause.count())));
        } catch (...) {
            // Telling must not end the watch either.
        }
    };
    QEventLoop loop;
    QObject::connect(&trigger, &IntakeTrigger::due, &loop, look);
    // The first look is made directly, so files already waiting need no due signal. The handler
    // holds references to locals, which live on while exec() blocks here.
    look();
    return loop.exec();
}

const CommandRegistrar watchCommand{{
    QStringLiteral("watch"),
    QStringLiteral("watch [CARPETA]"),
    QStringLiteral("importa cada archivo TIFF, JPEG, BMP, GIF o PDF que llega a la carpeta de "
                   "entrada (la indicada o IMPORTACION/CARPETA_ENTRADA) como documento pendiente "
                   "y lo archiva en procesados/ o rechazados/; no termina"),
    watch,
}};

} // namespace

} // namespace tramidoc::ctl
