#include "ui/shared/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

namespace tramidoc::ui {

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
    return true;
}

} // namespace tramidoc::ui
