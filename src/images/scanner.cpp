#include "images/scanner.h"

#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "images/binarization.h"
#include "images/image_limits.h"
#include "images/scanner_frame.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace tramidoc {

namespace {

constexpr double kDpi = 200.0;
constexpr double kAnchoA4 = 210.0;
constexpr double kAltoA4 = 297.0;
constexpr SANE_Int kMaximoTexto = 64 * 1024;

QString estado(SANE_Status s)
{
    return QString::fromUtf8(sane_strstatus(s));
}

// SANE is initialised per operation so that each scan sees the current configuration.
class Sesion {
public:
    Sesion() { estado_ = sane_init(nullptr, nullptr); }
    ~Sesion()
    {
        if (estado_ == SANE_STATUS_GOOD) {
            sane_exit();
        }
    }
    Sesion(const Sesion&) = delete;
    Sesion& operator=(const Sesion&) = delete;
    Sesion(Sesion&&) = delete;
    Sesion& operator=(Sesion&&) = delete;
    [[nodiscard]] bool ok() const { return estado_ == SANE_STATUS_GOOD; }
    [[nodiscard]] SANE_Status status() const { return estado_; }

private:
    SANE_Status estado_;
};

class Dispositivo {
public:
    explicit Dispositivo(SANE_Handle h) : h_(h) {}
    ~Dispositivo()
    {
        sane_cancel(h_);
        sane_close(h_);
    }
    Dispositivo(const Dispositivo&) = delete;
    Dispositivo& operator=(const Dispositivo&) = delete;
    Dispositivo(Dispositivo&&) = delete;
    Dispositivo& operator=(Dispositivo&&) = delete;

    [[nodiscard]] SANE_Handle handle() const { return h_; }

    // Options are looked up by name each time: setting one may reload the others.
    std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>> opcion(const char* nombre)
    {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
            if (d == nullptr) {
                return std::nullopt;
            }
            if (d->name != nullptr && std::strcmp(d->name, nombre) == 0) {
                if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
                    return std::nullopt;
                }
                return std::make_pair(i, d);
            }
        }
    }

    QStringList valoresTexto(const char* nombre)
    {
        QStringList valores;
        const auto o = opcion(nombre);
        if (o && o->second->type == SANE_TYPE_STRING &&
            o->second->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            for (const SANE_String_Const* v = o->second->constraint.string_list; *v != nullptr;
                 ++v) {
                valores << QString::fromUtf8(*v);
            }
        }
        return valores;
    }

    bool ponerTexto(const char* nombre, const QString& valor)
    {
        const auto o = opcion(nombre);
        if (!o || o->second->type != SANE_TYPE_STRING || o->second->size > kMaximoTexto) {
            return false;
        }
        QByteArray buffer = valor.toUtf8();
        buffer.resize(std::max<qsizetype>(buffer.size() + 1, o->second->size), '\0');
        return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
               SANE_STATUS_GOOD;
    }

    // A number within what the option allows (nearest listed value, or clamped to its range).
    // `unidad`: the unit the value is in; an option in another unit is left alone.
    bool ponerNumero(const char* nombre, double valor,
                     std::optional<SANE_Unit> unidad = std::nullopt)
    {
        const auto o = opcion(nombre);
        if (!o || (o->second->type != SANE_TYPE_INT && o->second->type != SANE_TYPE_FIXED) ||
            o->second->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
            (unidad && o->second->unit != *unidad)) {
            return false;
        }
        const SANE_Option_Descriptor* d = o->second;
        const bool fijo = d->type == SANE_TYPE_FIXED;
        auto aPalabra = [fijo](double v) {
            return fijo ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
        };
        auto dePalabra = [fijo](SANE_Word w) {
            return fijo ? SANE_UNFIX(w) : static_cast<double>(w);
        };
        SANE_Word palabra = aPalabra(valor);
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            palabra = std::clamp(palabra, d->constraint.range->min, d->constraint.range->max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            const SANE_Word* lista = d->constraint.word_list;
            double mejor = -1;
            for (SANE_Word i = 1; i <= lista[0]; ++i) {
                const double distancia = std::abs(dePalabra(lista[i]) - valor);
                if (mejor < 0 || distancia < mejor) {
                    mejor = distancia;
                    palabra = lista[i];
                }
            }
        }
        return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, &palabra, nullptr) ==
               SANE_STATUS_GOOD;
    }

    std::optional<double> leerNumero(const char* nombre)
    {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
            if (d == nullptr) {
                return std::nullopt;
            }
            if (d->name == nullptr || std::strcmp(d->name, nombre) != 0 ||
                !SANE_OPTION_IS_ACTIVE(d->cap) ||
                (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
                d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
                continue;
            }
            SANE_Word w = 0;
            if (sane_control_option(h_, i, SANE_ACTION_GET_VALUE, &w, nullptr) !=
                SANE_STATUS_GOOD) {
                return std::nullopt;
            }
            return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
        }
    }

    std::optional<QString> leerTexto(const char* nombre)
    {
        const auto o = opcion(nombre);
        // The backend writes `size` bytes: a size it cannot mean is not taken as a buffer size.
        if (!o || o->second->type != SANE_TYPE_STRING || o->second->size <= 0 ||
            o->second->size > kMaximoTexto) {
            return std::nullopt;
        }
        QByteArray buffer(o->second->size + 1, '\0');
        if (sane_control_option(h_, o->first, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
            SANE_STATUS_GOOD) {
            return std::nullopt;
        }
        return QString::fromUtf8(buffer.constData());
    }

private:
    SANE_Handle h_;
};

