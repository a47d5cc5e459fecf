// Declarants, the customs documents, numbering and the submission batch against loopback
// stand-ins for RADE and the relay, once per engine.
#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/schema_upgrades.h"
#include "common/settings_store.h"
#include "customs/customs_documents.h"
#include "customs/soap_dna.h"
#include "customs/submission_batch.h"
#include "customs_fixture.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "imagestore/directory_store.h"
#include "imagestore/image_store.h"
#include "raster/tiff_codec.h"
#include "reference/reference_database.h"
#include "support/engine_database.h"
#include "support/fixed_clock.h"
#include "support/image_fixtures.h"
#include "support/recording_notifier.h"
#include "support/session_factory.h"
#include "support/statements.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTest>

#include <memory>

using namespace tramidoc;
using tramidoc::test::exec;

namespace {

// The peers are started with this name and signedDeclarant_ is linked to it, so images of that
// declarant can be signed.
const QString kSignerName = QStringLiteral("DECLARANTE PRUEBA");
const QString kMissingCertificate = QStringLiteral("CERT AUSENTE");
// Compared with the status and the notice in full. It contains the text of kMissingCertificate, so
// the two have to change together.
const QString kNoCertificate = QStringLiteral(
    "No se pudo cargar Certificado de CERT AUSENTE: no está en el almacén de certificados o está "
    "vencido. Elíjalo o impórtelo con \"Importar certificado...\" en Archivo › Declarantes › "
    "Modificar");

} // namespace

// The engine and the peers start once, while init() gives each data row fresh databases, its own
// image folder and a new session with two declarants. A typical test sets the channel in
// config().rade, adds images whose numbers steer the peer's answer, runs a SubmissionBatch, and
// then looks at the rows' status, the notices, the stored columns and the folder of each image.
// Request logs and settings outlive a session, so tests clear or restore what they depend on.
class TestSubmission : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    test::CustomsPeers peers_;
    std::unique_ptr<test::LoopbackPeer> untrusted_;

    // The accessors below reach into this object, so a reference taken from them is good only
    // until cleanup() resets it.
    std::unique_ptr<ProgramSession> session_;
    int signedDeclarant_ = 0;
    int unsignedDeclarant_ = 0;

    DBConn& db() { return session_->catalogue().connection; }
    __config& config() { return session_->catalogue().configuration; }
    TImagen& image() { return session_->document().document; }
    __declarantes_imagen& declarants() { return session_->customs().declarants; }
    // Built anew at each call over the session's one image record. DAE and DAE_WS_Dna describe
    // whatever image that record holds, so a test loads the image before calling them.
    CustomsDocuments documents()
    {
        return {image(), declarants(), session_->references().scanTypes};
    }

    QString scalar(const QString& statement) { return test::scalar(db(), statement); }

    // Reuses the session's single record, hence inicializo() first, so that nothing of the
    // previous image carries over. The id is read after salvar(). The fixed date of 15 March 2024
    // shows up in the expected documents, and type 4321 is the one the tests use as a type without
    // a customs code.
    qint64 addImage(const QString& number, int declarantCode, int type = 1, int country = 858)
    {
        image().inicializo();
        image().numero = number;
        image().tipo = type;
        image().pais = country;
        image().fecha = QDate(2024, 3, 15);
        image().declarante = declarantCode;
        image().Paginas.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
        image().Paginas.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
        image().salvar();
        return image().id;
    }

    SubmissionObjects objects() { return session_->submissionObjects(); }

    // The system folder that shows the image: 1 pending, 2 sent awaiting an answer, 3 answered
    // without a number, 4 numbered; 0 for none.
    int folderOf(qint64 id)
    {
        __arbol arbol(db());
        // The folders are asked in ascending order through a new __arbol, so the result reflects
        // the stored row and not the state of a batch. An image shown in two folders would be
        // reported under the lower number.
        for (int folder = 1; folder <= 4; ++folder) {
            for (const ImageListRow& row :
                 arbol.cargo_imagenes_de_carpeta(folder, QDate(1990, 1, 1), QString(), {})) {
                if (row.id == id) {
                    return folder;
                }
            }
        }
        return 0;
    }

    // Ticks every pending row and sends them.
    std::unique_ptr<SubmissionBatch> sendAll() { return sendAll(objects()); }
    std::unique_ptr<SubmissionBatch> sendAll(const SubmissionObjects& objects)
    {
        // A new batch each time: cargo_form() reads the rows that are pending at that moment, and
        // enviarClick() leaves the batch with sending disabled. The finished batch is returned so
        // that the caller can read each row's status.
        auto batch = std::make_unique<SubmissionBatch>(objects);
        batch->cargo_form();
        for (SubmissionRow& row : batch->lista) {
            row.ticked = true;
        }
        batch->enviarClick();
        return batch;
    }

    QString storedTiffMd5(qint64 id)
    {
        // Loads into a record of its own, so the session's current image is left alone. The pages
        // go through the same Group 4 writer as for sending, and the hash is written in lower-case
        // hex. A load that fails gives an empty string.
        TImagen loaded(db(), config());
        if (!loaded.cargar_de_base(id)) {
            return {};
        }
        return QString::fromLatin1(
            QCryptographicHash::hash(tiff::writeGroup4(loaded.Paginas), QCryptographicHash::Md5)
                .toHex());
    }

