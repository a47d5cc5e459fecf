/*
 * Sends the ticked pending images to customs, signed, through one of two channels, and records
 * what came back. `cargo_form` fills `lista` from the database; `enviarClick` opens an `Aside`
 * with its own connections and runs `sendRow` for each ticked row until a stop. A row goes through
 * load, build, sign, wrap, claim, post and read, where the `Channel` subclass supplies the steps
 * that differ. The claim is taken just before the post and given back when the request did not
 * leave or everything in it was refused; otherwise it stays.
 */
#include "customs/submission_batch.h"

#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "customs/customs_documents.h"
#include "customs/declarants.h"
#include "customs/dna_answer.h"
#include "customs/rade_answer.h"
#include "customs/soap_dna.h"
#include "data/query_reading.h"
#include "document/document_record.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <unistd.h>

#include <algorithm>

namespace tramidoc {

namespace {

// The diagnostic copies go only to a folder the user owns and nobody else may write.
bool ownFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // With mode 0755 the folder passes and with 0775 it does not. A link is judged by the folder
    // it points to.
    return info.isDir() && info.ownerId() == ::getuid() &&
           !(info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup));
}

// A row's document as the person knows it: its type and number.
QString documentOf(const SubmissionRow& row)
{
    const QString type = row.documentType.trimmed();
    const QString number = row.number.trimmed();
    // Type "DUA" and number "12" give "DUA 12"; with both blank and id 45 the text is "sin número
    // (imagen 45)".
    QString text = type.isEmpty() ? QString() : type + QLatin1Char(' ');
    return text + (number.isEmpty() ? QStringLiteral("sin número (imagen ") +
                                          formats::integer(row.id) + QLatin1Char(')')
                                    : number);
}

const QString kFixDeclarant = QStringLiteral(
    "Elíjalo o impórtelo con \"Importar certificado...\" en Archivo › Declarantes › Modificar");

// Why there is no address to post to; empty when there is one (the configuration dialog takes
// only https ones).
QString addressProblem(const QString& url, const QString& service, const QString& caption)
{
    if (url.isEmpty()) {
        return QStringLiteral("Debe indicar la dirección del servicio %1 en la configuración "
                              "(\"%2\")")
            .arg(service, caption);
    }
    return {};
}

// What a request that left without a readable outcome leaves behind: the claim stays.
QString unconfirmed(const QString& reason)
{
    return reason + QStringLiteral(". La imagen queda en Enviadas: numérela a mano cuando "
                                   "sepa el número, o guárdela de nuevo para reenviarla");
}

} // namespace

// What a post left: the answer, or why there is none.
struct SubmissionBatch::Posted {
    // May be empty even when the post succeeded: `failure`, not this text, tells the two apart.
    QString answer;
    // Empty when the answer came; otherwise the row's status and the error box's text.
    QString failure;
    QString box;
};

// How the channel read an answer, as steps applied to the row in order.
struct SubmissionBatch::Verdict {
    // One reading of one item. `kind` decides what `sendRow` does with it: a refusal sets the
    // status, an unconfirmed one adds the advice about numbering or saving again, and an accepted
    // one has its number recorded first.
    struct Step {
        enum Kind { Refused, Unconfirmed, Accepted } kind = Refused;
        QString text;       // the status; for Accepted, the number
        QString md5;        // Accepted only
        QString remark;     // Accepted only: said after the number
        bool shown = false; // also told in an error box

        static Step refused(const QString& status) { return {Refused, status, {}, {}, false}; }
        static Step unconfirmed(const QString& reason, bool shown = false)
        {
            return {Unconfirmed, reason, {}, {}, shown};
        }
        static Step accepted(const QString& number, const QString& md5 = {},
                             const QString& remark = {})
        {
            return {Accepted, number, md5, remark, false};
        }
    };
    // Each step sets the row's status anew, so after several items the row shows the last one's.
    std::vector<Step> steps;