// The feeder when the scanner has one; answers whether it is selected.
bool elegirAlimentador(Dispositivo& d)
{
    for (const QString& fuente : d.valoresTexto(SANE_NAME_SCAN_SOURCE)) {
        const QString f = fuente.toLower();
        if (f.contains(QStringLiteral("adf")) || f.contains(QStringLiteral("feeder"))) {
            return d.ponerTexto(SANE_NAME_SCAN_SOURCE, fuente) &&
                   d.leerTexto(SANE_NAME_SCAN_SOURCE) == fuente;
        }
    }
    return false;
}

void pedirBlancoYNegro(Dispositivo& d)
{
    const QStringList modos = d.valoresTexto(SANE_NAME_SCAN_MODE);
    const QString lineart = QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART);
    const QString gris = QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY);
    if (modos.contains(lineart, Qt::CaseInsensitive)) {
        for (const QString& m : modos) {
            if (m.compare(lineart, Qt::CaseInsensitive) == 0) {
                d.ponerTexto(SANE_NAME_SCAN_MODE, m);
            }
        }
        return;
    }
    for (const QString& m : modos) {
        if (m.compare(gris, Qt::CaseInsensitive) == 0) {
            d.ponerTexto(SANE_NAME_SCAN_MODE, m);
            d.ponerNumero(SANE_NAME_BIT_DEPTH, 1);
            return;
        }
    }
}

// A limit of the document (its pixel budget) that the next page would pass: the scan stops there.
struct LimiteAlcanzado {
    QString motivo;
};

// One page: every frame until the last, read to the end. Charged to the budget as soon as its
// size is known, before its data is read when the scanner tells the length beforehand.
QImage leerPagina(Dispositivo& d, PixelBudget& presupuesto, const QString& escaner, int numero)
{
    std::vector<QByteArray> planos;
    int recibidos = 0; // one bit per colour frame
    SANE_Parameters p{};
    QByteArray datos;
    bool cargada = false;
    auto cargar = [&](qint64 ancho, qint64 alto) {
        try {
            presupuesto.charge(ancho, alto, escaner, numero);
        } catch (const Error& e) {
            throw LimiteAlcanzado{e.message()};
        }
        cargada = true;
    };
    for (bool primera = true;; primera = false) {
        if (!primera) {
            const SANE_Status s = sane_start(d.handle());
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
        }
        if (const SANE_Status s = sane_get_parameters(d.handle(), &p); s != SANE_STATUS_GOOD) {
            throw s;
        }
        if (!cargada && p.lines > 0) {
            cargar(p.pixels_per_line, p.lines);
        }
        datos.clear();
        std::array<SANE_Byte, std::size_t{64} * 1024> buffer{};
        for (;;) {
            SANE_Int leidos = 0;
            const SANE_Status s =
                sane_read(d.handle(), buffer.data(), static_cast<SANE_Int>(buffer.size()), &leidos);
            if (s == SANE_STATUS_EOF) {
                break;
            }
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
            if (leidos < 0 || static_cast<std::size_t>(leidos) > buffer.size()) {
                throw Error(QStringLiteral("el escáner informó más datos de los que entregó"));
            }
            datos.append(reinterpret_cast<const char*>(buffer.data()), leidos);
            if (datos.size() > kMaximoBytesRaster) {
                throw Error(QStringLiteral("imagen demasiado grande"));
            }
        }
        if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
            p.format == SANE_FRAME_BLUE) {
            const int color = p.format - SANE_FRAME_RED;
            planos.resize(3);
            planos[static_cast<std::size_t>(color)] = datos;
            recibidos |= 1 << color;
        }
        if (p.last_frame) {
            break;
        }
    }
    if (!planos.empty() && recibidos != 0b111) {
        throw Error(QStringLiteral("el escáner entregó una imagen en color incompleta"));
    }
    QImage raster = rasterFromFrames(p, datos, planos);
    if (!cargada) {
        cargar(raster.width(), raster.height());
    }
    return raster;
}

} // namespace

