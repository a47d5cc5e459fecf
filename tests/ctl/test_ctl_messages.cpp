// What the command line says when a disk is full, the catalogue is locked or a folder may not
// be written: a Spanish sentence naming the place and what to do, the reading going on.
#include "data/db_conn.h"
#include "support/ctl_program.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

using tramidoc::test::IsolatedEnvironment;
using tramidoc::test::SmallDisk;
using Run = tramidoc::test::ProgramRun;
using tramidoc::test::ctlOk;

namespace {

constexpr int kDotsPerMeter200Dpi = 7874;
// Bytes a child may write to one file where no small disk can be mounted: more than the index
// of the catalogue's log takes, less than a busy page's image.
constexpr rlim_t kFileLimit = 48 * 1024;

// An A4 page of black and white squares of 6 pixels at 200 dpi, written as BMP: too coarse to be
// specks, too many edges to pack small.
QString writeBusyPage(const QString& path)
{
    QImage page(1654, 2339, QImage::Format_Grayscale8);
    page.fill(255);
    QRandomGenerator random(35);
    for (int y = 0; y + 6 <= page.height(); y += 6) {
        for (int x = 0; x + 6 <= page.width(); x += 6) {
            if (random.bounded(2) == 0) {
                for (int dy = 0; dy < 6; ++dy) {
                    for (int dx = 0; dx < 6; ++dx) {
                        page.setPixel(x + dx, y + dy, 0);
                    }
                }
            }
        }
    }
    QImage out = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    out.setDotsPerMeterX(kDotsPerMeter200Dpi);
    out.setDotsPerMeterY(kDotsPerMeter200Dpi);
    if (!out.save(path, "BMP")) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// How a child command line runs: with a limit on the size of the files it writes (and the
// signal of that limit ignored, so that the write fails instead), or as the user nobody.
struct Child {
    rlim_t fileLimit = RLIM_INFINITY;
    bool asNobody = false;
};

Run ctlAs(const Child& child, const QStringList& arguments)
{
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    QProcess process;
    process.setChildProcessModifier([child, uid, gid] {
        if (child.fileLimit != RLIM_INFINITY) {
            const rlimit limit{child.fileLimit, child.fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        if (child.asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(126);
        }
    });
    process.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
    Run run;
    if (process.waitForFinished(120000)) {
        run.code = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The person's lines of standard error: the log's lines (what the engine or the system said)
// are left out.
QString told(const QString& err)
{
    QStringList kept;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("tramidoc.motor: ")) && line != QLatin1String("100%")) {
            kept << line;
        }
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

// A small page at 200 dpi with one black block, written as BMP: its image fits in any buffer.
QString writeSmallPage(const QString& path)
{
    QImage page(400, 300, QImage::Format_Mono);
    page.fill(1);
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 200; ++x) {
            page.setPixel(x, y, 0);
        }
    }
    page.setDotsPerMeterX(kDotsPerMeter200Dpi);
    page.setDotsPerMeterY(kDotsPerMeter200Dpi);
    if (!page.save(path, "BMP")) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QStringList importArguments(const QString& file, const QString& numero)
{
    return {QStringLiteral("import"),
            file,
            QStringLiteral("--tipo"),
            QStringLiteral("6"),
            QStringLiteral("--numero"),
            numero,
            QStringLiteral("--fecha"),
            QStringLiteral("01/02/2024"),
            QStringLiteral("--pais"),
            QStringLiteral("276"),
            QStringLiteral("--conservar-blancas")};
}

} // namespace

class TestCtlMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;

    [[nodiscard]] QString working() const { return env_->path(QStringLiteral("data/tramidoc")); }

    [[nodiscard]] QStringList listed() const
    {
        const Run list =
            ctlOk({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1")});
        return list.code == 0 ? list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                              : QStringList{QStringLiteral("falló: ") + list.err};
    }

private slots:
    void init()
    {
        env_ = tramidoc::test::ctlEnvironment();
        const QString runtime = env_->path(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QCOMPARE(ctlOk({QStringLiteral("init")}).code, 0);
    }

    void cleanup() { env_.reset(); }

    // The image folder's disk is full: the import says so naming the folder, and leaves neither
    // a document nor an empty image behind (a small image, which a write buffer holds, too).
    void fullImageFolder_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("busy page") << true;
        QTest::newRow("small page") << false;
    }

    void fullImageFolder()
    {
        QFETCH(bool, busy);
        const QString folder = env_->path(QStringLiteral("imagenes_llenas"));
        const std::unique_ptr<SmallDisk> disk = SmallDisk::mount(folder, 256 * 1024);
        Child child;
        if (disk) {
            disk->fill();
        } else if (busy) {
            QDir().mkpath(folder);
            child.fileLimit = kFileLimit;
        } else {
            QSKIP("a small image needs a disk of its own, which cannot be mounted here");
        }
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("directorio"), folder})
                     .code,
                 0);
        const QString file = env_->path(QStringLiteral("pagina.bmp"));
        const QString page = busy ? writeBusyPage(file) : writeSmallPage(file);
        const Run import = ctlAs(child, importArguments(page, QStringLiteral("A1")));
        QCOMPARE(import.code, 1);
        QCOMPARE(told(import.err),
                 QStringLiteral("error: No hay espacio en el disco de la carpeta de imágenes \"") +
                     folder +
                     QStringLiteral("\"; libere espacio en ese disco y vuelva a intentarlo"));
        QVERIFY2(import.err.contains(QStringLiteral("tramidoc.motor: ")), qPrintable(import.err));
        QCOMPARE(listed(), QStringList{});
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.img")}, QDir::Files), QStringList{});
    }

    // A document written out to a full disk: the export fails, saying why, and leaves no empty
    // file that would pass for the document.
    void exportToAFullDisk()
    {
        const QString page = writeSmallPage(env_->path(QStringLiteral("pagina.bmp")));
        QCOMPARE(ctlOk(importArguments(page, QStringLiteral("A1"))).code, 0);
        const QString folder = env_->path(QStringLiteral("salida_llena"));
        const std::unique_ptr<SmallDisk> disk = SmallDisk::mount(folder, 64 * 1024);
        if (!disk) {
            QSKIP("a small file needs a disk of its own, which cannot be mounted here");
        }
        disk->fill();
        const QString target = folder + QStringLiteral("/documento.tif");
        const Run exported =
            tramidoc::test::ctl({QStringLiteral("export"), QStringLiteral("1"), target});
        QCOMPARE(exported.code, 1);
        QCOMPARE(told(exported.err),
                 QStringLiteral("error: No se pudo escribir el archivo \"") + target +
                     QStringLiteral("\": no hay espacio en el disco; libere espacio y vuelva a "
                                    "intentarlo"));
        QVERIFY(!QFile::exists(target));
    }

    // The catalogue's disk is full: what reads it goes on, what writes it says that the disk of
    // that catalogue has no room.
    void fullCatalogue()
    {
        const QString page = writeBusyPage(env_->path(QStringLiteral("pagina.bmp")));
        QCOMPARE(ctlOk(importArguments(page, QStringLiteral("A1"))).code, 0);
        const QStringList before = listed();
        QCOMPARE(before.size(), 1);

        const QString folder = env_->path(QStringLiteral("catalogo_lleno"));
        const std::unique_ptr<SmallDisk> disk = SmallDisk::mount(folder, 1024 * 1024);
        Child child;
        if (!disk) {
            QDir().mkpath(folder);
            child.fileLimit = 4096;
        }
        const QString file = folder + QStringLiteral("/tramidoc.db");
        QVERIFY(QFile::rename(working() + QStringLiteral("/tramidoc.db"), file));
        QFile odbc(env_->path(QStringLiteral("odbc.ini")));
        QVERIFY(odbc.open(QIODevice::ReadOnly));
        QByteArray sources = odbc.readAll();
        odbc.close();
        sources.replace(QFile::encodeName(working() + QStringLiteral("/tramidoc.db")),
                        QFile::encodeName(file));
        QVERIFY(odbc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        odbc.write(sources);
        odbc.close();
        if (disk) {
            disk->fill();
        }

        const Run list = ctlAs(
            child, {QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1")});
        QVERIFY2(list.code == 0, qPrintable(list.err));
        QCOMPARE(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), before);
        const Run folders = ctlAs(child, {QStringLiteral("folders")});
        QVERIFY2(folders.code == 0, qPrintable(folders.err));
        QVERIFY(folders.out.contains(QStringLiteral("Pendientes de envío")));

        const Run add = ctlAs(
            child, {QStringLiteral("folder"), QStringLiteral("add"), QStringLiteral("Nueva")});
        QCOMPARE(add.code, 1);
        QCOMPARE(told(add.err),
                 QStringLiteral("error: No hay espacio en el disco de la base de datos \"") + file +
                     QStringLiteral("\"; libere espacio en ese disco y vuelva a intentarlo"));
    }

    // Another workstation holds the catalogue's write lock: the person is told so in Spanish, the
    // engine's words go to the log.
    void lockedCatalogue()
    {
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("BASEDATOS/ESPERA_BLOQUEO"), QStringLiteral("0")})
                     .code,
                 0);
        tramidoc::DBConn other;
        tramidoc::TDBParameters catalogue;
        catalogue.Path = working() + QStringLiteral("/tramidoc.db");
        QVERIFY(other.Connect(catalogue));
        other.BeginTransaction();
        const Run add = tramidoc::test::ctl(
            {QStringLiteral("folder"), QStringLiteral("add"), QStringLiteral("Nueva")});
        other.RollbackTransaction();
        QCOMPARE(add.code, 1);
        QCOMPARE(told(add.err), QStringLiteral("error: La base de datos está ocupada por otro "
                                               "puesto; vuelva a intentarlo en unos momentos"));
        QVERIFY2(add.err.contains(QStringLiteral("tramidoc.motor: HY000: database is locked")),
                 qPrintable(add.err));
    }

    // An image folder the person may not write in: the reason in Spanish with what to do.
    void unwritableImageFolder()
    {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::geteuid() != 0) {
            QSKIP("needs root and the user nobody");
        }
        const QString folder = env_->path(QStringLiteral("imagenes_ajenas"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("directorio"), folder})
                     .code,
                 0);
        const QString page = writeBusyPage(env_->path(QStringLiteral("pagina.bmp")));
        // Everything is the person's but the image folder, which stays root's and read-only to
        // others.
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   {QStringLiteral("-R"),
                                    QStringLiteral("%1:%2").arg(nobody->pw_uid).arg(nobody->pw_gid),
                                    env_->root()}),
                 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 0) == 0);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
        const Run import = ctlAs({.asNobody = true}, importArguments(page, QStringLiteral("A1")));
        QCOMPARE(import.code, 1);
        QCOMPARE(told(import.err),
                 QStringLiteral("error: No se pudo grabar la imagen \"") + folder +
                     QStringLiteral("/00000001.img\": no tiene permiso para usar ese archivo o "
                                    "carpeta; pida acceso a quien administra el equipo"));
    }
};

QTEST_GUILESS_MAIN(TestCtlMessages)
#include "test_ctl_messages.moc"
