#include "ui/shared/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

namespace tramidoc::ui {

namespace {

// Texts whose context Qt 6 renamed, which translations made for the former one ("Folder" of the
// file dialog's type column, under QAbstractFileIconProvider since Qt 6) do not name yet: they
// are looked up under their former context.
class RenamedContexts final : public QTranslator {
public:
    explicit RenamedContexts(const QTranslator& translations, QObject* parent)
        : QTranslator(parent), translations_(translations)
    {
    }

    [[nodiscard]] bool isEmpty() const override { return false; }

    [[nodiscard]] QString translate(const char* context, const char* sourceText,
                                    const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        const QString own = translations_.translate(context, sourceText, disambiguation, n);
        return !own.isEmpty()
                   ? own
                   : translations_.translate("QFileDialog", sourceText, disambiguation, n);
    }

private:
    const QTranslator& translations_;
};

} // namespace

QLocale qtTextsLocale(const QLocale& system)
{
    return system.language() == QLocale::Spanish ? system : QLocale(QLocale::Spanish);
}

bool installQtTranslations(const QLocale& system)
{
    const QLocale locale = qtTextsLocale(system);
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, which reads it until it ends.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        QTextStream(stderr) << "tramidoc: no se encontraron las traducciones de Qt al español "
                               "(qtbase_es.qm en "
                            << folder << "); los textos de Qt quedan en inglés" << Qt::endl;
        return false;
    }
    // Installed last, so asked first; it answers only what the translations miss.
    QCoreApplication::installTranslator(new RenamedContexts(*translator, translator));
    return true;
}

} // namespace tramidoc::ui
