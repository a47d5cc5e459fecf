#include "document/document_record.h"

#include "capture/file_capture.h"
#include "capture/scanner.h"
#include "catalogue/configuration.h"
#include "catalogue/document_texts.h"
#include "catalogue/imported_files.h"
#include "catalogue/schema_upgrades.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/fault_point.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "data/db_conn.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"
#include "data/transactions.h"
#include "imagestore/ftp_client.h"
#include "imagestore/image_store.h"
#include "raster/tiff_codec.h"

#include <functional>
#include <optional>

namespace tramidoc {

namespace {

const QString kNever = QStringLiteral("19000101");

// What a server did with a commit whose answer never came.
enum class CommitOutcome { Kept, Lost, Unknown };

// The link to a server may go after the server took the commit: asked on a connection of its
// own, whether the row of `record` is there as it was written (Kept), not there (Lost), or
// could not be told. A local file has no link to lose: its failed commit is lost.
CommitOutcome commitOutcome(const DBConn& db, const TImagen& record)
{
    if (db.dbmsName().contains(QLatin1String("SQLITE"), Qt::CaseInsensitive) ||
        db.TipoMotor() == QLatin1String("SQLITE")) {
        return CommitOutcome::Lost;
    }
    DBConn probe;
    try {
        if (!probe.Connect(db.parameters())) {
            return CommitOutcome::Unknown;
        }
        TImpQuery cons(probe);
        const QString where = QStringLiteral("where id=") + formats::integer(record.id);
        if (!sql::oneValue(cons, {QStringLiteral("select id from SCAN0002"), where})) {
            return CommitOutcome::Lost;
        }
        // A row under the id that differs is not known to be this one (another workstation may
        // have taken the freed id): its image is not removed either way.
        sql::Bindings values;
        values.set(QStringLiteral("numero"), record.numero);
        values.set(QStringLiteral("fecha"), formats::yyyymmdd(record.fecha));
        const bool same =
            sql::oneValue(cons,
                          {QStringLiteral("select id from SCAN0002"), where,
                           QStringLiteral("and tipo=") + formats::integer(record.tipo),
                           QStringLiteral("and pais=") + formats::integer(record.pais),
                           QStringLiteral("and declarante=") + formats::integer(record.declarante),
                           QStringLiteral("and numero=:numero"),
                           QStringLiteral("and fecha=:fecha")},
                          values)
                .has_value();
        return same ? CommitOutcome::Kept : CommitOutcome::Unknown;
    } catch (const std::exception&) {
        return CommitOutcome::Unknown;
    }
}

} // namespace

TImagen::TImagen(DBConn& db, const Configuracion& config) : config_(config), cons_(db)
{
    verifico_columnas();
    inicializo();
}

TImagen::~TImagen() = default;

void TImagen::verifico_columnas()
{
    probeImageColumns(cons_);
    ensureUniqueKeys(cons_);
}

void TImagen::inicializo()
{
    id = 0;
    tipo = 1;
    numero.clear();
    numero_img.clear();
    pais = 0;
    declarante = 0;
    fecha = Clock::today();
    observaciones.clear();
    Enviado.clear();
    Recibido.clear();
    MsgError.clear();
    md5.clear();
    porRevisar = false;
    texto.clear();
    palabras = {};
    msImagen_.clear();
    Paginas.clear();
    MultiImage.clear();
}

bool TImagen::cargar_de_base(qint64 num)
{
    Paginas.clear();
    texto.clear();
    const bool found = sql::firstRow(
        cons_,
        {QStringLiteral("select * from SCAN0002"),
         QStringLiteral("where id=") + formats::integer(num)},
        [this](const TImpQuery& row) {
            auto text = [&row](const char* column) {
                return row.FieldByName(QString::fromLatin1(column)).AsString();
            };
            auto number = [&row](const char* column) {
                return row.FieldByName(QString::fromLatin1(column)).AsInteger();
            };
            id = number("id");
            tipo = static_cast<int>(number("tipo"));
            numero = text("numero");
            numero_img = text("numero_img");
            const QDate stored = TImpQuery::strYYYYMMDDtodate(text("fecha"));
            fecha = stored == TImpQuery::zeroDate() ? QDate() : stored;
            pais = static_cast<int>(number("pais"));
            declarante = static_cast<int>(number("declarante"));
            observaciones = text("observaciones");
            Enviado = text("Enviado");
            Recibido = text("Recibido");
            MsgError = text("MsgError");
            Importe = row.FieldByName(QStringLiteral("Importe")).AsFloat();
            md5 = text("md5");
            // A catalogue not yet upgraded has no mark: nothing is left to review.
            porRevisar = row.hasField(QStringLiteral("por_revisar")) && number("por_revisar") != 0;
        });
    if (!found) {
        return false;
    }
    if (Enviado == kNever) {
        Enviado.clear();
    }
    if (Recibido == kNever) {
        Recibido.clear();
    }
    ImageStore* images = store();
    return images == nullptr || images->read(id, Paginas);
}

QString TImagen::salvar(const std::function<void(qint64 id)>& withRow)
{
    // Built before anything is written: pages the encoder refuses leave the catalogue untouched.
    msImagen_ = tiff::writeGroup4(Paginas);
    const bool isNew = id == 0;
    if (Enviado.isEmpty()) {
        Enviado = kNever;
    }
    if (Recibido.isEmpty()) {
        Recibido = kNever;
    }
    // The row and the image in one transaction, the image written before the commit: others see
    // the row only once its image is in place, and a failed image write leaves the former row (or,
    // for a new document, none) beside the former image.
    DBConn& db = cons_.Database();
    ImageStore* images = nullptr;
    bool committing = false;
    db.BeginTransaction();
    try {
        if (isNew) {
            // Two workstations may save at once: the unique key refuses the second insert of an id
            // (once the first commits) and the reservation moves on, so neither overwrites the
            // other's image file.
            id = cons_.ProximoCodigo(QStringLiteral("SCAN0002"), 0, QStringLiteral("id"));
            sql::run(cons_, {QStringLiteral("update SCAN0002 set DNA=0"),
                             QStringLiteral("where id=") + formats::integer(id)});
        } else if (texto.isEmpty()) {
            keepTextWithDocument(cons_, id, tipo, numero, formats::yyyymmdd(fecha), pais);
        }
        sql::Bindings values;
        values.set(QStringLiteral("numero_img"), numero_img);
        values.set(QStringLiteral("fecha"), formats::yyyymmdd(fecha));
        values.set(QStringLiteral("observaciones"), observaciones);
        values.set(QStringLiteral("enviado"), Enviado);
        values.set(QStringLiteral("recibido"), Recibido);
        values.set(QStringLiteral("msgerror"), MsgError);
        values.set(QStringLiteral("numero"), numero);
        sql::run(cons_,
                 {QStringLiteral("update SCAN0002 set "),
                  QStringLiteral("tipo=") + formats::integer(tipo) + QLatin1Char(','),
                  QStringLiteral("pais=") + formats::integer(pais) + QLatin1Char(','),
                  QStringLiteral("numero_img=:numero_img,"),
                  QStringLiteral("declarante=") + formats::integer(declarante) + QLatin1Char(','),
                  QStringLiteral("fecha=:fecha,"), QStringLiteral("observaciones=:observaciones,"),
                  QStringLiteral("Enviado=:enviado,"), QStringLiteral("Recibido=:recibido,"),
                  QStringLiteral("MsgError=:msgerror,"),
                  QStringLiteral("Importe=") + formats::decimal(Importe) + QLatin1Char(','),
                  QStringLiteral("por_revisar=") + formats::integer(porRevisar ? 1 : 0) +
                      QLatin1Char(','),
                  QStringLiteral("numero=:numero"),
                  QStringLiteral("where id=") + formats::integer(id)},
                 values);
        if (!texto.isEmpty()) {
            guardarTexto(cons_, id, texto);
        }
        if (withRow) {
            withRow(id);
        }
        images = store();
        if (images != nullptr) {
            images->write(id, msImagen_);
        }
        committing = true;
        db.EndTransaction();
    } catch (...) {
        // A commit whose answer was lost may have been taken: then the document is saved, and
        // its image is what its row needs. Where the server cannot be asked, the image stays (an
        // orphan at worst, which can be removed later; a row without its image is lost).
        const CommitOutcome outcome = committing ? commitOutcome(db, *this) : CommitOutcome::Lost;
        if (outcome == CommitOutcome::Kept) {
            return {};
        }
        // A new document's image goes while its id is still reserved: once the rollback frees
        // the id, another workstation may take it and write an image of its own under that name.
        if (outcome == CommitOutcome::Lost && isNew && images != nullptr &&
            !images->inCatalogue()) {
            try {
                images->remove(id);
            } catch (const std::exception&) {
                // The failure of the save is the one to report.
            }
        }
        try {
            db.RollbackTransaction();
        } catch (const std::exception&) {
            // Likewise.
        }
        if (isNew) {
            id = 0; // the reserved id went with the rollback
        }
        throw;
    }
    return {};
}

void TImagen::eliminar(qint64 i)
{
    // The rows go first and the image only once they are committed: a refused or interrupted
    // deletion leaves the document whole, and an image left without its row is an orphan that
    // can be removed later, where a row without its image could not be mended.
    ImageStore* images = store();
    const bool withRows = images != nullptr && images->inCatalogue();
    const QString where = QStringLiteral("where id=") + formats::integer(i);
    const QString whereImage = QStringLiteral("where id_imagen=") + formats::integer(i);
    inTransaction(cons_.Database(), [&] {
        sql::run(cons_, {QStringLiteral("delete from SCAN0002"), where});
        borrarTexto(cons_, i);
        sql::run(cons_, {QStringLiteral("delete from SCAN0004"), whereImage});
        sql::run(cons_, {QStringLiteral("delete from SCAN0005"), whereImage});
        ImportedFiles(cons_.Database()).forget(i);
        if (withRows) {
            images->remove(i); // rows of the catalogue: they go with the document's
        }
        faultPoint("eliminar-filas");
    });
    faultPoint("eliminar-confirmado");
    if (images == nullptr || withRows) {
        return;
    }
    try {
        removeUnclaimedImage(*images, i);
    } catch (const std::exception& e) {
        // The document is gone: what stays is an orphan image, told and left for later.
        notifier().warning(QStringLiteral("El documento %1 se borró, pero su imagen quedó en el "
                                          "almacén de imágenes (tramidocctl orphans --borrar la "
                                          "quita): %2")
                               .arg(formats::integer(i), QString::fromUtf8(e.what())));
    }
}

bool TImagen::removeUnclaimedImage(ImageStore& images, qint64 i)
{
    // Once the rows are gone another workstation may take the id and write its own image under
    // that name. The id is held by a row of this connection while the image goes (a document
    // saving under it makes the insert wait or fail), and the row goes again before the commit.
    const QString key = formats::integer(i);
    const QStringList holder{QStringLiteral("select id from SCAN0002"),
                             QStringLiteral("where id=") + key};
    DBConn& db = cons_.Database();
    db.BeginTransaction();
    try {
        std::optional<Error> refused;
        try {
            sql::run(cons_, {QStringLiteral("insert into SCAN0002 (id) values (") + key +
                             QLatin1Char(')')});
        } catch (const Error& e) {
            refused = e;
        }
        if (refused) {
            db.RollbackTransaction();
            if (sql::oneValue(cons_, holder).has_value()) {
                return false; // another document holds the id: the image is its own
            }
            throw *refused;
        }
        // Without the unique key (a catalogue whose ids repeat) the insert proves nothing.
        if (sql::singleInteger(cons_, {QStringLiteral("select count(*) from SCAN0002"),
                                       QStringLiteral("where id=") + key}) != 1) {
            db.RollbackTransaction();
            return false;
        }
        faultPoint("eliminar-imagen");
        images.remove(i);
        faultPoint("eliminar-imagen-quitada");
        sql::run(cons_,
                 {QStringLiteral("delete from SCAN0002"), QStringLiteral("where id=") + key});
        db.EndTransaction();
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.RollbackTransaction();
            } catch (const std::exception&) {
                // The removal's failure is the one to report.
            }
        }
        throw;
    }
    return true;
}

