// The desktop program watching the intake folder while it is open: a file dropped there becomes a
// pending document that the shown "Pendientes de envío" lists without anyone asking.
#include "catalogue/configuration_settings.h"
#include "catalogue/system_folders.h"
#include "data/db_conn.h"
#include "support/window_fixture.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

constexpr int kDotsPerMeter200Dpi = 7874;
// Only a hang guard: the look runs aside and takes a moment.
constexpr int kArrivalLimitMs = 60000;

} // namespace

class TestIntakeWindow : public QObject {
    Q_OBJECT

    test::WindowFixture fixture_{{.homePerCase = true}};
    std::unique_ptr<TPrincipal> principal_;

    // Sessions on connections of their own to the fixture's catalogue and reference database,
    // as the program opens them for its intake (the look brings them up to date).
    [[nodiscard]] SessionOpener opener() const
    {
        const QString catalogue = fixture_.catalogue().Alias();
        const QString reference = fixture_.reference().Alias();
        return [catalogue, reference]() -> std::unique_ptr<ProgramSession> {
            auto catalogueDb = test::EngineDatabases::connectTo(catalogue);
            auto referenceDb = test::EngineDatabases::connectTo(reference);
            if (!catalogueDb || !referenceDb) {
                return nullptr;
            }
            return ProgramSession::onConnections(std::move(catalogueDb), std::move(referenceDb));
        };
    }

    [[nodiscard]] int listed() const
    {
        return principal_->findChild<QAbstractItemView*>(QStringLiteral("imagenes"))
            ->model()
            ->rowCount();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(fixture_.start(), qPrintable(fixture_.error()));
        fixture_.environment().setVariable("TRAMIDOC_ENTRADA_ESPERA_MS", QByteArray("200"));
    }

    void init()
    {
        fixture_.beginCase();
        QVERIFY(fixture_.openSession());
    }

    void cleanup()
    {
        principal_.reset();
        fixture_.close();
    }

    void droppedFileAppearsInPendientes()
    {
        const QString folder = fixture_.home().path(QStringLiteral("entrada"));
        QVERIFY(QDir().mkpath(folder));
        setting_keys::kIntakeFolder.write(folder);
        principal_ = abrirPrincipal(fixture_.session(), false);
        principal_->show();
        principal_->startIntake(opener());
        QVERIFY(principal_->carpetas().showsFolder(folderId(SystemFolder::Pendientes)));
        QCOMPARE(listed(), 0);

        QImage page(400, 300, QImage::Format_Mono);
        page.fill(1);
        page.setDotsPerMeterX(kDotsPerMeter200Dpi);
        page.setDotsPerMeterY(kDotsPerMeter200Dpi);
        QVERIFY(page.save(fixture_.home().path(QStringLiteral("escaneo.bmp")), "BMP"));
        QVERIFY(QFile::rename(fixture_.home().path(QStringLiteral("escaneo.bmp")),
                              folder + QStringLiteral("/escaneo.bmp")));

        QTRY_COMPARE_WITH_TIMEOUT(listed(), 1, kArrivalLimitMs);
        const QModelIndex row =
            principal_->findChild<QAbstractItemView*>(QStringLiteral("imagenes"))
                ->model()
                ->index(0, 0);
        QCOMPARE(fixture_.scalar(QStringLiteral("select numero from SCAN0002")),
                 QStringLiteral("escaneo"));
        QVERIFY(row.isValid());
        QCOMPARE(principal_->findChild<QLabel*>(QStringLiteral("entrada"))->text(),
                 QStringLiteral("Entrada: 1 documentos nuevos"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/procesados/escaneo.bmp")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/escaneo.bmp")));
    }

    // Files dated long before "Desde:" become documents of their files' dates: the filter moves
    // back to the oldest so that the list shows them all, and the status line says so.
    void oldDocumentsMoveTheFilterBack()
    {
        const QString folder = fixture_.home().path(QStringLiteral("entrada"));
        QVERIFY(QDir().mkpath(folder));
        setting_keys::kIntakeFolder.write(folder);
        principal_ = abrirPrincipal(fixture_.session(), false);
        principal_->show();
        const QDate desde = principal_->carpetas().desde();
        principal_->startIntake(opener());
        QVERIFY(principal_->carpetas().showsFolder(folderId(SystemFolder::Pendientes)));

        const QList<QDate> dates{QDate(2019, 8, 20), QDate(2015, 6, 1), QDate(2023, 1, 31)};
        for (int i = 0; i < dates.size(); ++i) {
            // Each page its own, or the intake takes the later ones for copies of the first.
            QImage page(400, 300, QImage::Format_Mono);
            page.fill(1);
            for (int x = 0; x < 40; ++x) {
                page.setPixel(40 + 100 * i + x, 150, 0);
            }
            page.setDotsPerMeterX(kDotsPerMeter200Dpi);
            page.setDotsPerMeterY(kDotsPerMeter200Dpi);
            const QString name = QStringLiteral("hoja%1.bmp").arg(i + 1);
            const QString written = fixture_.home().path(name);
            QVERIFY(page.save(written, "BMP"));
            QFile file(written);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(dates[i], QTime(10, 0)),
                                     QFileDevice::FileModificationTime));
            file.close();
            QVERIFY(QFile::rename(written, folder + QLatin1Char('/') + name));
        }

        QTRY_COMPARE_WITH_TIMEOUT(listed(), 3, kArrivalLimitMs);
        QVERIFY(desde > QDate(2023, 1, 31));
        QCOMPARE(principal_->carpetas().desde(), QDate(2015, 6, 1));
        QCOMPARE(fixture_.scalar(QStringLiteral("select min(fecha) from SCAN0002")),
                 QStringLiteral("20150601"));
        QCOMPARE(principal_->findChild<QLabel*>(QStringLiteral("entrada"))->text(),
                 QStringLiteral("Entrada: 3 documentos nuevos"));
        const auto* aviso = principal_->findChild<QLabel*>(QStringLiteral("aviso"));
        QVERIFY(aviso != nullptr);
        QCOMPARE(aviso->text(), QStringLiteral("Desde: se movió al 01/06/2015 para mostrar lo que "
                                               "llegó por la entrada"));
    }
};

QTEST_MAIN(TestIntakeWindow)
#include "test_intake_window.moc"
