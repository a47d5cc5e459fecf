/*
 * Shows the pending images, lets the person tick and preview them, and sends the ticked ones on a
 * worker thread. The batch object holds the rows that are sent, while the list model holds its own
 * copy, which the person ticks: enviar() copies the ticks back before the worker starts. While
 * run_ is set the batch belongs to the worker, so previews, ticks and a second send are held off,
 * and the worker touches widgets only through onWindow. batchEnded(), called back on the dialog's
 * thread, clears run_ and opens everything again.
 */
#include "ui/submission/submission_dialog.h"

#include "common/formats.h"
#include "common/notifier.h"
#include "document/document_record.h"
#include "ui/images/image_viewer.h"
#include "ui/shared/command_guard.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/work_aside.h"
#include "ui/submission/submission_list_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tramidoc::ui {

namespace {

const QString kCancelar = QStringLiteral("Cancelar");
const int kColumnMargin = 12;

} // namespace

Tenvio_imagenes::Tenvio_imagenes(const DocumentArea& document, const ReferenceLists& references,
                                 const CustomsArea& customs, QWidget* parent)
    : QDialog(parent), document_(document), batch_(std::make_shared<tramidoc::SubmissionBatch>(
                                                submissionObjects(document, references, customs))),
      model_(new SubmissionListModel(this)), lista_(new QTreeView), imagen_(new ImageViewer),
      barra_(new QProgressBar), enviar_(new QPushButton(QStringLiteral("&Enviar"))),
      BitBtn2_(new QPushButton)
{
    setObjectName(QStringLiteral("envio_imagenes"));
    setWindowTitle(batch_->Caption);
    setAccessibleName(windowTitle());

    lista_->setObjectName(QStringLiteral("lista"));
    lista_->setAccessibleName(QStringLiteral("Imagenes pendientes"));
    lista_->setModel(model_);
    lista_->setRootIsDecorated(false);
    lista_->setUniformRowHeights(true);
    lista_->setAllColumnsShowFocus(true);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width for each model column: the loop below indexes this array up to ColumnCount, so a
    // new column needs an entry here too.
    const int widths[] = {150, 120, 160, 310};
    for (int column = 0; column < SubmissionListModel::ColumnCount; ++column) {
        lista_->header()->resizeSection(column, widths[column]);
    }
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connectCommand(lista_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   &Tenvio_imagenes::listaClick);

    imagen_->setObjectName(QStringLiteral("imagen"));
    imagen_->setAccessibleName(QStringLiteral("Vista previa"));
    imagen_->setFixedSize(189, 252);

    barra_->setObjectName(QStringLiteral("barra"));
    barra_->setAccessibleName(QStringLiteral("Progreso"));
    barra_->setFormat(QStringLiteral("%v de %m"));
    // A range of 0 to 0 would turn this into a moving busy bar, hence the maximum of 1 before any
    // batch.
    barra_->setRange(0, 1);
    barra_->setValue(0);
    barra_->setVisible(false);

    enviar_->setObjectName(QStringLiteral("enviar"));
    enviar_->setAccessibleName(QStringLiteral("Enviar"));
    enviar_->setDefault(true);
    connectCommand(enviar_, &QPushButton::clicked, this, &Tenvio_imagenes::enviar);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2_->setAccessibleName(kCancelar);
    BitBtn2_->setAutoDefault(false);
    showCancelar(false);
    connect(BitBtn2_, &QPushButton::clicked, this, &Tenvio_imagenes::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(lista_, 1);
    top->addWidget(imagen_, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(barra_, 1);
    buttons->addStretch();
    buttons->addWidget(enviar_);
    buttons->addWidget(BitBtn2_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Wider by hand for long refusals.
    resize(981, layout->sizeHint().height());
}

Tenvio_imagenes::~Tenvio_imagenes()
{
    // A batch still running stops after its row, on its own.
    if (run_) {
        // Only sets a flag and does not wait. The worker's closure shares ownership of the batch,
        // so the batch lives until the row in hand is done.
        run_->cancel();
    }
}

void Tenvio_imagenes::cargo_form()
{
    batch_->cargo_form();
    showRows();
}

void Tenvio_imagenes::showRows()
{
    model_->setRows(batch_->lista);
    // A long type name or number widens its column; the status keeps what is left, and a text
    // still cut short shows whole in its tool tip.
    for (const int column : {SubmissionListModel::TipoDocumento, SubmissionListModel::Numero,
                             SubmissionListModel::Pais}) {
        // The current width is the floor, so a column grows but never shrinks here, even over
        // repeated calls. With a width of 120, contents needing 115 give 127 with the margin,
        // while contents needing 100 give 112 and the column stays at 120.
        const int set = lista_->columnWidth(column);
        lista_->resizeColumnToContents(column);
        lista_->setColumnWidth(column, std::max(set, lista_->columnWidth(column) + kColumnMargin));
    }
    setWindowTitle(batch_->Caption);
    setAccessibleName(windowTitle());
}

bool Tenvio_imagenes::sending() const
{
    // Stays true after the worker's last row until batchEnded() has run on this thread, since only
    // that method clears run_.
    return run_ != nullptr;
}

void Tenvio_imagenes::listaClick()
{
    // The preview waits for the batch to end.
    if (sending()) {
        return;
    }
    const QModelIndexList selected = lista_->selectionModel()->selectedRows();
    // Cleared first, so that an empty selection, a failed load or a record without pages leaves no
    // earlier image on show.
    imagen_->setPage({});
    if (selected.isEmpty()) {
        return;
    }
    TImagen& record = document_.document;
    const BusyCursor busy;
    if (record.cargar_de_base(selected.front().data(SubmissionListModel::IdRole).toLongLong()) &&
        !record.Paginas.empty()) {
        imagen_->setPage(record.Paginas.get_item(0).image());
    }
}

void Tenvio_imagenes::enviar()
{
    if (sending()) {
        return;
    }
    const std::vector<SubmissionRow>& shown = model_->rows();
    ticked_ = 0;
    // Rows are matched by position, which holds because showRows() fills the model from this same
    // list. The count made here also sets the bar's maximum and the total told after a stop.
    for (std::size_t i = 0; i < shown.size() && i < batch_->lista.size(); ++i) {
        batch_->lista[i].ticked = shown[i].ticked;
        ticked_ += shown[i].ticked ? 1 : 0;
    }
    batch_->takeConfiguration();
    // Nothing ticked is told by the batch; nothing leaves without what sending needs.
    if (ticked_ > 0 && !unreviewedAccepted()) {
        return;
    }
    if (ticked_ > 0) {
        if (const SubmissionBatch::SetupGap gap = batch_->missingSetup(); gap.missing()) {
            // The send is not resumed after the settings are filled in: the person sees the
            // refreshed list and presses "Enviar" again.
            offerConfiguration(gap);
            return;
        }
    }
    // With nothing ticked the batch still runs, to give its own message; the maximum is then 1 and
    // the bar stays hidden.
    barra_->setRange(0, std::max(ticked_, 1));
    barra_->setValue(0);
    barra_->setVisible(ticked_ > 0);
    enviar_->setEnabled(false);
    model_->setTicksLocked(true);
    busy_.emplace();
    std::shared_ptr<tramidoc::SubmissionBatch> batch = batch_;
    auto outcome = std::make_shared<SubmissionBatch::Outcome>(SubmissionBatch::Outcome::Sent);
    // The end of the work is queued to this thread's event loop, so run_ is already assigned when
    // batchEnded() reads it, however quickly the work finishes.
    run_ = runThenCallBack(
        this,
        [this, batch, outcome](AsideWork& aside) {
            // The dialog is reached only through `onWindow`, which runs nothing once it is gone;
            // it waits, so a stop asked while a row's status shows lets no further row leave.
            int done = 0;
            runCommand([&] {
                *outcome = batch->enviarClick(
                    [this, &aside](int row, const SubmissionRow& changed) {
                        aside.onWindow([&] { model_->showOutcome(row, changed); });
                    },
                    [this, &aside, &done](int) {
                        // Counts the calls and ignores the row index, so the bar advances by one
                        // each time, wherever the row stands in the list. The counter needs no
                        // lock: the worker is blocked in onWindow while the window reads it.
                        ++done;
                        aside.onWindow([&] { barra_->setValue(done); });
                        // Read after onWindow returns, so a "Cancelar" served during that wait is
                        // already seen here; false asks the batch to stop.
                        return !aside.cancelled();
                    });
            });
        },
        [this, outcome](const std::exception_ptr&) { batchEnded(*outcome); });
}

bool Tenvio_imagenes::unreviewedAccepted()
{
    const auto unreviewed =
        std::count_if(batch_->lista.begin(), batch_->lista.end(),
                      [](const SubmissionRow& row) { return row.ticked && row.porRevisar; });
    if (unreviewed == 0) {
        return true;
    }
    const QString which = unreviewed == 1
                              ? QStringLiteral("Uno de los documentos marcados está por revisar")
                              : formats::integer(unreviewed) +
                                    QStringLiteral(" de los documentos marcados están por revisar");
    return notifier().question(which + QStringLiteral(": la carpeta de entrada los archivó con lo "
                                                      "que propuso la lectura, sin que nadie los "
                                                      "mirara.\n¿Desea enviarlos igual?"),
                               Notifier::Buttons::YesNo) == Notifier::Button::Yes;
}

void Tenvio_imagenes::offerConfiguration(const tramidoc::SubmissionBatch::SetupGap& gap)
{
    using Setting = SubmissionBatch::SetupGap::Setting;
    // Without an opener there is nothing to offer, so the gap is only reported.
    if (!configure_) {
        mensaje_error(gap.message);
        return;
    }
    if (notifier().question(gap.message + QStringLiteral(".\n¿Desea abrir \"Configuracion\" para "
                                                         "indicarlo?"),
                            Notifier::Buttons::YesNo) != Notifier::Button::Yes) {
        return;
    }
    QString field;
    // Each setting maps to the name of the field that gets the focus in "Configuracion".
    switch (gap.setting) {
    case Setting::Channel: field = QStringLiteral("rade"); break;
    case Setting::RadeAddress: field = QStringLiteral("rade_url"); break;
    case Setting::RelayAddress: field = QStringLiteral("relay_url"); break;
    case Setting::CaFile: field = QStringLiteral("ca_file"); break;
    case Setting::None: return;
    }
    if (!configure_(field)) {
        return;
    }
    // Ticks are carried over by id, since positions may differ once the list is loaded again. With
    // 7 and 9 ticked and a new list of 7 and 8, only 7 ends up ticked. They are taken from the
    // model, where the person's latest ticks are.
    std::set<qint64> ticked;
    for (const SubmissionRow& row : model_->rows()) {
        if (row.ticked) {
            ticked.insert(row.id);
        }
    }
    batch_->cargo_form();
    for (SubmissionRow& row : batch_->lista) {
        row.ticked = ticked.contains(row.id);
    }
    showRows();
}

void Tenvio_imagenes::reject()
{
    if (!sending()) {
        QDialog::reject();
        return;
    }
    // The dialog stays open and the button is disabled until batchEnded() restores it; a later
    // "Cancelar" then closes the dialog as usual.
    run_->cancel();
    showCancelar(true);
}

void Tenvio_imagenes::showCancelar(bool stopping)
{
    BitBtn2_->setText(stopping ? QStringLiteral("Cancelando...") : QStringLiteral("&Cancelar"));
    BitBtn2_->setEnabled(!stopping);
}

void Tenvio_imagenes::batchEnded(tramidoc::SubmissionBatch::Outcome /*outcome*/)
{
    // Read before run_ is released, as the flag lives in that object. A stop asked during the last
    // row counts too, so the message can say that 3 of 3 were sent.
    const bool stopped = run_->cancelled();
    // The sending state is undone before the message and the signal below, so whatever runs during
    // them finds sending() false and the ticks unlocked.
    run_.reset();
    busy_.reset();
    model_->setTicksLocked(false);
    // Follows the batch's own flag, so the button can stay disabled after a batch.
    enviar_->setEnabled(batch_->sendEnabled);
    showCancelar(false);
    if (stopped) {
        // The worker is done with the rows by now, so this thread may read them again.
        const auto sent = std::count_if(batch_->lista.begin(), batch_->lista.end(),
                                        [](const SubmissionRow& row) { return row.sent; });
        notifier().information(QStringLiteral("Envío cancelado: se enviaron ") +
                               formats::integer(sent) + QStringLiteral(" de las ") +
                               formats::integer(ticked_) + QStringLiteral(" imágenes marcadas"));
    }
    emit batchFinished();
}

} // namespace tramidoc::ui