    // Customs kept nothing of a request whose every item it refused: the claim goes back.
    [[nodiscard]] bool refusedOnly() const
    {
        // The test for emptiness matters because all_of is true for an empty list, and that would
        // release a claim with no refusal behind it. One refused item beside an accepted one also
        // gives false.
        return !steps.empty() && std::all_of(steps.begin(), steps.end(), [](const Step& step) {
            return step.kind == Step::Refused;
        });
    }
};

// What one sending works with: connections, image, declarant, document types and signer, apart
// from the session's own objects. `enviarClick` makes it and its scope guard destroys it, so
// `aside_` may be used only between the two.
struct SubmissionBatch::Aside {
    explicit Aside(const SubmissionBatch& batch)
    {
        // Opened for this sending: the window's thread works on the session's meanwhile.
        if (!catalogue.Connect(batch.catalogue_, QStringLiteral("_envio")) ||
            !reference.Connect(batch.reference_, QStringLiteral("_envio_aduana"))) {
            throw Error(QStringLiteral("No se pudo abrir el catálogo para el envío"));
        }
        image = std::make_unique<TImagen>(catalogue, batch.config_);
        if (batch.ftp_) {
            image->setFtpClient(std::make_unique<FtpClient>(*batch.ftp_));
        }
        declarants = std::make_unique<__declarantes_imagen>(catalogue);
        scanTypes = std::make_unique<__tipo_doc_scan>(reference);
    }
    ~Aside() = default;
    Q_DISABLE_COPY_MOVE(Aside)

    DBConn catalogue;
    DBConn reference;
    // Declared after the connections they run on, so they go first.
    std::unique_ptr<TImagen> image;
    std::unique_ptr<__declarantes_imagen> declarants;
    std::unique_ptr<__tipo_doc_scan> scanTypes;
    TX509Certificate certificate;
    TX509Signer signer;
};

// The part of a sending that depends on the service. `sendRow` calls `build`, `wrap`, `post` and
// `read` in that order, with the signing between the first two and the claim between the next two.
// The methods report outcomes and leave the row and the claim to `sendRow`.
class SubmissionBatch::Channel {
public:
    Channel(SubmissionBatch& batch, CustomsDocuments& documents)
        : batch_(batch), documents_(documents)
    {
    }
    virtual ~Channel() = default;
    Q_DISABLE_COPY_MOVE(Channel)

    // The unsigned document of the loaded image; empty skips the row (reason told).
    virtual QString build() = 0;
    // The body to post for the signed document.
    virtual QString wrap(const QString& signedText) = 0;
    // Posts the body; `sent` tells whether the request left, even when this throws.
    virtual Posted post(const QString& body, bool& sent) = 0;
    // Runs once an answer came, so what cannot be understood has to come back as unconfirmed and
    // not as refused: a verdict of refusals alone gives the claim back.
    virtual Verdict read(const QString& answer) = 0;
    [[nodiscard]] virtual QString numberedNote() const = 0;

protected:
    SubmissionBatch& batch_;
    CustomsDocuments& documents_;
};

// Posts a SOAP envelope straight to the RADE address with the batch's own client `pag`. The answer
// is one document with one outcome, so `read` gives a single step.
class SubmissionBatch::RadeChannel final : public Channel {
public:
    using Channel::Channel;

    QString build() override { return documents_.DAE(QString(), batch_.aside_->image->numero_img); }

    QString wrap(const QString& signedText) override
    {
        batch_.diagnosticCopy("envioRADE.xml", signedText);
        QString envelope = TX509Signer::create_ENV_RADE(signedText);
        batch_.diagnosticCopy("envioRADESoap2.xml", envelope);
        return envelope;
    }

    Posted post(const QString& body, bool& sent) override
    {
        THttpsClient& client = batch_.pag;
        Posted posted;
        try {
            posted.answer = client.Post(webservices::radeUrl() + QString(kRadePath),
                                        xmlToLatin1(body + QStringLiteral("\r\n")));
        } catch (const TransportFailure& e) {
            posted.box = QStringLiteral("No pudo invocar Soap");
            posted.failure = posted.box + QStringLiteral(": ") + e.reason();
        }
        // Read on both paths, since a request may have left even when no answer came.
        sent = client.requestSent();
        return posted;
    }