QList<qint64> TImagen::orphanImages()
{
    ImageStore* images = store();
    if (images == nullptr) {
        return {};
    }
    QList<qint64> orphans;
    for (const qint64 stored : images->storedIds()) {
        if (!sql::oneValue(cons_, {QStringLiteral("select id from SCAN0002"),
                                   QStringLiteral("where id=") + formats::integer(stored)})
                 .has_value()) {
            orphans.append(stored);
        }
    }
    return orphans;
}

bool TImagen::removeOrphanImage(qint64 i)
{
    ImageStore* images = store();
    return images != nullptr && removeUnclaimedImage(*images, i);
}

bool TImagen::ExisteClave(qint64 ecID, int ecPais, const QDate& ecFecha, const QString& ecNombre,
                          int ecTipo)
{
    QStringList sql{QStringLiteral("Select * From SCAN0002"),
                    QStringLiteral("Where Pais=") + formats::integer(ecPais),
                    QStringLiteral("And Fecha=:fecha"), QStringLiteral("And Numero=:numero"),
                    QStringLiteral("And Tipo=") + formats::integer(ecTipo)};
    if (ecID > 0) {
        sql.append(QStringLiteral("And ID<>") + formats::integer(ecID));
    }
    sql::Bindings values;
    values.set(QStringLiteral("fecha"), formats::yyyymmdd(ecFecha));
    values.set(QStringLiteral("numero"), ecNombre);
    return sql::oneValue(cons_, sql, values).has_value();
}

