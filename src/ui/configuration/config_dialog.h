#pragma once

#include "capture/scanner.h"
#include "common/refusal.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tramidoc::ui {

// What the configuration dialog shows and gives back: list choices are item indexes (-1 for
// none), texts as typed.
struct ConfigForm {
    int tipo_server = 0;
    QString ip;
    QString puerto;
    QString user;
    QString pass;
    QString directorio;
    QString tipo_doc;
    QString nro_doc;
    int iconos = 0;
    int rade = -1;
    bool validar_res = false;
    bool validar_color = false;
    int accion_color = 0;
    int resolucion = 0;
    QString escaner;
    QString web_norvalia; // hosts of the "Norvalia" and "Web DNA" pages
    QString web_dna;
    QString rade_url; // the customs services' addresses, https
    QString relay_url;
    QString ca_file;         // an extra trusted CA file; empty: the system's alone
    bool no_leer = false;    // documents are not read
    QString idiomas_lectura; // the languages they are read in, "spa+eng"
    bool enderezar = false;  // the clean-up rules of import
    bool quitar_blancas = false;
    bool limpiar = false;
    QString carpeta_entrada;   // the intake folder; empty: none
    int intervalo_entrada = 0; // seconds between its looks
};

// The configuration form: the image server with its connection test, the firm's document, the
// icons, the channel, the checks, the hosts of the two web pages and the import rules. The
// controller fills it and acts on "Probar Conexion" and "&Aceptar".
class Tconfig : public QDialog {
    Q_OBJECT

public:
    // `tiposDoc`: the names of "Tipo Doc:". The scanner list is filled later by `setScanners`.
    explicit Tconfig(const QStringList& tiposDoc, QWidget* parent = nullptr);

    void setValues(const ConfigForm& values);
    [[nodiscard]] ConfigForm values() const;

    // Until the scanners are known the list shows only `chosen`, so that an early "&Aceptar"
    // keeps it; once they are, `chosen` is selected when listed, else nothing.
    void waitForScanners(const QString& chosen);
    void setScanners(const std::vector<ScannerDevice>& devices);
    [[nodiscard]] bool scannersListed() const { return scannersListed_; }

    // Puts the focus on the control named `field` (its object name), once it takes input.
    void focusField(const QString& field);
    // "&Aceptar": the first entry that is refused is told and takes the focus, the form staying
    // open; with none refused, `aceptar` is emitted.
    void acceptEntries();

signals:
    // "Probar Conexion" with "Servidor FTP" selected.
    void probarConexion();
    // "&Aceptar": the controller stores the values and closes the dialog with `accept`.
    void aceptar();
    void scannersArrived();

private:
    void tipo_serverChange();
    void seleccionarDirectorio();
    void seleccionarCarpetaEntrada();
    void seleccionarArchivoCa();
    void applyFocus();

    QComboBox* tipo_server_;
    QWidget* config_ftp_;
    QLineEdit* ip_;
    QLineEdit* puerto_;
    QLineEdit* user_;
    QLineEdit* pass_;
    QWidget* config_directorio_;
    QLineEdit* directorio_;
    QPushButton* SpeedButton1_;
    QComboBox* tipo_doc_;
    QLineEdit* edtRUC_;
    QComboBox* iconos_;
    QComboBox* rade_;
    QCheckBox* validar_res_;
    QCheckBox* validar_color_;
    QLineEdit* web_norvalia_;
    QLineEdit* web_dna_;
    QLineEdit* rade_url_;
    QLineEdit* relay_url_;
    QLineEdit* ca_file_;
    QComboBox* accion_color_;
    QComboBox* resolucion_;
    QComboBox* escaner_;
    QCheckBox* enderezar_;
    QCheckBox* quitar_blancas_;
    QCheckBox* limpiar_;
    QCheckBox* no_leer_;
    QLineEdit* idiomas_lectura_;
    QLineEdit* carpeta_entrada_;
    QSpinBox* intervalo_entrada_;
    QString chosenScanner_;
    QString focusField_;
    bool scannersListed_ = false;
};

// A port as typed: the value of its leading digits, 0 when there are none.
int portNumber(const QString& text);

// A customs service's address as typed, refused with the reason (`caption` names its field)
// unless it is nothing, or https with a host and at most a port, since paths are appended.
Refusable<> checkServiceAddress(const QString& address, const QString& caption);

} // namespace tramidoc::ui