QStringList cargo_combo_escaners()
{
    QStringList nombres;
    Sesion sesion;
    if (!sesion.ok()) {
        return nombres;
    }
    const SANE_Device** lista = nullptr;
    if (sane_get_devices(&lista, SANE_FALSE) != SANE_STATUS_GOOD || lista == nullptr) {
        return nombres;
    }
    for (const SANE_Device** d = lista; *d != nullptr; ++d) {
        nombres << QString::fromUtf8((*d)->name);
    }
    return nombres;
}

bool escanear(const QString& Escaner, TPaginasImagen& paginas, const TPaginasImagen& documento)
{
    paginas.clear();
    const QString prefijo =
        QStringLiteral("No se pudo escanear con \"") + Escaner + QStringLiteral("\": ");
    const int maximo = kMaximoPaginas - documento.count();
    if (maximo <= 0) {
        mensaje_error(prefijo + QStringLiteral("el documento ya tiene el máximo de ") +
                      formats::integer(kMaximoPaginas) + QStringLiteral(" páginas"));
        return false;
    }
    PixelBudget presupuesto;
    try {
        presupuesto.charge(documento, {});
    } catch (const Error& e) {
        mensaje_error(prefijo + e.message());
        return false;
    }
    Sesion sesion;
    if (!sesion.ok()) {
        mensaje_error(prefijo + estado(sesion.status()));
        return false;
    }
    SANE_Handle h = nullptr;
    if (const SANE_Status s = sane_open(Escaner.toUtf8().constData(), &h); s != SANE_STATUS_GOOD) {
        mensaje_error(prefijo + estado(s));
        return false;
    }
    Dispositivo d(h);
    const bool alimentador = elegirAlimentador(d);
    pedirBlancoYNegro(d);
    // Some scanners take one resolution, others one per axis.
    d.ponerNumero(SANE_NAME_SCAN_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.ponerNumero(SANE_NAME_SCAN_X_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.ponerNumero(SANE_NAME_SCAN_Y_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.ponerNumero(SANE_NAME_SCAN_TL_X, 0, SANE_UNIT_MM);
    d.ponerNumero(SANE_NAME_SCAN_TL_Y, 0, SANE_UNIT_MM);
    d.ponerNumero(SANE_NAME_SCAN_BR_X, kAnchoA4, SANE_UNIT_MM);
    d.ponerNumero(SANE_NAME_SCAN_BR_Y, kAltoA4, SANE_UNIT_MM);

    QString detenido; // why the scan stopped before the feeder was empty
    try {
        const double comun = d.leerNumero(SANE_NAME_SCAN_RESOLUTION).value_or(0);
        const int dpiX =
            checkedResolution(d.leerNumero(SANE_NAME_SCAN_X_RESOLUTION).value_or(comun), Escaner);
        const int dpiY =
            checkedResolution(d.leerNumero(SANE_NAME_SCAN_Y_RESOLUTION).value_or(comun), Escaner);
        for (;;) {
            if (paginas.count() >= maximo) {
                detenido = QStringLiteral("El escaneo se detuvo al llegar al máximo de ") +
                           formats::integer(kMaximoPaginas) +
                           QStringLiteral(" páginas por documento; las hojas que queden en el "
                                          "alimentador no se escanearon");
                break;
            }
            const SANE_Status s = sane_start(h);
            if (s == SANE_STATUS_NO_DOCS && !paginas.empty()) {
                break; // the feeder is empty: every page is in
            }
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
            QImage raster;
            try {
                raster =
                    leerPagina(d, presupuesto, Escaner, documento.count() + paginas.count() + 1);
            } catch (const LimiteAlcanzado& limite) {
                if (paginas.empty()) {
                    throw Error(limite.motivo);
                }
                detenido = QStringLiteral("El escaneo se detuvo: ") + limite.motivo;
                break;
            }
            TPaginaImagen& pagina = paginas.add();
            pagina.Img = normalizar_raster(std::move(raster));
            if (pagina.Img.format() != QImage::Format_Mono) {
                pagina.Img = binarizacion::a_blanco_y_negro(pagina.Img, dpiX);
            }
            pagina.Params.DpiX = dpiX;
            pagina.Params.DpiY = dpiY;
            pagina.Params.BitsPerSample = 1;
            pagina.Params.SamplesPerPixel = 1;
            pagina.Params.Compression = compresion::kNinguna;
            if (!alimentador) {
                break;
            }
        }
    } catch (SANE_Status s) {
        paginas.clear();
        mensaje_error(s == SANE_STATUS_CANCELLED ? QStringLiteral("Escaneo cancelado")
                      : s == SANE_STATUS_NO_DOCS
                          ? prefijo + QStringLiteral("no hay documentos en el alimentador")
                          : prefijo + estado(s));
        return false;
    } catch (const Error& e) {
        paginas.clear();
        mensaje_error(prefijo + e.message());
        return false;
    }
    if (!detenido.isEmpty()) {
        notifier().warning(detenido);
    }
    return true;
}

} // namespace tramidoc
