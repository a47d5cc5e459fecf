#pragma once

#include "data/imp_query.h"

#include <QString>

namespace tramidoc {

class DBConn;

// The customs number of a catalogue image: recorded from an answer or by hand, taken back, and
// the last customs note. Needs the catalogue alone, so the image list's commands use it too.
class DnaNumbering {
public:
    explicit DnaNumbering(DBConn& db);

    qint64 NumerarDNA(qint64 idImagen, const QString& NumDNA, const QString& TextResp,
                      const QString& md5);
    // "Numerar DNA Manual": the number typed, trimmed, as "Numerada Manualmente". A number that
    // is not an integer other than 0 stores nothing: false, after the error box "Número
    // Incorrecto de DNA".
    bool numerarManual(qint64 idImagen, const QString& typed);
    // The image pending again and filed nowhere.
    void DesnumerarDNA(qint64 ID_IMG);
    // The last customs note of an image; empty when it has no row.
    QString texto_del_error(qint64 num);

private:
    TImpQuery cons_;
};

} // namespace tramidoc