    Verdict read(const QString& answer) override
    {
        using Step = Verdict::Step;
        const Refusable<QString> body = soapBody(answer);
        const QString text = body.value_or(QStringLiteral("error"));
        batch_.diagnosticCopy("resprade.xml", text);

        if (!body) {
            // The envelope's own reason, not that of the word "error".
            return {{Step::unconfirmed(RadeAnswer::notXml(body.error().text), true)}};
        }
        const Refusable<RadeAnswer> reading = readRadeAnswer(text);
        // An envelope without a body arrives here as the text "NO BODY" and is refused as not XML,
        // as is an empty return value.
        if (!reading) {
            return {{Step::unconfirmed(reading.error().text, true)}};
        }
        const RadeAnswer& r = *reading;
        const std::optional<int> code = r.errorCode();
        // Without a code it is unknown whether the image was kept, so the claim has to stay.
        if (!code) {
            return {
                {Step::unconfirmed(QStringLiteral("Respuesta de RADE incompleta: falta ErrorId"))}};
        }
        // Code 7 without a description gives "Imagen rechazada por RADE (ErrorId 7)".
        if (*code != 0) {
            return {{Step::refused(r.hasErrorDsc
                                       ? r.ErrorDsc
                                       : QStringLiteral("Imagen rechazada por RADE (ErrorId ") +
                                             QString::number(*code) + QLatin1Char(')'))}};
        }
        // Code 0 says accepted, but there is no number to record, so the row stays unconfirmed.
        if (!r.hasImagen) {
            return {
                {Step::unconfirmed(QStringLiteral("Respuesta de RADE incompleta: falta Imagen"))}};
        }
        // A missing hash does not undo the acceptance: the number is recorded with an empty md5
        // and the status gets the remark.
        return {{Step::accepted(r.Imagen, r.Hash,
                                r.hasHash ? QString() : QStringLiteral(" (sin Hash)"))}};
    }

    [[nodiscard]] QString numberedNote() const override
    {
        return QStringLiteral("Numerada Rade OK");
    }
};

// Goes through the `TSoapDNA` given to the batch, which zips and uploads the document. One answer
// may hold several items, and `read` turns each into a step.
class SubmissionBatch::WsDnaChannel final : public Channel {
public:
    using Channel::Channel;

