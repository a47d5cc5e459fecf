/*
 * Runs one command of the command-line program: the first argument names it, the rest are handed
 * to its run function, and the result becomes the exit code. Commands come from a registry that a
 * module, loaded only on demand, can extend. Help and version are answered before any command is
 * looked up. The exit code is 2 when no known command is given and 1 when a command raises an
 * error.
 */
#include "common/error.h"
#include "common/notifier.h"
#include "common/page_memory.h"
#include "common/program_identity.h"
#include "ctl/command_plugin.h"
#include "ctl/command_registry.h"
#include "ctl/local_file.h"
#include "data/engine_messages.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <exception>

namespace {

// The command named `name`, looked up among the program's own first and then in the module of
// the other commands; null when neither has it.
const tramidoc::ctl::Command* findCommand(const QString& name)
{
    // The first pass searches what is registered already, so a command found there never loads the
    // module. Only after a miss is the module loaded and the registry searched again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& command : tramidoc::ctl::commands()) {
            if (command.name == name) {
                return &command;
            }
        }
        if (pass == 0) {
            try {
                tramidoc::ctl::loadDocumentCommands();
            } catch (const tramidoc::Error&) {
                break; // told with the unknown order
            }
        }
    }
    return nullptr;
}

// The other commands are still listed and run without the module: its failure is told, not raised.
void loadOrTell(QTextStream& err)
{
    try {
        tramidoc::ctl::loadDocumentCommands();
    } catch (const tramidoc::Error& e) {
        err << "tramidocctl: no se pudieron cargar las órdenes de documentos: " << e.message()
            << '\n';
    }
}

void printHelp(QTextStream& out, QTextStream& err)
{
    loadOrTell(err);
    out << "Uso: tramidocctl ORDEN [ARGUMENTOS]\n"
           "El compañero de Tramidoc para la línea de órdenes: puesta en marcha y trabajo "
           "diario en guiones.\n\n"
           "Opciones:\n"
           "  --help      muestra este texto\n"
           "  --version   muestra la versión\n";
    // A copy is sorted, leaving the registry in its own order.
    auto sorted = tramidoc::ctl::commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!sorted.empty()) {
        out << "\nÓrdenes:\n";
    }
    for (const auto& command : sorted) {
        out << "  " << command.usage << "\n      " << command.summary << '\n';
    }
}

} // namespace

int main(int argc, char* argv[])
{
    tramidoc::keepFreedPageMemory();
    QCoreApplication app(argc, argv);
    // Has to come before a command runs, since existingFile looks up the original bytes there.
    tramidoc::ctl::keepArgumentBytes(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tramidoc"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvalia"));
    // Shares the desktop program's settings.
    tramidoc::program::setExecutableFileName(QStringLiteral("tramidoc"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
        printHelp(out, err);
        // Help that was asked for is a success (0); help shown because no argument came is a usage
        // error (2).
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "tramidocctl " << tramidoc::program::versionText() << '\n';
        return 0;
    }
    // Takes the name off the list, so the command receives only its own arguments.
    const QString name = args.takeFirst();
    if (const tramidoc::ctl::Command* command =
            findCommand(tramidoc::ctl::currentCommandName(name))) {
        // Whatever a command raises is printed, never left to end the process.
        try {
            return command->run(args);
        } catch (const tramidoc::ctl::ExitRequest& request) {
            // Carries a chosen exit code and no text: whoever raised it has already given the
            // message.
            return request.code;
        } catch (const tramidoc::Error& e) {
            tramidoc::notifier().error(tramidoc::engine_messages::forPerson(e));
        } catch (const std::exception& e) {
            tramidoc::notifier().error(
                tramidoc::engine_messages::forPerson(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            tramidoc::notifier().error(QStringLiteral("error inesperado"));
        }
        return 1;
    }
    // findCommand keeps quiet about a module that failed to load. Loading again here tells the
    // reason, which may be why the order is unknown.
    loadOrTell(err);
    err << "tramidocctl: orden desconocida \"" << name << "\"; vea tramidocctl --help\n";
    return 2;
}
