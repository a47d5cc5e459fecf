#pragma once

#include "catalogue/configuration.h"
#include "common/refusal.h"
#include "customs/https_client.h"
#include "data/db_conn.h"
#include "imagestore/ftp_client.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tramidoc {

class TImagen;
class TPaises;
class CustomsDocuments;
class TSoapDNA;
class __config;
class __tipo_doc_scan;

// One row of the submission list: a pending image and what became of it.
struct SubmissionRow {
    qint64 id = 0;
    QString documentType;
    QString number;
    QString country;
    QString status;
    bool ticked = false;
    // Filed with nobody looking: a person is asked before it leaves.
    bool porRevisar = false;
    // Numbered by this batch with the number customs gave.
    bool accepted = false;
    // Its request left for customs, whatever came back.
    bool sent = false;
};

// The session's objects a batch starts from, all used on the thread that made the batch: the
// listing runs on their connections, and the sending takes their values (configuration,
// connection parameters, image server) and works aside on objects of its own. The relay's
// requests run no statement and serve the batches alone.
struct SubmissionObjects {
    const TImagen& image;
    TSoapDNA& soap;
    __tipo_doc_scan& scanTypes;
    TPaises& countries;
    const __config& config;
};

// Sends the ticked pending images to customs, one after the other, through the configured
// channel, and leaves each row's outcome in its status.
class SubmissionBatch {
public:
    // Called after each change of a row's status, with the row's index.
    using Progress = std::function<void(int row, const SubmissionRow&)>;
    // Called when a ticked row's turn is over, with the row's index; false stops the batch
    // there, so a stop never leaves a row half-sent.
    using RowDone = std::function<bool(int row)>;
    enum class Outcome { NothingTicked, Sent, UnknownChannel };

    // A setting sending needs that the configuration lacks, and what to tell the person.
    struct SetupGap {
        enum class Setting { None, Channel, RadeAddress, RelayAddress, CaFile };
        Setting setting = Setting::None;
        QString message;

        [[nodiscard]] bool missing() const { return setting != Setting::None; }
    };

    explicit SubmissionBatch(SubmissionObjects objects);
    ~SubmissionBatch();
    Q_DISABLE_COPY_MOVE(SubmissionBatch)

    // The images with no DNA number that were never sent, and the caption; takes the
    // configuration.
    void cargo_form();
    // Takes the configuration's values and the connections' parameters as they are now: the
    // sending works on these, never on the session's objects.
    void takeConfiguration();
    // The first setting the configured channel needs that is missing or unusable: the channel,
    // its service's https address, the CA file named.
    [[nodiscard]] SetupGap missingSetup() const;
    // The batch over the ticked rows.
    Outcome enviarClick(const Progress& progress = {}, const RowDone& rowDone = {});
    void envio_via_rade(const Progress& progress, const RowDone& rowDone = {});
    void envio_via_ws_dna(const Progress& progress, const RowDone& rowDone = {});

    static constexpr QLatin1StringView kRadePath{"/ws/rade.exe/soap/IWSRade"};

    std::vector<SubmissionRow> lista;
    QString Caption = QStringLiteral("Envio de Imagenes a DNA");
    bool sendEnabled = true;

    // The status of a row whose image another batch claimed first.
    static const QString kClaimedElsewhere;

private:
    // What tells the two channels apart; the steps they share are `sendRow`'s.
    class Channel;
    class RadeChannel;
    class WsDnaChannel;
    struct Posted;
    struct Verdict;
    // The sending's own connections and the objects over them.
    struct Aside;

    void sendTicked(Channel& channel, CustomsDocuments& documents, const Progress& progress,
                    const RowDone& rowDone);
    // Load, build, sign, claim, post, read the answer, number or give the claim back.
    void sendRow(int row, Channel& channel, CustomsDocuments& documents, const Progress& progress);
    // Signs `document` with the certificate of the declarant the row loaded; refused, with the
    // reason told, when the row is to be skipped.
    Refusable<QString> sign(const QString& document);
    void diagnosticCopy(const char* fileName, const QString& text) const;
    void report(int row, const QString& status, const Progress& progress);
    // Numbers the row's image; refused, with the reason for the row's status, when the
    // catalogue did not take the number.
    Refusable<> recordNumber(int row, CustomsDocuments& documents, const QString& dnaNumber,
                             const QString& note, const QString& md5);

    SubmissionObjects o_;
    // Taken on the thread that made the batch, read by the sending.
    Configuracion config_;
    TDBParameters catalogue_;
    TDBParameters reference_;
    std::optional<FtpSettings> ftp_;
    std::unique_ptr<Aside> aside_;
    THttpsClient pag;
    QString diagnosticFolder_; // empty: no copies for this batch
    // A failure that would hit every row (an exchange copy that cannot be written).
    bool stopped_ = false;
};

} // namespace tramidoc
