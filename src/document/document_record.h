#pragma once

#include "capture/import_rules.h"
#include "data/imp_query.h"
#include "raster/document_pages.h"
#include "raster/page_words.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tramidoc {

class DBConn;
class FtpClient;
class ImageStore;
class ProgressBar;
struct Configuracion;

// The document being worked on: its SCAN0002 row and its pages, with the store its image file
// lives in. One instance serves every document of the run.
class TImagen {
public:
    // Runs the catalogue's column probes on SCAN0002. `config` says where image files live; the
    // store follows it when it changes.
    TImagen(DBConn& db, const Configuracion& config);
    ~TImagen();
    Q_DISABLE_COPY_MOVE(TImagen)

    // A new, empty document dated today.
    void inicializo();
    // Loads document `num` with its pages; false when it has no row or its image could not be
    // read from the store.
    bool cargar_de_base(qint64 num);
    // Writes the row (reserving a new id when the document has none) and the image file, both or
    // neither: a failure raises Error and leaves the former row and image (a new document keeps
    // id 0 and leaves no row). `withRow` (may be empty) runs in the same transaction once the
    // row is written, with its id: what it writes commits with the document or not at all.
    QString salvar(const std::function<void(qint64 id)>& withRow = {});
    // Deletes document `i`'s rows, then, once they are committed, its image file: a failure
    // raises Error and leaves the document whole. An image that could not go afterwards stays
    // as an orphan (told through the notifier), for `removeOrphanImage` to take later.
    void eliminar(qint64 i);
    // The ids whose image the store holds without a document row.
    QList<qint64> orphanImages();
    // Removes the image of id `i` unless a document holds that id; false when one does.
    bool removeOrphanImage(qint64 i);
    // Whether another document has the same country, date, number and type.
    bool ExisteClave(qint64 ecID, int ecPais, const QDate& ecFecha, const QString& ecNombre,
                     int ecTipo);
    // The captions a page strip shows: "Pagina 1", "Pagina 2", ...
    [[nodiscard]] QStringList Seteo_Paginas() const;
    void verifico_columnas();

    // The image server connection of the FTP store; without one the record opens its own from
    // the configuration when the store needs it.
    void setFtpClient(std::unique_ptr<FtpClient> ftp);
    // nullptr until one is set or the FTP store first needs one.
    [[nodiscard]] FtpClient* ftpClient() const { return ftp_.get(); }
    // Moved while a new document is read; none by default.
    void setProgressBar(std::unique_ptr<ProgressBar> barra);
    // The catalogue connection the record works on.
    [[nodiscard]] DBConn& database() const { return cons_.Database(); }

    // Replaces the pages with a file's images; a new document gets the import rules of the
    // configuration and moves the progress bar.
    bool cargar_de_archivo(const QString& archivo);
    // The same for a file's bytes that the caller read (a name the file system holds but text
    // cannot), `archivo` naming them in messages.
    bool cargar_de_contenido(const QByteArray& contenido, const QString& archivo);
    // Adds what the named scanner delivers after the pages, only once the scan succeeds; the new
    // pages of a new document get the import rules of the configuration.
    bool escanear(const QString& Escaner);
    // A copy of the pages in a file of the user's choice (".tif"); false for another extension.
    [[nodiscard]] bool salvar_archivo(const QString& FileName) const;
    // The TIFF of the last save.
    [[nodiscard]] const QByteArray& MsImagen() const { return msImagen_; }
    // The image file as the store keeps it, without decoding it.
    QByteArray storedImage(qint64 num);

    qint64 id = 0;
    int tipo = 1;
    QString numero;
    QString numero_img;
    int pais = 0;
    QDate fecha;
    QString observaciones;
    QString Enviado;
    QString Recibido;
    QString MsgError;
    double Importe = 0;
    int declarante = 0;
    QString md5;
    // Filed with nobody looking (the intake folder): shown as such until a person saves it.
    bool porRevisar = false;
    // What the reading found in the pages of the document being edited; empty when none. A
    // save stores it as the document's text.
    QString texto;
    // The first page's words as the reading found them, that a person's save teaches the
    // issuer's places from; empty when it was not read.
    PageWords palabras;
    TPaginasImagen Paginas;
    // Pages brought in by the add-page dialog, waiting for the editor to append them.
    TPaginasImagen MultiImage;
    bool es_alta = false; // the pages being read belong to a new document

private:
    // The store of the configuration, made again only when the configuration names another.
    ImageStore* store();
    // Removes id `i`'s image from `images` unless a document holds the id; false when one does.
    bool removeUnclaimedImage(ImageStore& images, qint64 i);

    const Configuracion& config_;
    TImpQuery cons_;
    QByteArray msImagen_;
    std::unique_ptr<ProgressBar> barra_;
    std::unique_ptr<FtpClient> ftp_;
    // Declared after what it borrows, so it goes first.
    std::unique_ptr<ImageStore> store_;
    int storeKind_ = -1;
    QString storeDirectory_;
};

} // namespace tramidoc