    QString build() override
    {
        // Each line ends in CR LF, the last one too. An empty list has to give an empty text,
        // which `sendRow` takes as a row to skip.
        const QStringList dae = documents_.DAE_WS_Dna();
        return dae.isEmpty() ? QString()
                             : dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

    QString wrap(const QString& signedText) override
    {
        batch_.diagnosticCopy("envioDNA.xml", signedText);
        return signedText;
    }

    Posted post(const QString& body, bool& sent) override
    {
        TSoapDNA& soap = batch_.o_.soap;
        Posted posted;
        try {
            // The empty name and password leave the client's user agent as it is, and false lets
            // the development switch choose the path.
            posted.answer =
                soap.send(QStringLiteral("IMAGEN"), QStringList{body}, QString(), QString(), false);
        } catch (const TransportFailure& e) {
            posted.failure = QStringLiteral("No se pudo enviar al WS DNA: ") + e.reason();
            posted.box = posted.failure;
        } catch (const Error& e) {
            // A local failure (an exchange copy that cannot be written) would hit every row.
            sent = soap.requestSent();
            // The loop in `sendTicked` ends after this row. `sent` is set before the rethrow
            // because the catch in `sendRow` decides by it whether the claim goes back.
            batch_.stopped_ = true;
            mensaje_error(e.message());
            throw;
        }
        sent = soap.requestSent();
        return posted;
    }

    Verdict read(const QString& answer) override
    {
        using Step = Verdict::Step;
        batch_.diagnosticCopy("resDNA.xml", answer);
        const Refusable<DnaAnswer> reading = readDnaAnswer(answer);
        if (!reading) {
            return {{Step::unconfirmed(reading.error().text, true)}};
        }
        const DnaAnswer& r = *reading;
        if (!r.hasRespuestas || r.items.empty()) {
            return {{Step::unconfirmed(
                r.hasRespuestas ? QStringLiteral("Respuesta del WS DNA sin items")
                                : QStringLiteral("Respuesta del WS DNA sin Respuestas"))}};
        }
        Verdict verdict;
        // Three items, refused, accepted and refused, give three steps in that order;
        // `refusedOnly` is then false and the claim is kept.
        for (const DnaAnswerItem& item : r.items) {
            if (!item.accepted()) {
                verdict.steps.push_back(
                    Step::refused(item.Descripcion + QStringLiteral(" - ") + item.Ayuda));
            } else if (!item.hasReferencias) {
                verdict.steps.push_back(Step::unconfirmed(
                    QStringLiteral("Imagen Aceptada sin Referencias: no llego el numero")));
            } else {
                verdict.steps.push_back(Step::accepted(item.imageNumber()));
            }
        }
        return verdict;
    }

    [[nodiscard]] QString numberedNote() const override
    {
        return QStringLiteral("Numerada DNA OK");
    }
};

SubmissionBatch::SubmissionBatch(SubmissionObjects objects) : o_(objects)
{
    takeConfiguration();
}

SubmissionBatch::~SubmissionBatch() = default;

void SubmissionBatch::takeConfiguration()
{
    // The batch works from what is taken here until the next call: the channel choice, and the
    // connection parameters from which `Aside` opens its own connections.
    config_ = o_.config.snapshot();
    catalogue_ = o_.image.database().parameters();
    reference_ = o_.scanTypes.database().parameters();
    // The session's image server, which "Configuracion" may have set anew.
    ftp_.reset();
    if (const FtpClient* ftp = o_.image.ftpClient()) {
        ftp_ = ftp->settings();
    }
}

void SubmissionBatch::cargo_form()
{
    takeConfiguration();
    TImpQuery cons(o_.image.database());
    const bool rade = config_.viaRade();
    struct Pending {
        qint64 id;
        int type;
        QString number;
        int country;
        bool review;
    };
    // Rows are gathered first and the names looked up after the query has been read to its end, so
    // no lookup runs inside the row call-back.
    std::vector<Pending> pending;
    // Pending means an empty `numero_img` and an `enviado` not after 19000101.
    sql::eachRow(cons,
                 {QStringLiteral("select * from SCAN0002 where ((numero_img=") +
                  cons.StrQuoted(QString()) + QStringLiteral(") and (enviado<=") +
                  cons.StrQuoted(QStringLiteral("19000101")) + QStringLiteral("))")},
                 [&pending](const TImpQuery& row) {
                     // A table without the `por_revisar` column reads as nothing to review.
                     pending.push_back(
                         {row.FieldByName(QStringLiteral("id")).AsInteger(),
                          static_cast<int>(row.FieldByName(QStringLiteral("tipo")).AsInteger()),
                          row.FieldByName(QStringLiteral("numero")).AsString(),
                          static_cast<int>(row.FieldByName(QStringLiteral("pais")).AsInteger()),
                          row.hasField(QStringLiteral("por_revisar")) &&
                              row.FieldByName(QStringLiteral("por_revisar")).AsInteger() != 0});
                 });
    // Oldest first on every engine: without an order the server returns rows as it stores
    // them, which changes as rows are updated.
    std::sort(pending.begin(), pending.end(),
              [](const Pending& a, const Pending& b) { return a.id < b.id; });
    lista.clear();
    for (const Pending& p : pending) {
        SubmissionRow row;
        row.id = p.id;
        // The type's name depends on the channel, so the list has to be loaded again after the
        // channel changes.
        row.documentType = o_.scanTypes.doy_nombre(p.type, rade);
        row.number = p.number;
        row.country = o_.countries.doy_nombre(p.country);
        row.porRevisar = p.review;
        lista.push_back(row);
    }
    Caption = QStringLiteral("Envio de Imagenes a DNA");
    if (config_.viaRade()) {
        Caption += QStringLiteral(" - Via RADE");
    } else if (config_.viaWsDna()) {
        Caption += QStringLiteral(" - Via WS DNA");
    }
}

// Returns the first gap found, in the order channel, address, CA file; a default `SetupGap` means
// none. The channel comes first because it decides which address is needed.
SubmissionBatch::SetupGap SubmissionBatch::missingSetup() const
{
    using Setting = SetupGap::Setting;
    if (!config_.viaRade() && !config_.viaWsDna()) {
        return {Setting::Channel,
                QStringLiteral("Debe indicar la vía de envío en la configuración")};
    }
    const QString problem = config_.viaRade()
                                ? addressProblem(webservices::radeUrl(), QStringLiteral("RADE"),
                                                 QStringLiteral("Servicio RADE:"))
                                : addressProblem(webservices::relayUrl(), QStringLiteral("WS DNA"),
                                                 QStringLiteral("Servicio WS DNA:"));
    if (!problem.isEmpty()) {
        return {config_.viaRade() ? Setting::RadeAddress : Setting::RelayAddress, problem};
    }
    const QString ca = webservices::caFile();
    if (!ca.isEmpty() && !QFileInfo(ca).isReadable()) {
        return {Setting::CaFile,
                QStringLiteral("No se puede leer el archivo de \"Archivo CA:\" de la "
                               "configuración: ") +
                    ca};
    }
    return {};
}

// Checks that something is ticked and a channel is set, refreshes the clients, then sends on
// connections of its own. `Sent` means that the loop ran, not that customs accepted anything: each
// row's status and flags tell that. `progress` and `rowDone` may be empty.
SubmissionBatch::Outcome SubmissionBatch::enviarClick(const Progress& progress,
                                                      const RowDone& rowDone)
{
    const bool anyTicked = std::any_of(lista.begin(), lista.end(),
                                       [](const SubmissionRow& row) { return row.ticked; });
    if (!anyTicked) {
        mensaje_error(QStringLiteral("No se han seleccionado Imagenes a Enviar"));
        return Outcome::NothingTicked;
    }
    if (!config_.viaRade() && !config_.viaWsDna()) {
        return Outcome::UnknownChannel;
    }
    // Cleared at each sending. Copies are kept only when TEMP is set, holds a file named ws.dat
    // and passes `ownFolder`.
    diagnosticFolder_.clear();
    const QString temp = leo_ini({}, QStringLiteral("DIRECTORIOS"), QStringLiteral("TEMP"));
    if (!temp.isEmpty() && QFileInfo::exists(QDir(temp).filePath(QStringLiteral("ws.dat"))) &&
        ownFolder(temp)) {
        diagnosticFolder_ = temp;
    }
    // What "Configuracion" changed since the clients were made.
    pag.readWebServices();
    // Each channel posts through a client of its own, so both are refreshed: `pag` for RADE and
    // this one for WS DNA.
    o_.soap.pag().readWebServices();
    sendEnabled = false;
    aside_ = std::make_unique<Aside>(*this);
    // Closes the connections on a normal end, on a stop by `rowDone` and when an exception passes.
    const auto done = qScopeGuard([this] { aside_.reset(); });
    if (config_.viaRade()) {
        envio_via_rade(progress, rowDone);
    } else {
        envio_via_ws_dna(progress, rowDone);
    }
    return Outcome::Sent;
}

void SubmissionBatch::diagnosticCopy(const char* fileName, const QString& text) const
{
    // An empty folder name means that copies are off. The file names are fixed, so a later row
    // overwrites an earlier one's copies.
    if (diagnosticFolder_.isEmpty()) {
        return;
    }
    // A copy that cannot be written costs only the diagnosis.
    QSaveFile file(QDir(diagnosticFolder_).filePath(QString::fromLatin1(fileName)));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(xmlToLatin1(text + QStringLiteral("\r\n")));
        file.commit();
    }
}