private slots:
    void initTestCase()
    {
        // The order matters: the peers run in the environment of the started engine, and the
        // untrusted service is obtained from the started peers.
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        QVERIFY2(peers_.start(engine_->environment(), kSignerName), qPrintable(peers_.failure()));
        untrusted_ = peers_.untrustedRade();
        QVERIFY2(untrusted_, qPrintable(peers_.failure()));
    }

    void init()
    {
        auto db = std::make_unique<DBConn>();
        QVERIFY(engine_->connectFresh(*db));
        const QString imageFolder =
            engine_->environment().path(QStringLiteral("imagenes/%1")
                                            .arg(QString::fromLatin1(QTest::currentTestFunction()) +
                                                 QString::fromUtf8(QTest::currentDataTag())));
        // The folder is named after the function and the data row, for instance
        // imagenes/batchrade, and emptied first because image ids start again in a fresh database.
        // For a test without data the row tag is null and adds nothing.
        QDir(imageFolder).removeRecursively();
        auto reference = std::make_unique<DBConn>();
        QVERIFY(engine_->connectFresh(*reference));
        // The tables are made and renamed while the connection still belongs to this function; the
        // session takes over both connections below.
        createReferenceDatabase(*reference);
        // Tell the two channels' tables apart.
        test::renameWsDnaInvoice(*reference);
        session_ = test::sessionOn(std::move(db), std::move(reference), imageFolder);
        signedDeclarant_ = test::addDeclarant(declarants(), QStringLiteral("IMPORTADORA SUR"),
                                              QStringLiteral("12345678"), kSignerName);
        // Added second, which fixes its code at 2; the declarant test relies on this order.
        unsignedDeclarant_ = test::addDeclarant(declarants(), QStringLiteral("SIN FIRMA"),
                                                QStringLiteral("87654321"), kMissingCertificate);
        // These values outlast the session, and some tests leave SAVEREQUESTWS at 1, so both are
        // set back before each row.
        writeRegistryInteger(QStringLiteral("SAVEREQUESTWS"), 0);
        writeRegistryInteger(QStringLiteral("DESA"), 0);
    }

    // Qt Test calls this after a failed row too, so the connections of one row are gone before the
    // next one starts.
    void cleanup() { session_.reset(); }

    void declarantsAndTheirCertificateLink()
    {
        QCOMPARE(signedDeclarant_, 1); // the first of an empty table
        QCOMPARE(unsignedDeclarant_, 2);
        // A second object on the same database, so the values below come from the stored row and
        // not from the object that saved it.
        __declarantes_imagen other(db());
        QVERIFY(other.cargo(signedDeclarant_));
        QCOMPARE(other.nombre, QStringLiteral("IMPORTADORA SUR"));
        QCOMPARE(other.tipo_doc, 1);
        QCOMPARE(other.nro_doc, QStringLiteral("12345678"));
        QCOMPARE(other.certificado, kSignerName);
        // The link to the certificate is kept in the settings and not in the table, under CERT
        // followed by the document number.
        QCOMPARE(leo_registro(QStringLiteral("CERT12345678")), kSignerName);

        // A new number moves the link and leaves the old value behind.
        other.nro_doc = QStringLiteral("11112222");
        // The apostrophe has to survive saving, listing and the search by name, where it would end
        // an SQL text that is not quoted properly.
        other.nombre = QStringLiteral("O'HIGGINS S.A.");
        other.salvo();
        // The code is unchanged after saving, so the loaded row was updated; the list below still
        // holds two names.
        QCOMPARE(other.codigo, signedDeclarant_);
        QCOMPARE(leo_registro(QStringLiteral("CERT11112222")), kSignerName);
        QCOMPARE(leo_registro(QStringLiteral("CERT12345678")), kSignerName);

        QCOMPARE(other.cargo_combo(),
                 QStringList({QStringLiteral("O'HIGGINS S.A."), QStringLiteral("SIN FIRMA")}));
        QCOMPARE(other.doy_codigo(QStringLiteral("O'HIGGINS S.A.")), signedDeclarant_);
        QCOMPARE(other.doy_codigo(QStringLiteral("NADIE")), 0);
        QCOMPARE(other.doy_nombre(unsignedDeclarant_), QStringLiteral("SIN FIRMA"));

        other.elimino(unsignedDeclarant_);
        QVERIFY(other.cargo(signedDeclarant_));
        QVERIFY(!other.cargo(unsignedDeclarant_));
        QCOMPARE(other.codigo, signedDeclarant_); // left as it was
        QCOMPARE(other.doy_nombre(unsignedDeclarant_), QString());
        // Deleting the declarant removes the row but leaves the certificate link in the settings.
        QCOMPARE(leo_registro(QStringLiteral("CERT87654321")), kMissingCertificate);
    }

    void documentsAreLaidOutExactly_data()
    {
        QTest::addColumn<QString>("fechahora");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("radeCode");
        QTest::addColumn<QString>("dnaCode");
        // An empty time makes the document take the clock's, 09:05:07 on 14 December 2026. The
        // next row passes a time and an earlier number: the given time is then kept and
        // NumeroAnterior is added, and a type without a code becomes a single space.
        QTest::newRow("first sending")
            << QString() << QString() << 1
            << QStringLiteral("<FechaHoraDocumentoElectronico>2026-12-14T09:05:07"
                              "</FechaHoraDocumentoElectronico>")
            << QStringLiteral("FACT") << QStringLiteral("FDNA");
        QTest::newRow("earlier number, type without code")
            << QStringLiteral("2025-01-02T03:04:05") << QStringLiteral("N-9") << 4321
            << QStringLiteral(
                   "<FechaHoraDocumentoElectronico>2025-01-02T03:04:05"
                   "</FechaHoraDocumentoElectronico><NumeroAnterior>N-9</NumeroAnterior>")
            << QStringLiteral(" ") << QStringLiteral(" ");
    }

    void documentsAreLaidOutExactly()
    {
        QFETCH(QString, fechahora);
        QFETCH(QString, previous);
        QFETCH(int, type);
        QFETCH(QString, header);
        QFETCH(QString, radeCode);
        QFETCH(QString, dnaCode);
        test::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        // The two channels treat this number differently. RADE keeps the outer spaces, escapes the
        // ampersand, drops the angle brackets and the degree sign and turns Ñ into N, which gives
        // " A&amp;amp;B1Nx ". The other one trims it and escapes all the markup but keeps Ñ and
        // the degree sign. Country 5 is padded to 005 in both.
        const qint64 id = addImage(QStringLiteral(" A&B<1>Ñ°x "), signedDeclarant_, type, 5);
        QVERIFY(image().cargar_de_base(id));
        // Taken from the pages as loaded back and made with the program's own encoder, so the
        // comparison is about the layout around the image and not about the TIFF coding.
        const QString b64 = QString::fromLatin1(tiff::writeGroup4(image().Paginas).toBase64());
        CustomsDocuments docs = documents();

        QCOMPARE(docs.DAE(fechahora, previous),
                 QStringLiteral("<DAE-RADE><TipoDocumento>1</TipoDocumento>"
                                "<IdDocumento>12345678</IdDocumento>") +
                     header +
                     QStringLiteral("<CodigoIntercambio>SubirDocumentoRADE</CodigoIntercambio>"
                                    "<Objeto><PaisEmision>005</PaisEmision>"
                                    "<TipoDocumentoAduana>") +
                     radeCode +
                     QStringLiteral("</TipoDocumentoAduana><IdOriginal> A&amp;B1Nx </IdOriginal>"
                                    "<ContenidoBase64>") +
                     b64 +
                     QStringLiteral("</ContenidoBase64><TipoArchivo>tif</TipoArchivo>"
                                    "<FechaEmision>2024-03-15</FechaEmision></Objeto></DAE-RADE>"));

        // This document takes neither the time nor the earlier number, so it shows the clock's
        // time in both rows. It is a list of lines instead of one string, and its issue date reads
        // day/month/year where RADE uses the ISO form.
        QCOMPARE(
            docs.DAE_WS_Dna(),
            QStringList({
                QStringLiteral("<DAE xmlns=\"http://www.aduanas.gub.uy/LUCIA/DAE\">"),
                QStringLiteral("<TipoDocumento>1</TipoDocumento>"),
                QStringLiteral("<IdDocumento>12345678</IdDocumento>"),
                QStringLiteral("<FechaHoraDocumentoElectronico>2026-12-14T09:05:07"
                               "</FechaHoraDocumentoElectronico>"),
                QStringLiteral("<CodigoIntercambio>ImagenDNA</CodigoIntercambio>"),
                QStringLiteral("<Objeto>"),
                QStringLiteral("<Imagen>"),
                QStringLiteral("<TipoDocumentoEscaneado>") + dnaCode +
                    QStringLiteral("</TipoDocumentoEscaneado>"),
                QStringLiteral("<FechaEmision>15/03/2024</FechaEmision>"),
                QStringLiteral("<DocIdOriginal>A&amp;B&lt;1&gt;Ñ°x</DocIdOriginal>"),
                QStringLiteral("<DocPaisEmision>005</DocPaisEmision>"),
                QStringLiteral("<ContenidoBase64>") + b64 + QStringLiteral("</ContenidoBase64>"),
                QStringLiteral("<TipoArchivo>TIF</TipoArchivo>"),
                QStringLiteral("</Imagen>"),
                QStringLiteral("</Objeto>"),
                QStringLiteral("</DAE>"),
            }));

        // The namespace is a setting.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("DAE_NAMESPACE"),
                  QStringLiteral("http://prueba.example/LUCIA/DAE"));
        // The same docs object shows the new namespace, so the setting is read at each call and
        // not when the object is made.
        QCOMPARE(docs.DAE_WS_Dna().first(),
                 QStringLiteral("<DAE xmlns=\"http://prueba.example/LUCIA/DAE\">"));
        // Put back because init() does not do it and the next data row expects the default
        // namespace again.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("DAE_NAMESPACE"), QString());
    }

    void documentsOfAMissingDeclarantAreEmpty()
    {
        test::RecordingNotifier notifier;
        // The table holds only the codes 1 and 2, so 77 names nobody. The image itself still saves
        // and loads.
        const qint64 id = addImage(QStringLiteral("F-1"), 77);
        QVERIFY(image().cargar_de_base(id));
        CustomsDocuments docs = documents();
        QCOMPARE(docs.DAE(QString(), QString()), QString());
        QCOMPARE(docs.DAE_WS_Dna(), QStringList());
        // One notice for each of the two calls, each of which also returned an empty document.
        QCOMPARE(notifier.errors(),
                 QStringList(2, QStringLiteral("No se pudo cargar datos del Declarante")));
    }

    void numberingAndUnnumbering()
    {
        test::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 11, 12)));
        const qint64 id = addImage(QStringLiteral("F-1"), signedDeclarant_);
        // Two folder links are planted so that the end of the test can show that taking the number
        // away removes both of them.
        exec(db(),
             QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values (%1,4)").arg(id));
        exec(db(),
             QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values (%1,7)").arg(id));
        CustomsDocuments docs = documents();
        QCOMPARE(docs.texto_del_error(id), QString());
        QCOMPARE(docs.NumerarDNA(id, QStringLiteral("111"), QStringLiteral("Numerada Rade OK"),
                                 QStringLiteral("abc")),
                 id);
        // The clock moves on by 1000 milliseconds, so the second numbering is stamped 10:11:13 and
        // can be told from the first.
        clock.advance(1000);
        docs.NumerarDNA(id, QStringLiteral("222"), QStringLiteral("Numerada Manualmente"),
                        QString());
        const QString where = QStringLiteral(" from SCAN0002 where id=%1").arg(id);
        QCOMPARE(scalar(QStringLiteral("select numero_img") + where), QStringLiteral("222"));
        // The second numbering replaces the first as a whole: its empty MD5 overwrites "abc"
        // instead of leaving the hash of an earlier sending behind.
        QCOMPARE(scalar(QStringLiteral("select MD5") + where), QString());
        QCOMPARE(scalar(QStringLiteral("select Recibido") + where),
                 QStringLiteral("20261214101113"));
        // Numbering stamps Recibido but not Enviado, which still holds 19000101. Recibido returns
        // to that same value when the number is taken away.
        QCOMPARE(scalar(QStringLiteral("select Enviado") + where), QStringLiteral("19000101"));
        QCOMPARE(docs.texto_del_error(id), QStringLiteral("Numerada Manualmente"));
        // An id that is not in the table gives an empty text, the same as an image without a
        // message.
        QCOMPARE(docs.texto_del_error(id + 100), QString());

        docs.DesnumerarDNA(id);
        QCOMPARE(scalar(QStringLiteral("select numero_img") + where), QString());
        QCOMPARE(scalar(QStringLiteral("select MsgError") + where), QString());
        QCOMPARE(scalar(QStringLiteral("select Recibido") + where), QStringLiteral("19000101"));
        QCOMPARE(scalar(QStringLiteral("select DNA") + where), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0004 where id_imagen=%1").arg(id)),
                 QStringLiteral("0"));
    }

    // The rows come from the shared fixture, which has to supply the columns channel, caption and
    // type, since the test fetches them by name and type.
    void pendingListAndCaption_data() { test::captionPerChannel(); }

    void pendingListAndCaption()
    {
        QFETCH(int, channel);
        QFETCH(QString, caption);
        QFETCH(QString, type);
        // Set before the batch is made, as the caption and the document type codes depend on the
        // channel.
        config().rade = channel;
        const qint64 pending = addImage(QStringLiteral("F-1"), signedDeclarant_);
        const qint64 numbered = addImage(QStringLiteral("F-2"), signedDeclarant_);
        const qint64 sent = addImage(QStringLiteral("F-3"), signedDeclarant_);
        const qint64 withoutType = addImage(QStringLiteral("F-4"), signedDeclarant_, 4321);
        documents().NumerarDNA(numbered, QStringLiteral("9"),
                               QStringLiteral("Numerada Manualmente"), {});
        exec(db(),
             QStringLiteral("update SCAN0002 set Enviado='20240101120000' where id=%1").arg(sent));
        SubmissionBatch batch(objects());
        batch.cargo_form();
        QCOMPARE(batch.Caption, caption);
        // Of the four images, the numbered one and the one with a date in Enviado are left out.
        // The other two appear in the order they were added.
        QCOMPARE(batch.lista.size(), std::size_t{2});
        QCOMPARE(batch.lista[0].id, pending);
        QCOMPARE(batch.lista[0].documentType, type);
        QCOMPARE(batch.lista[0].number, QStringLiteral("F-1"));
        QCOMPARE(batch.lista[0].country, session_->references().countries.doy_nombre(858));
        QVERIFY(!batch.lista[0].country.trimmed().isEmpty());
        QCOMPARE(batch.lista[1].id, withoutType);
        // A type without a customs code does not keep the image off the list; it shows a single
        // space instead.
        QCOMPARE(batch.lista[1].documentType, QStringLiteral(" "));
        QVERIFY(!batch.lista[0].ticked && batch.lista[0].status.isEmpty());

        // Nothing ticked: the box, nothing sent, the button still enabled.
        test::RecordingNotifier notifier;
        QCOMPARE(batch.enviarClick(), SubmissionBatch::Outcome::NothingTicked);
        QCOMPARE(notifier.errors(),
                 QStringList{QStringLiteral("No se han seleccionado Imagenes a Enviar")});
        QVERIFY(batch.sendEnabled);
    }

    void batch_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("numbers");
        // Entries with an asterisk are patterns for test::matches, used where the end of a message
        // may vary.
        QTest::addColumn<QStringList>("progress"); // "row|status" in the order told
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("dnaNumbers"); // numero_img of each image afterwards
        QTest::addColumn<QString>("note");
        QTest::addColumn<QList<int>>("folders");
        // Refused and unsent rows are pending again; an unreadable answer keeps the claim.
        const QList<int> folders{4, 1, 2, 1, 4};
        // The peers choose their answer by the document number: F- is accepted, RECHAZO refused
        // and NOXML answered with something that is not XML. F-4 does not get that far, because
        // its declarant has no certificate.
        const QStringList numbers = {QStringLiteral("F-1"), QStringLiteral("RECHAZO-2"),
                                     QStringLiteral("NOXML-3"), QStringLiteral("F-4"),
                                     QStringLiteral("DOBLE-5")};
        // Only the unreadable answer and the missing certificate raise a notice. A refusal by the
        // service is an ordinary result and appears in the row's status alone.
        QTest::newRow("rade")
            << 1 << numbers
            << QStringList{QStringLiteral("0|Imagen Aceptada: RADE-F-1"),
                           QStringLiteral("1|Documento rechazado por RADE"),
                           QStringLiteral("2|La respuesta de RADE no es un documento XML: *"),
                           QStringLiteral("3|") + kNoCertificate,
                           QStringLiteral("4|Imagen Aceptada: RADE-DOBLE-5")}
            << QStringList{QStringLiteral("La respuesta de RADE no es un documento XML: *"),
                           kNoCertificate}
            << QStringList{QStringLiteral("RADE-F-1"), {}, {}, {}, QStringLiteral("RADE-DOBLE-5")}
            << QStringLiteral("Numerada Rade OK") << folders;
        // Six progress entries for five rows: DOBLE-5 is first refused and later accepted, so row
        // 4 is told twice. Its last status counts, which is why it has a number and ends in folder
        // 4.
        QTest::newRow("ws")
            << 2 << numbers
            << QStringList{QStringLiteral("0|Imagen Aceptada: DNA-F-1"),
                           QStringLiteral(
                               "1|Documento rechazado: imagen ilegible - Escanee a 200 dpi"),
                           QStringLiteral("2|La respuesta del WS DNA no es un documento XML: "
                                          "respuesta vacía. La imagen queda en Enviadas*"),
                           QStringLiteral("3|") + kNoCertificate,
                           QStringLiteral(
                               "4|Documento rechazado: imagen ilegible - Escanee a 200 dpi"),
                           QStringLiteral("4|Imagen Aceptada: DNA-DOBLE-5")}
            << QStringList{QStringLiteral("La respuesta del WS DNA no es un documento XML: "
                                          "respuesta vacía"),
                           kNoCertificate}
            << QStringList{QStringLiteral("DNA-F-1"), {}, {}, {}, QStringLiteral("DNA-DOBLE-5")}
            << QStringLiteral("Numerada DNA OK") << folders;
    }

    // Accepted, refused, not XML, no certificate and a late acceptance in one batch: each row
    // ends with its own status and the batch goes on to the last row.
    void batch()
    {
        QFETCH(int, channel);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, progress);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, dnaNumbers);
        QFETCH(QString, note);
        QFETCH(QList<int>, folders);
        config().rade = channel;
        std::vector<qint64> ids;
        for (const QString& number : numbers) {
            ids.push_back(addImage(number, number == QLatin1String("F-4") ? unsignedDeclarant_
                                                                          : signedDeclarant_));
        }
        test::RecordingNotifier notifier;
        SubmissionBatch batch(objects());
        batch.cargo_form();
        // From here on the row index, the position in ids and the position in the expected lists
        // are used as one and the same, which needs equal sizes and the list in order of adding.
        QCOMPARE(batch.lista.size(), ids.size());
        for (SubmissionRow& row : batch.lista) {
            row.ticked = true;
        }
        QStringList told;
        // The status is copied at the moment of the call. Reading it from the row after the batch
        // would lose the refusal of DOBLE-5, since the acceptance replaces it.
        QCOMPARE(batch.enviarClick([&told](int index, const SubmissionRow& row) {
            told << QString::number(index) + QLatin1Char('|') + row.status;
        }),
                 SubmissionBatch::Outcome::Sent);
        // Once something was sent the batch is spent, unlike the case with nothing ticked, where
        // sending stays enabled.
        QVERIFY(!batch.sendEnabled);

        // The sizes are compared first, so that a missing or extra report fails here and the loop
        // below cannot index past the end of the expected list.
        QCOMPARE(told.size(), progress.size());
        for (int i = 0; i < told.size(); ++i) {
            QVERIFY2(test::matches(told.at(i), progress.at(i)), qPrintable(told.at(i)));
        }
        QCOMPARE(notifier.errors().size(), errors.size());
        for (int i = 0; i < errors.size(); ++i) {
            QVERIFY2(test::matches(notifier.errors().at(i), errors.at(i)),
                     qPrintable(notifier.errors().at(i)));
        }
        // Skipped: no certificate, and what to do about it.
        QVERIFY(test::matches(batch.lista[3].status, kNoCertificate));

        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QString where = QStringLiteral(" from SCAN0002 where id=%1").arg(ids[i]);
            // The number and the message go together: an image without a number must have an empty
            // MsgError as well, so no trace of a failed sending is left in the table.
            QCOMPARE(scalar(QStringLiteral("select numero_img") + where), dnaNumbers.at(int(i)));
            QCOMPARE(scalar(QStringLiteral("select MsgError") + where),
                     dnaNumbers.at(int(i)).isEmpty() ? QString() : note);
            QCOMPARE(folderOf(ids[i]), folders.at(int(i)));
        }
        QCOMPARE(batch.lista[0].accepted, true);
        QCOMPARE(batch.lista[1].accepted, false);
        const QString md5 =
            scalar(QStringLiteral("select MD5 from SCAN0002 where id=%1").arg(ids[0]));
        // Only RADE numbering records a hash, and it has to equal the one computed again from the
        // stored image.
        QCOMPARE(md5, channel == 1 ? storedTiffMd5(ids[0]) : QString());

        // Numbered images leave the pending list; the others stay.
        SubmissionBatch after(objects());
        after.cargo_form();
        // Of the five images two are numbered and NOXML-3 keeps its claim, which leaves RECHAZO-2
        // and F-4.
        QCOMPARE(after.lista.size(), std::size_t{2});
        QCOMPARE(after.lista[0].id, ids[1]);
    }

    void answersOutsideTheUsualShape_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dnaNumber");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("folder");
        // Accepted without a number: never sent again, left for numbering by hand.
        QTest::newRow("rade without Imagen")
            << 1 << QStringLiteral("INCOMPLETA-1")
            << QStringLiteral("Respuesta de RADE incompleta: falta Imagen. La imagen queda en "
                              "Enviadas*")
            << QString() << QString() << 2;
        QTest::newRow("ws without Referencias")
            << 2 << QStringLiteral("SINREF-1")
            << QStringLiteral("Imagen Aceptada sin Referencias: no llego el numero. La imagen "
                              "queda en Enviadas*")
            << QString() << QString() << 2;
        // Here the answer has the expected shape but the number in it is empty. The image is
        // recorded as answered, with its note, and moves to folder 3, whereas the two rows above
        // record nothing and wait in folder 2.
        QTest::newRow("ws without the image number")
            << 2 << QStringLiteral("SINNUMERO-1") << QStringLiteral("Imagen Aceptada: ")
            << QString() << QStringLiteral("Numerada DNA OK") << 3;
    }

    void answersOutsideTheUsualShape()
    {
        QFETCH(int, channel);
        QFETCH(QString, number);
        QFETCH(QString, status);
        QFETCH(QString, dnaNumber);
        QFETCH(QString, note);
        QFETCH(int, folder);
        config().rade = channel;
        const qint64 id = addImage(number, signedDeclarant_);
        test::RecordingNotifier notifier;
        SubmissionBatch batch(objects());
        batch.cargo_form();
        batch.lista[0].ticked = true;
        batch.enviarClick();
        QVERIFY2(test::matches(batch.lista[0].status, status), qPrintable(batch.lista[0].status));
        // Not accepted even where the status begins with "Imagen Aceptada": without a number the
        // row does not count as done.
        QVERIFY(!batch.lista[0].accepted);
        QCOMPARE(folderOf(id), folder);
        // These outcomes are told in the row's status only; no notice is raised.
        QCOMPARE(notifier.errors(), QStringList());
        const QString where = QStringLiteral(" from SCAN0002 where id=%1").arg(id);
        QCOMPARE(scalar(QStringLiteral("select numero_img") + where), dnaNumber);
        QCOMPARE(scalar(QStringLiteral("select MsgError") + where), note);
    }

    void radeRequestAndUntrustedService()
    {
        config().rade = 1;
        addImage(QStringLiteral("F-1"), signedDeclarant_);
        // The log gathers requests from all tests, so it is removed before counting.
        QFile::remove(peers_.radeLog());
        test::RecordingNotifier notifier;
        SubmissionBatch batch(objects());
        batch.cargo_form();
        batch.lista[0].ticked = true;
        batch.enviarClick();
        QCOMPARE(batch.lista[0].status, QStringLiteral("Imagen Aceptada: RADE-F-1"));
        const QList<QJsonObject> sent = test::peerLog(peers_.radeLog());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][QStringLiteral("path")].toString(),
                 QStringLiteral("/ws/rade.exe/soap/IWSRade"));
        // isNull() holds only for a key recorded with a null value; a key missing from the record
        // would be undefined and fail here. The peer therefore did look at the header and found
        // none.
        QVERIFY(sent[0][QStringLiteral("soapaction")].isNull());
        QCOMPARE(sent[0][QStringLiteral("content_type")].toString(),
                 QStringLiteral("text/xml;charset=ISO-8859-1"));
        QVERIFY(sent[0][QStringLiteral("crlf")].toBool());

        // A service whose certificate the client does not trust is never reached.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"),
                  QStringLiteral("https://127.0.0.1:%1").arg(untrusted_->port()));
        // Taking the number away makes F-1 pending again, so the second batch has a row to send.
        // It must be a new batch, as the first one is spent.
        documents().DesnumerarDNA(batch.lista[0].id);
        SubmissionBatch secondBatch(objects());
        secondBatch.cargo_form();
        secondBatch.lista[0].ticked = true;
        secondBatch.enviarClick();
        // Restored before the checks, because a failing check returns from the function at once
        // and would leave the other address for the tests that follow.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"), peers_.radeUrl());
        QCOMPARE(notifier.errors(), QStringList{QStringLiteral("No pudo invocar Soap")});
        QVERIFY2(secondBatch.lista[0].status.startsWith(QLatin1String(
                     "No pudo invocar Soap: el certificado del servidor no es de confianza")),
                 qPrintable(secondBatch.lista[0].status));
        // Still the single request of the first batch: the second one did not reach the usual
        // service either.
        QCOMPARE(test::peerLog(peers_.radeLog()).size(), 1);
        // Nothing left: the claim is given back.
        QCOMPARE(folderOf(secondBatch.lista[0].id), 1);
    }

    void relayRequestAndExchangeCopies_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<int>("development");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("no copies")
            << 0 << 0 << QStringLiteral("IMAGEN") << QStringLiteral("/soap/asImagen.exe");
        // The type is given in lower case here, yet the entry, the upload and the copies are still
        // expected under the name IMAGEN. The development setting only adds /desa to the path.
        QTest::newRow("copies, development")
            << 1 << 1 << QStringLiteral("imagen") << QStringLiteral("/soap/asImagen.exe/desa");
    }

    void relayRequestAndExchangeCopies()
    {
        QFETCH(int, save);
        QFETCH(int, development);
        QFETCH(QString, type);
        QFETCH(QString, path);
        writeRegistryInteger(QStringLiteral("SAVEREQUESTWS"), save);
        writeRegistryInteger(QStringLiteral("DESA"), development);
        const QString folder = TSoapDNA::exchangeFolder();
        // Copies left by an earlier row would make the check for absent files fail, so the folder
        // is removed first.
        QDir(folder).removeRecursively();
        QFile::remove(peers_.relayLog());
        const QString dae =
            QStringLiteral("<DAE xmlns=\"http://www.aduanas.gub.uy/LUCIA/DAE\">"
                           "<CodigoIntercambio>ImagenDNA</CodigoIntercambio></DAE>");
        const QString answer =
            session_->customs().soap().RequestSoapDna(type, {dae}, QString(), QString(), false);
        // The document carries no certificate, so the relay answers with this complaint. That is
        // enough here, since the test is about the request and the copies.
        QVERIFY(answer.contains(QLatin1String("No hay Certificado en Xml de Declaracion")));

        const QList<QJsonObject> sent = test::peerLog(peers_.relayLog());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][QStringLiteral("path")].toString(), path);
        QVERIFY(sent[0][QStringLiteral("user_agent")].isNull());
        QCOMPARE(sent[0][QStringLiteral("entries")].toArray(),
                 QJsonArray{QStringLiteral("IMAGEN.xml")});
        QVERIFY(sent[0][QStringLiteral("crlf")].toBool());
        const QJsonArray parts = sent[0][QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0][QStringLiteral("name")].toString(), QStringLiteral("upload"));
        QCOMPARE(parts[0][QStringLiteral("value")].toString(), QStringLiteral("Upload"));
        QCOMPARE(parts[1][QStringLiteral("name")].toString(), QStringLiteral("userfile"));
        QCOMPARE(parts[1][QStringLiteral("filename")].toString(), QStringLiteral("IMAGEN.xml"));
        QCOMPARE(parts[1][QStringLiteral("content_type")].toString(),
                 QStringLiteral("application/octet-stream"));

        QFile ou(folder + QStringLiteral("/IMAGEN_OU.xml"));
        QFile in(folder + QStringLiteral("/IMAGEN_IN.xml"));
        QCOMPARE(ou.exists(), save == 1);
        QCOMPARE(in.exists(), save == 1);
        if (save == 1) {
            QVERIFY(ou.open(QIODevice::ReadOnly));
            // Both copies hold the exact text in Latin-1 followed by one CRLF, the outgoing
            // document in IMAGEN_OU.xml and the answer in IMAGEN_IN.xml.
            QCOMPARE(ou.readAll(), dae.toLatin1() + "\r\n");
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), answer.toLatin1() + "\r\n");
            // Qt's permission flags use one hex digit per class, and 0x0077 covers group and
            // others. Nothing may be left of them, so only the owner can enter the folder.
            QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        }
    }

    void credentialsStayInTheUserAgent()
    {
        QFile::remove(peers_.relayLog());
        const QStringList dae{QStringLiteral("<x/>")};
        // A user without a password is not sent at all. The second call has both and sends them,
        // with the spaces around the user removed. The third passes none and still sends those of
        // the second, because soap() hands out the same object and it remembers them.
        session_->customs().soap().RequestSoapDna(QStringLiteral("IMAGEN"), dae,
                                                  QStringLiteral("usuario"), QString(), false);
        session_->customs().soap().RequestSoapDna(QStringLiteral("IMAGEN"), dae,
                                                  QStringLiteral(" usuario "),
                                                  QStringLiteral("clave"), false);
        session_->customs().soap().RequestSoapDna(QStringLiteral("IMAGEN"), dae, QString(),
                                                  QString(), false);
        // A type the relay does not serve goes nowhere.
        QCOMPARE(
            session_->customs().soap().RequestSoapDna(QStringLiteral("OTRO"), dae, {}, {}, false),
            QString());
        const QList<QJsonObject> sent = test::peerLog(peers_.relayLog());
        // Four calls but three requests: the unknown type returned an empty string without posting
        // anything.
        QCOMPARE(sent.size(), 3);
        const QString basic =
            QStringLiteral("BASIC ") + QString::fromLatin1(QByteArray("usuario:clave").toBase64());
        QVERIFY(sent[0][QStringLiteral("user_agent")].isNull());
        QCOMPARE(sent[1][QStringLiteral("user_agent")].toString(), basic);
        QCOMPARE(sent[2][QStringLiteral("user_agent")].toString(), basic);
    }

    // An image that cannot be loaded, and one whose declarant is gone, show why in their status,
    // naming the document; the latter is also told, with what to do. The rows after them are
    // still sent.
    void rowsThatCannotBeBuiltAreSkipped()
    {
        config().rade = 1;
        const qint64 withoutFile = addImage(QStringLiteral("F-1"), signedDeclarant_);
        addImage(QStringLiteral("F-2"), 77);
        addImage(QStringLiteral("F-3"), signedDeclarant_);
        // Only the file goes; the catalogue row stays, so the image is still listed as pending and
        // fails when it is loaded.
        QVERIFY(QFile::remove(
            DirectoryStore(config().directorio).path(nombre_archivo_imagen(withoutFile))));
        test::RecordingNotifier notifier;
        SubmissionBatch batch(objects());
        batch.cargo_form();
        for (SubmissionRow& row : batch.lista) {
            row.ticked = true;
        }
        batch.enviarClick();
        const QString type = batch.lista[1].documentType;
        const QString declarant = QStringLiteral("No se pudo cargar datos del Declarante del "
                                                 "documento ") +
                                  type +
                                  QStringLiteral(" F-2: elija su Declarante en el documento "
                                                 "(Modificar) y envíelo de nuevo");
        QCOMPARE(notifier.errors(), QStringList{declarant});
        QCOMPARE(batch.lista[0].status,
                 QStringLiteral("No se pudo cargar la imagen del documento ") + type +
                     QStringLiteral(" F-1 del servidor de imágenes"));
        QCOMPARE(batch.lista[1].status, declarant);
        QCOMPARE(batch.lista[2].status, QStringLiteral("Imagen Aceptada: RADE-F-3"));
    }

    void exchangeCopyFailures()
    {
        writeRegistryInteger(QStringLiteral("SAVEREQUESTWS"), 1);
        const QString folder = TSoapDNA::exchangeFolder();
        // The exchange folder lies inside the program's folder. That parent is what gets blocked,
        // so it is removed here and its own parent is made sure to exist.
        const QString program = QFileInfo(folder).path();
        QDir(program).removeRecursively();
        QDir().mkpath(QFileInfo(program).path());
        {
            // A file where the program's folder should be: the exchange folder cannot be made.
            QFile blocker(program);
            // Opening creates the file, and the end of this block closes it before the request
            // runs.
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        test::RecordingNotifier notifier;
        const QString answer = session_->customs().soap().RequestSoapDna(
            QStringLiteral("IMAGEN"), {QStringLiteral("<x/>")}, QString(), QString(), false);
        QVERIFY(answer.contains(QLatin1String("DAERespuesta")));
        // One notice for the outgoing copy and one for the incoming one. The request itself goes
        // ahead, as the answer shows: a folder that cannot be made costs the copies and not the
        // sending.
        QCOMPARE(notifier.errors(),
                 QStringList(2, QStringLiteral("Se establecio guardar archivos de Intercambio y no "
                                               "se pudo crear ") +
                                    folder));
        QVERIFY(QFile::remove(program));

        // A copy that cannot be written stops the batch at its row, before anything is sent.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/IMAGEN_OU.xml")));
        notifier.clear();
        QFile::remove(peers_.relayLog());
        config().rade = 2;
        addImage(QStringLiteral("F-1"), signedDeclarant_);
        addImage(QStringLiteral("F-2"), signedDeclarant_);
        SubmissionBatch batch(objects());
        batch.cargo_form();
        for (SubmissionRow& row : batch.lista) {
            row.ticked = true;
        }
        batch.enviarClick();
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY(notifier.errors().first().startsWith(QLatin1String("No se pudo escribir ")));
        QCOMPARE(batch.lista[0].status, notifier.errors().first());
        // The batch stopped before the second row, which therefore has no status at all, and the
        // relay's log stays empty.
        QCOMPARE(batch.lista[1].status, QString());
        QCOMPARE(test::peerLog(peers_.relayLog()).size(), 0);
        QCOMPARE(folderOf(batch.lista[0].id), 1); // never sent: pending again
        // Removes the folder posing as a file, which would otherwise stop later tests that save
        // copies.
        QDir(program).removeRecursively();
    }

    void peersThatNeverFinish_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reason");
        // HANG numbers make the peer stay silent and STREAM numbers make it send without end, so
        // each channel meets both the time limit and the size limit.
        const QString time = QStringLiteral("el servidor no respondió a tiempo");
        const QString large = QStringLiteral("la respuesta supera el máximo de 4 MB");
        QTest::newRow("rade never answers") << 1 << QStringLiteral("HANG-1") << time;
        QTest::newRow("rade answers without end") << 1 << QStringLiteral("STREAM-1") << large;
        QTest::newRow("relay never answers") << 2 << QStringLiteral("HANG-1") << time;
        QTest::newRow("relay answers without end") << 2 << QStringLiteral("STREAM-1") << large;
    }

    // A request that left and got no usable answer ends with a readable status and keeps its
    // claim: the image waits in "Enviadas" and is never posted again by itself; the next row
    // is sent.
    void peersThatNeverFinish()
    {
        QFETCH(int, channel);
        QFETCH(QString, number);
        QFETCH(QString, reason);
        const QString section = QStringLiteral("WEBSERVICES");
        // Both limits have to be written before the object below is made, because it reads them
        // then. The session's own object is not used here.
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_SIN_DATOS"), QStringLiteral("2"));
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_MAXIMO"), QStringLiteral("20"));
        TSoapDNA impatient; // reads the settings
        const CustomsArea customs = session_->customs();
        // The same parts as the session's, except that the sender is the impatient one. The lambda
        // holds a reference to it, so impatient is declared earlier and outlives these objects.
        const SubmissionObjects objects = submissionObjects(
            session_->document(), session_->references(),
            {customs.declarants, customs.certificate, customs.signer,
             [&impatient]() -> TSoapDNA& { return impatient; }, customs.configuration});
        config().rade = channel;
        const QString log = channel == 1 ? peers_.radeLog() : peers_.relayLog();
        QFile::remove(log);
        const qint64 hung = addImage(number, signedDeclarant_);
        const qint64 next = addImage(QStringLiteral("F-2"), signedDeclarant_);
        test::RecordingNotifier notifier;
        const auto batch = sendAll(objects);
        // Put back before the checks, so that a failure does not leave the short limits to later
        // tests.
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_SIN_DATOS"), QString());
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_MAXIMO"), QString());

        QVERIFY2(batch->lista[0].status.contains(reason), qPrintable(batch->lista[0].status));
        QVERIFY(batch->lista[0].status.contains(QLatin1String("queda en Enviadas")));
        QCOMPARE(notifier.errors().size(), 1);
        QCOMPARE(folderOf(hung), 2);
        QVERIFY(batch->lista[1].accepted);
        QCOMPARE(folderOf(next), 4);

        // A second batch does not post it again.
        const auto secondBatch = sendAll(objects);
        // Nothing is left to list: the first image is claimed and F-2 is numbered.
        QVERIFY(secondBatch->lista.empty());
        const QMap<QString, int> counts = test::requestsPerDocument(log);
        // The log was removed before the first batch and not since, so the counts cover both
        // batches.
        QCOMPARE(counts.value(number), 1);
        QCOMPARE(counts.value(QStringLiteral("F-2")), 1);
    }

    void answerWithAnInternalEntityIsRefused_data()
    {
        QTest::addColumn<int>("channel");
        QTest::newRow("rade") << 1;
        QTest::newRow("relay") << 2;
    }

    // An entity that grows a few hundred bytes into a gigabyte is never expanded.
    void answerWithAnInternalEntityIsRefused()
    {
        QFETCH(int, channel);
        config().rade = channel;
        const qint64 id = addImage(QStringLiteral("ENTITY-1"), signedDeclarant_);
        test::RecordingNotifier notifier;
        const auto batch = sendAll();
        QVERIFY2(batch->lista[0].status.contains(QLatin1String("DOCTYPE")),
                 qPrintable(batch->lista[0].status));
        QCOMPARE(scalar(QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(id)),
                 QString());
        // The request had been answered when the refusal came, so the image keeps its claim and is
        // not offered for sending again.
        QCOMPARE(folderOf(id), 2);
    }

    void valuesThatCannotGoIntoADocument_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("nroDoc");
        QTest::addColumn<QString>("field");
        const QString bell = QStringLiteral(u"F-\u0007-1");
        const QString number = QStringLiteral("el número del documento");
        const QString declarant = QStringLiteral("el número de documento del declarante");
        QTest::newRow("rade, number") << 1 << bell << QStringLiteral("12345678") << number;
        QTest::newRow("relay, number") << 2 << bell << QStringLiteral("12345678") << number;
        QTest::newRow("rade, declarant")
            << 1 << QStringLiteral("F-1") << QStringLiteral(u"123\u001B45") << declarant;
        QTest::newRow("relay, declarant")
            << 2 << QStringLiteral("F-1") << QStringLiteral(u"123\u001B45") << declarant;
    }

    // One row whose document cannot be built gets a status, stays pending and unsent; the
    // next row is sent.
    void valuesThatCannotGoIntoADocument()
    {
        QFETCH(int, channel);
        QFETCH(QString, number);
        QFETCH(QString, nroDoc);
        QFETCH(QString, field);
        config().rade = channel;
        const QString log = channel == 1 ? peers_.radeLog() : peers_.relayLog();
        QFile::remove(log);
        // This declarant has the valid certificate, so the only thing that can stop the row is the
        // character in its number or in the image's.
        const int bad =
            test::addDeclarant(declarants(), QStringLiteral("OTRO"), nroDoc, kSignerName);
        const qint64 id = addImage(number, bad);
        const qint64 next = addImage(QStringLiteral("F-2"), signedDeclarant_);
        test::RecordingNotifier notifier;
        const auto batch = sendAll();
        QVERIFY2(batch->lista[0].status.startsWith(
                     QStringLiteral("No se puede armar el documento: ") + field),
                 qPrintable(batch->lista[0].status));
        // Nothing was posted for this image, so it is simply pending and can be corrected and sent
        // again.
        QCOMPARE(folderOf(id), 1);
        QVERIFY(batch->lista[1].accepted);
        QCOMPARE(folderOf(next), 4);
        // Comparing the whole list of keys shows that nothing was posted for the first row under
        // any number.
        QCOMPARE(test::requestsPerDocument(log).keys(), QStringList{QStringLiteral("F-2")});
    }

    // A customs number longer than the old column is recorded; on an engine that holds a text
    // to its length, a column still narrow costs the row its number, not the batch.
    void longNumbersAreRecorded()
    {
        config().rade = 2;
        // 42 characters, which become 46 with the DNA- prefix the relay adds, well beyond the 20
        // of the old column.
        const QString longText = QStringLiteral("F-") + QString(40, QLatin1Char('7'));
        const qint64 id = addImage(longText, signedDeclarant_);
        auto batch = sendAll();
        QVERIFY2(batch->lista[0].accepted, qPrintable(batch->lista[0].status));
        QCOMPARE(scalar(QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(id)),
                 QStringLiteral("DNA-") + longText);

        if (test::EngineDatabases::product() != QLatin1String("POSTGRESQL")) {
            return;
        }
        // A catalogue made before the column was widened (the engine refuses to narrow it under
        // the number just recorded).
        exec(db(), QStringLiteral("delete from SCAN0002 where id=%1").arg(id));
        exec(db(), QStringLiteral("alter table SCAN0002 alter column numero_img type varchar(20)"));
        const qint64 narrow = addImage(longText + QStringLiteral("-2"), signedDeclarant_);
        const qint64 next = addImage(QStringLiteral("F-3"), signedDeclarant_);
        batch = sendAll();
        QVERIFY2(batch->lista[0].status.contains(QStringLiteral("no se pudo anotar el número")),
                 qPrintable(batch->lista[0].status));
        // The relay had accepted the image and only the recording failed, so it waits in folder 2
        // and is not posted a second time.
        QCOMPARE(folderOf(narrow), 2);
        QCOMPARE(folderOf(next), 4);

        TImpQuery cons(db());
        widenImageNumber(cons);
        widenImageNumber(cons); // nothing to do the second time
        // The way out for such an image: with the column widened, the 48 characters fit and
        // numbering by hand takes it to folder 4.
        documents().NumerarDNA(narrow, QStringLiteral("DNA-") + longText + QStringLiteral("-2"),
                               QStringLiteral("Numerada Manualmente"), QString());
        QCOMPARE(folderOf(narrow), 4);
    }

    void diagnosticCopiesOnlyInAPrivateFolder_data()
    {
        QTest::addColumn<bool>("privateKey");
        QTest::newRow("private") << true;
        QTest::newRow("world-writable") << false;
    }

    void diagnosticCopiesOnlyInAPrivateFolder()
    {
        QFETCH(bool, privateKey);
        const QString temp = engine_->environment().path(QStringLiteral("TEMP-%1").arg(privateKey));
        QDir().mkpath(temp);
        // One hex digit per class again: 0x0700 gives access to the user alone, 0x0777 to group
        // and others as well.
        QFile::setPermissions(temp, privateKey ? QFileDevice::Permissions(0x0700)
                                               : QFileDevice::Permissions(0x0777));
        // The empty ws.dat is put in the folder in both rows, so the permissions are the only
        // difference between them.
        engine_->environment().writeFile(QFileInfo(temp).fileName() + QStringLiteral("/ws.dat"),
                                         {});
        salvo_ini({}, QStringLiteral("DIRECTORIOS"), QStringLiteral("TEMP"), temp);
        config().rade = 1;
        addImage(QStringLiteral("F-1"), signedDeclarant_);
        SubmissionBatch batch(objects());
        batch.cargo_form();
        batch.lista[0].ticked = true;
        batch.enviarClick();
        salvo_ini({}, QStringLiteral("DIRECTORIOS"), QStringLiteral("TEMP"), QString());
        // The image is accepted in both rows: a folder that is refused for the copies does not
        // hold up the sending.
        QCOMPARE(batch.lista[0].status, QStringLiteral("Imagen Aceptada: RADE-F-1"));
        for (const char* name : {"envioRADE.xml", "envioRADESoap2.xml", "resprade.xml"}) {
            // All three copies are present in the private folder and none in the one open to
            // everybody.
            QCOMPARE(QFile::exists(temp + QLatin1Char('/') + QLatin1String(name)), privateKey);
        }
        if (privateKey) {
            QFile copy(temp + QStringLiteral("/envioRADESoap2.xml"));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            const QByteArray text = copy.readAll();
            // The copy starts straight at the envelope, with no XML declaration before it. The
            // check on Data below also shows that the document stands in it with real angle
            // brackets, not escaped.
            QVERIFY(text.startsWith("<SOAP-ENV:Envelope"));
            QVERIFY(text.endsWith("</SOAP-ENV:Envelope>\r\n"));
            QVERIFY(text.contains("<Data xsi:type=\"xsd:string\"><DAE-RADE>"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSubmission)
#include "test_submission.moc"
