#include "ui/shared/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

namespace tramidoc::ui {

namespace {

// Qt's translations, with the texts whose context Qt 6 renamed looked up under their former one
// where the translations made for it do not name the new one yet ("Folder" of the file dialog's
// type column, under QAbstractFileIconProvider since Qt 6).
class QtTranslations final : public QTranslator {
public:
    using QTranslator::QTranslator;

    [[nodiscard]] QString translate(const char* context, const char* sourceText,
                                    const char* disambiguation, int n) const override
    {
        const QString found = QTranslator::translate(context, sourceText, disambiguation, n);
        if (!found.isEmpty() || qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return found;
        }
        return QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
    }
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
    auto* translator = new QtTranslations(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        QTextStream(stderr) << "tramidoc: no se encontraron las traducciones de Qt al español "
                               "(qtbase_es.qm en "
                            << folder << "); los textos de Qt quedan en inglés" << Qt::endl;
        return false;
    }
    return true;
}

} // namespace tramidoc::ui