void SubmissionBatch::report(int row, const QString& status, const Progress& progress)
{
    lista[static_cast<std::size_t>(row)].status = status;
    if (progress) {
        progress(row, lista[static_cast<std::size_t>(row)]);
    }
}

// Signs with the certificate named by the declarant now loaded in `aside_`. The two refusals about
// the certificate also open an error box here; one from the signer is passed on as returned.
Refusable<QString> SubmissionBatch::sign(const QString& document)
{
    Aside& aside = *aside_;
    const auto refuseTold = [](const QString& reason) {
        mensaje_error(reason);
        return refuse(reason);
    };
    // The row loaded the image's declarant before building its document.
    const QString name = aside.declarants->certificado;
    if (name.trimmed().isEmpty()) {
        return refuseTold(QStringLiteral("No se pudo cargar Certificado del Declarante ") +
                          aside.declarants->nombre +
                          QStringLiteral(": no tiene certificado de firma. ") + kFixDeclarant);
    }
    if (!aside.certificate.LoadByCommonName(name)) {
        return refuseTold(QStringLiteral("No se pudo cargar Certificado de ") + name +
                          QStringLiteral(": no está en el almacén de certificados o está "
                                         "vencido. ") +
                          kFixDeclarant);
    }
    aside.signer.AssignX509Certificate(aside.certificate, true, false);
    aside.signer.setAddX509Certificate(true);
    return aside.signer.SignXml(document);
}

