#include "customs/declarants.h"

#include "common/formats.h"
#include "common/settings_store.h"

namespace tramidoc {

__declarantes_imagen::__declarantes_imagen(DBConn& db) : cons(db)
{
}

void __declarantes_imagen::inicializo()
{
    codigo = 0;
    tipo_doc = 0;
    nombre.clear();
    nro_doc.clear();
    certificado.clear();
}

void __declarantes_imagen::salvo()
{
    if (codigo == 0) {
        codigo = cons.ProximoCodigo(QStringLiteral("SCAN0007"), 0, QStringLiteral("CODIGO"));
    }
    cons.Close();
    cons.SQL() = QStringList{
        QStringLiteral("update SCAN0007 set "),
        QStringLiteral("nombre=") + cons.StrQuoted(nombre) + QLatin1Char(','),
        QStringLiteral("tipo_doc=") + formats::integer(tipo_doc) + QLatin1Char(','),
        QStringLiteral("nro_doc=") + cons.StrQuoted(nro_doc),
        QStringLiteral("where codigo=") + formats::integer(codigo),
    };
    cons.ExecSQL();
    salvo_registro(valorCertificado(nro_doc), certificado);
}

bool __declarantes_imagen::cargo(int cod)
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("select * from SCAN0007"),
                             QStringLiteral("where codigo=") + formats::integer(cod)};
    cons.Open();
    if (cons.Eof()) {
        cons.Close();
        return false;
    }
    nombre = cons.FieldByName(QStringLiteral("nombre")).AsString();
    tipo_doc = static_cast<int>(cons.FieldByName(QStringLiteral("tipo_doc")).AsInteger());
    nro_doc = cons.FieldByName(QStringLiteral("nro_doc")).AsString();
    cons.Close();
    certificado = leo_registro(valorCertificado(nro_doc));
    codigo = cod;
    return true;
}

QStringList __declarantes_imagen::cargo_combo()
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("select nombre from SCAN0007"),
                             QStringLiteral("order by nombre")};
    cons.Open();
    QStringList names;
    while (!cons.Eof()) {
        names << cons.Fields(0).AsString();
        cons.Next();
    }
    cons.Close();
    return names;
}

int __declarantes_imagen::doy_codigo(const QString& nombreBuscado)
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("select codigo from SCAN0007"),
                             QStringLiteral("where nombre=") + cons.StrQuoted(nombreBuscado)};
    cons.Open();
    const int found = cons.Eof() ? 0 : static_cast<int>(cons.Fields(0).AsInteger());
    cons.Close();
    return found;
}

QString __declarantes_imagen::doy_nombre(int cod)
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("select nombre from SCAN0007"),
                             QStringLiteral("where codigo=") + formats::integer(cod)};
    cons.Open();
    const QString found = cons.Eof() ? QString() : cons.Fields(0).AsString();
    cons.Close();
    return found;
}

void __declarantes_imagen::elimino(int id)
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("delete from SCAN0007"),
                             QStringLiteral("where codigo=") + formats::integer(id)};
    cons.ExecSQL();
}

} // namespace tramidoc
