#include "images/file_capture.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "common/text_routines.h"
#include "images/image_readers.h"

namespace tramidoc {

namespace {

bool cargar(TPaginasImagen& paginas, const std::function<void(const ReceptorPaginas&)>& leer)
{
    paginas.clear();
    try {
        leer([&](TPaginaImagen pagina, int, int) { paginas.add(std::move(pagina)); });
    } catch (const Error& e) {
        paginas.clear();
        mensaje_error(e.message());
        return false;
    }
    return !paginas.empty();
}

} // namespace

bool cargar_de_archivo(TPaginasImagen& paginas, const QString& archivo, bool alta,
                       const ReglasImportacion& reglas, ProgressBar* barra)
{
    if (!alta) {
        return cargar(paginas,
                      [&](const ReceptorPaginas& receptor) { leer_imagenes(archivo, receptor); });
    }
    avanzo_barra(0, 1, barra);
    const bool leido = cargar(paginas, [&](const ReceptorPaginas& receptor) {
        leer_imagenes(archivo, [&](TPaginaImagen pagina, int numero, int total) {
            // Rules at once: a colour page shrinks before the next one is decoded.
            aplicar_reglas_importacion(pagina, reglas);
            receptor(std::move(pagina), numero, total);
            avanzo_barra(numero, total, barra);
        });
    });
    return leido;
}

bool cargar_de_datos(TPaginasImagen& paginas, const QByteArray& datos, const QString& nombre)
{
    return cargar(paginas,
                  [&](const ReceptorPaginas& receptor) { leer_imagenes(datos, nombre, receptor); });
}

} // namespace tramidoc
