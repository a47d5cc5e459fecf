/*
 * Builds the surroundings of a window test in layers: start() brings up the engine, beginCase()
 * the recorders, openSession() the databases and the program's objects. close() takes the last two
 * down in the opposite order. The statement and document helpers work through the open session, so
 * they need one.
 */
#include "support/window_fixture.h"

#include "document/document_record.h"
#include "imagestore/image_store.h"
#include "reference/reference_database.h"
#include "support/sane_test_scanner.h"
#include "support/session_factory.h"
#include "support/statements.h"

#include <QDate>
#include <QDir>

namespace tramidoc::test {

WindowFixture::WindowFixture(WindowFixtureOptions options) : options_(options)
{
}

// Members are destroyed in reverse order of declaration, so a session still open goes before the
// recorders and the engine.
WindowFixture::~WindowFixture() = default;

bool WindowFixture::start()
{
    if (options_.testScanner) {
        useSaneTestScanner();
    }
    engine_ = std::make_unique<EngineDatabases>();
    return engine_->start();
}

IsolatedEnvironment& WindowFixture::home() const
{
    return home_ ? *home_ : environment();
}

bool WindowFixture::open(const std::function<void(DBConn&)>& prepareReference)
{
    beginCase();
    return openSession(prepareReference);
}

void WindowFixture::close()
{
    closeSession();
    endCase();
}

void WindowFixture::beginCase()
{
    if (options_.homePerCase) {
        home_ = std::make_unique<IsolatedEnvironment>();
    }
    notes_ = std::make_unique<RecordingNotifier>();
    crossing_ = std::make_unique<ui::CrossThreadNotifier>();
    chooser_ = std::make_unique<RecordingFileChooser>();
}

void WindowFixture::endCase()
{
    // Reverse of the order in beginCase().
    chooser_.reset();
    crossing_.reset();
    notes_.reset();
    home_.reset();
}

bool WindowFixture::openSession(const std::function<void(DBConn&)>& prepareReference)
{
    auto catalogue = std::make_unique<DBConn>();
    auto reference = std::make_unique<DBConn>();
    if (!engine_->connectFresh(*catalogue) || !engine_->connectFresh(*reference)) {
        return false;
    }
    // Without a callback the database stays empty here and sessionOn() makes its tables; a
    // callback needs them earlier, to change their rows.
    if (prepareReference) {
        createReferenceDatabase(*reference);
        prepareReference(*reference);
    }
    // The counter runs on across cases, giving imagenes/1, then imagenes/2; the folder is under
    // the suite's environment even when the case has its own home.
    imageFolder_ = environment().path(QStringLiteral("imagenes/%1").arg(++sessions_));
    QDir(imageFolder_).removeRecursively();
    // Taken before the move below, which leaves the local pointer null.
    reference_ = reference.get();
    session_ = sessionOn(std::move(catalogue), std::move(reference), imageFolder_);
    return true;
}

void WindowFixture::closeSession()
{
    session_.reset();
    reference_ = nullptr;
}

QString WindowFixture::imageFile(qint64 id) const
{
    return imageFolder_ + QLatin1Char('/') + nombre_archivo_imagen(id);
}

qint64 WindowFixture::addImage(const QString& numero, const std::vector<TPaginaImagen>& pages)
{
    // The session's one record serves every call, so it is initialised before the new values go
    // in.
    TImagen& record = image();
    record.inicializo();
    record.numero = numero;
    record.pais = 858;
    record.fecha = QDate::currentDate();
    for (const TPaginaImagen& page : pages) {
        record.Paginas.add(page);
    }
    record.salvar();
    // Read after saving, so that it is the stored document's id.
    return record.id;
}

void WindowFixture::exec(const QString& statement) const
{
    // Qualified because the member of the same name hides the free function.
    test::exec(catalogue(), statement);
}

QString WindowFixture::scalar(const QString& statement) const
{
    return test::scalar(catalogue(), statement);
}

} // namespace tramidoc::test
