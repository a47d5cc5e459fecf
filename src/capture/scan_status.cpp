/*
 * Turns a SANE status number into a Spanish phrase, lower case and without a full stop because
 * callers put it after a prefix. It keeps no state, and `opening` alters the text of one status
 * only.
 */
#include "capture/scan_status.h"

#include "common/formats.h"

#include <sane/sane.h>

namespace tramidoc {

QString scanStatusText(int status, bool opening)
{
    switch (status) {
    case SANE_STATUS_GOOD: return QStringLiteral("el escáner no dio ningún error");
    case SANE_STATUS_UNSUPPORTED: return QStringLiteral("el escáner no admite la operación pedida");
    case SANE_STATUS_CANCELLED: return QStringLiteral("el escaneo fue cancelado");
    case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("el escáner está ocupado");
    // The same status has two readings: while opening, the name matched no scanner; later, a
    // requested value was refused.
    case SANE_STATUS_INVAL:
        return opening ? QStringLiteral("no se encontró el escáner o no está conectado")
                       : QStringLiteral("el escáner rechazó los valores pedidos");
    case SANE_STATUS_EOF: return QStringLiteral("el escáner no entregó más datos");
    case SANE_STATUS_JAMMED: return QStringLiteral("papel atascado en el alimentador");
    case SANE_STATUS_NO_DOCS: return QStringLiteral("no hay documentos en el alimentador");
    case SANE_STATUS_COVER_OPEN: return QStringLiteral("la tapa del escáner está abierta");
    case SANE_STATUS_IO_ERROR: return QStringLiteral("error de comunicación con el escáner");
    case SANE_STATUS_NO_MEM: return QStringLiteral("el escáner se quedó sin memoria");
    case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("acceso denegado al escáner");
    // The number comes from another process and may lie outside SANE's list, so the text shows it:
    // 99 gives "(código 99)".
    default:
        return QStringLiteral("error desconocido del escáner (código ") + formats::integer(status) +
               QLatin1Char(')');
    }
}

} // namespace tramidoc