QStringList TImagen::Seteo_Paginas() const
{
    QStringList captions;
    for (int i = 1; i <= Paginas.count(); ++i) {
        captions.append(QStringLiteral("Pagina ") + formats::integer(i));
    }
    return captions;
}

bool TImagen::cargar_de_archivo(const QString& archivo)
{
    const ImportRules rules = importRulesOf(config_);
    return tramidoc::cargar_de_archivo(Paginas, archivo, es_alta, rules,
                                       es_alta ? barra_.get() : nullptr);
}

bool TImagen::cargar_de_contenido(const QByteArray& contenido, const QString& archivo)
{
    const ImportRules rules = importRulesOf(config_);
    return tramidoc::cargar_de_contenido(Paginas, contenido, archivo, es_alta, rules,
                                         es_alta ? barra_.get() : nullptr);
}

bool TImagen::escanear(const QString& Escaner)
{
    // The scan fills a container of its own and the document only gains its pages once it has
    // succeeded: a cancelled or failed scan leaves the open document as it was.
    TPaginasImagen scanned;
    if (!tramidoc::escanear(Escaner, scanned, Paginas)) {
        return false;
    }
    if (es_alta) {
        applyImportRules(scanned, importRulesOf(config_));
    }
    for (TPaginaImagen& page : scanned) {
        Paginas.add(std::move(page));
    }
    return true;
}

bool TImagen::salvar_archivo(const QString& FileName) const
{
    return tramidoc::salvar_archivo(Paginas, FileName);
}

void TImagen::setFtpClient(std::unique_ptr<FtpClient> ftp)
{
    store_.reset(); // it may hold the former client
    ftp_ = std::move(ftp);
}

void TImagen::setProgressBar(std::unique_ptr<ProgressBar> barra)
{
    barra_ = std::move(barra);
}

ImageStore* TImagen::store()
{
    if (store_ && storeKind_ == config_.tipo_store && storeDirectory_ == config_.directorio) {
        return store_.get();
    }
    store_.reset();
    if (config_.tipo_store == static_cast<int>(ImageStoreKind::Ftp) && !ftp_) {
        ftp_ = std::make_unique<FtpClient>(readFtpSettings(config_.ip, config_.port));
    }
    store_ = makeImageStore(config_, cons_, ftp_.get());
    storeKind_ = config_.tipo_store;
    storeDirectory_ = config_.directorio;
    return store_.get();
}

QByteArray TImagen::storedImage(qint64 num)
{
    ImageStore* images = store();
    return images != nullptr ? images->bytes(num) : QByteArray();
}

} // namespace tramidoc