const QString SubmissionBatch::kClaimedElsewhere =
    QStringLiteral("Ya la está enviando otro puesto o ya no está pendiente: no se envía de nuevo");

// Stores the number customs gave. A failed write comes back as a refusal and not as an exception,
// so `sendRow` can go on with the steps left in the verdict.
Refusable<> SubmissionBatch::recordNumber(int row, CustomsDocuments& documents,
                                          const QString& dnaNumber, const QString& note,
                                          const QString& md5)
{
    SubmissionRow& line = lista[static_cast<std::size_t>(row)];
    try {
        documents.NumerarDNA(line.id, dnaNumber, note, md5);
    } catch (const Error& e) {
        // Customs kept the image: the row goes on as unconfirmed, the batch with the next.
        return refuse(unconfirmed(QStringLiteral("Imagen Aceptada: ") + dnaNumber +
                                  QStringLiteral(", pero no se pudo anotar el número (") +
                                  e.message() + QLatin1Char(')')));
    }
    line.accepted = !dnaNumber.trimmed().isEmpty();
    return {};
}

void SubmissionBatch::envio_via_rade(const Progress& progress, const RowDone& rowDone)
{
    CustomsDocuments documents(*aside_->image, *aside_->declarants, *aside_->scanTypes);
    RadeChannel channel(*this, documents);
    sendTicked(channel, documents, progress, rowDone);
}

void SubmissionBatch::envio_via_ws_dna(const Progress& progress, const RowDone& rowDone)
{
    CustomsDocuments documents(*aside_->image, *aside_->declarants, *aside_->scanTypes);
    WsDnaChannel channel(*this, documents);
    sendTicked(channel, documents, progress, rowDone);
}

void SubmissionBatch::sendTicked(Channel& channel, CustomsDocuments& documents,
                                 const Progress& progress, const RowDone& rowDone)
{
    // A stop from an earlier sending must not carry over.
    stopped_ = false;
    for (std::size_t i = 0; i < lista.size() && !stopped_; ++i) {
        if (lista[i].ticked) {
            sendRow(static_cast<int>(i), channel, documents, progress);
            // Called after failed rows too. False ends the batch before the next row; an empty
            // `rowDone` lets it run on.
            if (rowDone && !rowDone(static_cast<int>(i))) {
                return;
            }
        }
    }
}

