#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "employees/CatalogoDatos.h"

// The data side of the personnel file, without widgets: its tables' columns,
// the lists its windows choose from, and the statements that load and save a
// section. Every save of a section is
// one transaction (EscribeLotes): its row and all its lists, or nothing.
namespace velora::employees {

// The nine tables, in the order an employee's delete visits them.
const QStringList& TablasExpediente();
// The statements that delete an employee's rows of the nine tables, added to
// the employee delete (AgregaBorradoDeEmpleado) at registration.
void AgregaBorradosExpediente();

// Columns in insert order: DatosPersonales (76), FichaMedica (38).
const QStringList& ColumnasDatosPersonales();
const QStringList& ColumnasFichaMedica();
// The 24 answers of the personality questionnaire, in column order.
const QStringList& ColumnasDisc();
// The 17 means of transport, in column order.
const QStringList& ColumnasTransporte();

// The lists of the windows, by stored position. Some items end in a blank
// (the window's own texts); the reports print them trimmed.
const QStringList& ItemsEstadoCivil();
const QStringList& ItemsTipoVivienda();
const QStringList& ItemsTipoLicencia();
const QStringList& ItemsAseo();        // grooming and appearance
const QStringList& ItemsFrecuencia();  // the questionnaire's answers
const QStringList& ItemsGrupoSanguineo();
const QStringList& ItemsColorDeOjos();
const QStringList& ItemsColorDePelo();
const QStringList& ItemsDiscapacidad();
// Schooling: the suggestions of the level, proof and software columns, and
// the fixed list of a skill's command.
const QStringList& SugerenciasTipoEscolaridad();
const QStringList& SugerenciasComprobante();
const QStringList& SugerenciasSoftware();
const QStringList& ItemsDominio();

// A one-row section written whole: the row is inserted when the employee
// has none and updated otherwise (the values by column name).
Lote GuardaFila(const QString& tabla, const QStringList& columnas, const QVariantMap& valores);
// A list replaced whole: its rows deleted, then the filled rows inserted
// with the given values (by column name; ID and ClaveEmpleado included).
std::vector<Lote> ReemplazaLista(const QString& tabla, const QStringList& columnas, int clave,
                                 const std::vector<QVariantMap>& filas);

// The rows of a list of the employee, ordered by ID (all columns).
QString SentenciaLista(const QString& tabla);
bool LeeLista(QSqlDatabase db, const QString& tabla, int clave, Filas* out, QString* error);

// The row of DatosPersonales with the names of its lookups: Pais,
// Nacionalidad1, Nacionalidad2, Idioma, IdiomaLenguaMaterna, Religion.
bool LeeDatosPersonales(QSqlDatabase db, int clave, Filas* out, QString* error);
// The sports or hobbies of the employee with their names, in ID order
// (parameter :ClaveEmpleado).
QString SentenciaDeportes();
QString SentenciaPasatiempos();
bool LeeDeportes(QSqlDatabase db, int clave, Filas* out, QString* error);
bool LeePasatiempos(QSqlDatabase db, int clave, Filas* out, QString* error);
// The 38 columns of the employee's medical record.
bool LeeFichaMedica(QSqlDatabase db, int clave, Filas* out, QString* error);

// One row of a lookup table by key (Paises, Estados, Nacionalidades,
// Idiomas, Religiones): its name, or nothing. A database error throws.
struct Busqueda {
  const char* tabla;
  const char* clave;
  const char* nombre;
};
std::optional<QString> LeeNombre(QSqlDatabase db, const Busqueda& busqueda, int clave);

}  // namespace velora::employees
