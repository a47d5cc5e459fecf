#pragma once

#include "data/imp_query.h"
#include "images/document_record.h"
#include "images/image_store.h"
#include "session/program_session.h"
#include "support/engine_database.h"
#include "support/session_factory.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <memory>

namespace tramidoc::test {

// A 1-bit page of `size`, white but for a black `block`.
inline TPaginaImagen monoPage(QSize size, QRect block)
{
    QImage gray(size, QImage::Format_Grayscale8);
    gray.fill(255);
    QPainter(&gray).fillRect(block, Qt::black);
    TPaginaImagen page;
    page.Img = normalizeRaster(gray.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    return page;
}

// The program's objects on a fresh catalogue per case, its images in a folder of their own;
// documents are made through the document record as the editor saves them.
class DocumentSession {
public:
    [[nodiscard]] bool start()
    {
        engine_ = std::make_unique<EngineDatabases>();
        return engine_->start();
    }
    [[nodiscard]] const QString& error() const { return engine_->error(); }
    // The suite's own home, settings and working folder.
    [[nodiscard]] IsolatedEnvironment& environment() const { return engine_->environment(); }

    // A new catalogue and reference database; false when either could not be made.
    [[nodiscard]] bool open()
    {
        auto db = std::make_unique<DBConn>();
        auto reference = std::make_unique<DBConn>();
        if (!engine_->connectFresh(*db) || !engine_->connectFresh(*reference)) {
            return false;
        }
        imageFolder_ = engine_->environment().path(QStringLiteral("imagenes/%1").arg(++cases_));
        QDir(imageFolder_).removeRecursively();
        reference_ = reference.get();
        session_ = sessionOn(std::move(db), std::move(reference), imageFolder_);
        return true;
    }
    void close() { session_.reset(); }

    [[nodiscard]] ProgramSession& session() const { return *session_; }
    // The customs reference database the session reads its lists from.
    [[nodiscard]] DBConn& reference() const { return *reference_; }
    [[nodiscard]] TImagen& image() const { return session_->document().document; }
    [[nodiscard]] QString imageFile(qint64 id) const
    {
        return imageFolder_ + QLatin1Char('/') + nombre_archivo_imagen(id);
    }

    qint64 addImage(const QString& numero, const std::vector<TPaginaImagen>& pages)
    {
        TImagen& record = image();
        record.inicializo();
        record.numero = numero;
        record.pais = 858;
        record.fecha = QDate::currentDate();
        for (const TPaginaImagen& page : pages) {
            record.Paginas.add(page);
        }
        record.salvar();
        return record.id;
    }

    // The first column of the first row as text; "<none>" without a row.
    [[nodiscard]] QString scalar(const QString& statement) const
    {
        TImpQuery q(session_->catalogue().connection);
        q.SQL() << statement;
        q.Open();
        return q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString().trimmed();
    }
    void exec(const QString& statement) const
    {
        TImpQuery q(session_->catalogue().connection);
        q.SQL() << statement;
        q.ExecSQL();
    }

private:
    std::unique_ptr<EngineDatabases> engine_;
    std::unique_ptr<ProgramSession> session_;
    QString imageFolder_;
    DBConn* reference_ = nullptr; // owned by the session
    int cases_ = 0;
};

} // namespace tramidoc::test