// Takes one row through the whole sending. The order matters: loading, building and signing come
// before the claim, so a failure there leaves nothing claimed, and the claim comes before the
// post, so a station that does not get it sends nothing.
void SubmissionBatch::sendRow(int row, Channel& channel, CustomsDocuments& documents,
                              const Progress& progress)
{
    const qint64 id = lista[static_cast<std::size_t>(row)].id;
    // The claim of the row being sent, and whether its request went out.
    QString claim;
    // Outside the try block because the catch needs both to decide about the claim.
    bool sent = false;
    try {
        const SubmissionRow& shown = lista[static_cast<std::size_t>(row)];
        TImagen& image = *aside_->image;
        if (!image.cargar_de_base(id)) {
            report(row,
                   QStringLiteral("No se pudo cargar la imagen del documento ") +
                       documentOf(shown) + QStringLiteral(" del servidor de imágenes"),
                   progress);
            return;
        }
        // Checked here so that the reason names the document and says what to do.
        if (!aside_->declarants->cargo(image.declarante)) {
            const QString reason = QStringLiteral("No se pudo cargar datos del Declarante del "
                                                  "documento ") +
                                   documentOf(shown) +
                                   QStringLiteral(": elija su Declarante en el documento "
                                                  "(Modificar) y envíelo de nuevo");
            mensaje_error(reason);
            report(row, reason, progress);
            return;
        }
        const QString document = channel.build();
        if (document.isEmpty()) {
            return;
        }
        const Refusable<QString> signedText = sign(document);
        if (!signedText) {
            report(row, signedText.error().text, progress);
            return;
        }
        const QString body = channel.wrap(*signedText);

        claim = documents.claimSending(id);
        if (claim.isEmpty()) {
            report(row, kClaimedElsewhere, progress);
            return;
        }
        const Posted posted = channel.post(body, sent);
        lista[static_cast<std::size_t>(row)].sent = sent;
        if (!posted.failure.isEmpty()) {
            mensaje_error(posted.box);
            // Once the request left, customs may hold the image without our knowing, so the claim
            // is kept. If it did not leave, the claim goes back and the plain failure is shown.
            if (sent) {
                report(row, unconfirmed(posted.failure), progress);
            } else {
                documents.releaseClaim(id, claim);
                report(row, posted.failure, progress);
            }
            return;
        }

        const Verdict verdict = channel.read(posted.answer);
        for (const Verdict::Step& step : verdict.steps) {
            switch (step.kind) {
            case Verdict::Step::Refused: report(row, step.text, progress); break;
            case Verdict::Step::Unconfirmed:
                if (step.shown) {
                    mensaje_error(step.text);
                }
                report(row, unconfirmed(step.text), progress);
                break;
            case Verdict::Step::Accepted:
                // The number goes to the database before the row says accepted. If that fails, the
                // status carries the number so that it can be entered by hand.
                if (const Refusable<> numbered =
                        recordNumber(row, documents, step.text, channel.numberedNote(), step.md5);
                    numbered) {
                    report(row, QStringLiteral("Imagen Aceptada: ") + step.text + step.remark,
                           progress);
                } else {
                    report(row, numbered.error().text, progress);
                }
                break;
            }
        }
        // Waits until the steps are through, since one accepted or unconfirmed item is enough to
        // keep the claim.
        if (verdict.refusedOnly()) {
            documents.releaseClaim(id, claim);
        }
    } catch (const Error& e) {
        // An error before the claim leaves `claim` empty, and one after the request went out
        // leaves `sent` true; neither releases. The claim goes back only in between, for instance
        // when the exchange copy of the request cannot be written.
        lista[static_cast<std::size_t>(row)].sent = sent;
        // One row that cannot be built, signed or recorded never stops the batch.
        if (!claim.isEmpty() && !sent) {
            documents.releaseClaim(id, claim);
        }
        report(row, sent ? unconfirmed(e.message()) : e.message(), progress);
    }
}

} // namespace tramidoc
