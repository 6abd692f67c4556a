#pragma once
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

// The data side of the catalogue windows and pick lists, without widgets:
// reading a statement into rows of our own, and the guarded routines that
// propose, test, insert, update and delete a catalogue row. Every routine
// writes in its own transaction, rolled back unless committed; a failure
// writes one log line and returns false (-1 for the key proposal). None shows
// a message: the window decides what the user sees.
namespace velora::employees {

// A statement's result, copied: the field names (the aliases where the
// statement gives them) and the rows.
struct Filas {
  QStringList campos;
  std::vector<QVariantList> filas;
};

// Runs a prepared and bound query and copies its rows; false with the error
// text on failure.
bool LeeFilas(QSqlQuery& query, Filas* out, QString* error);

// The driver reports the names of result columns as Latin-1 while the
// connection speaks UTF-8, so "Descripción" arrives as "DescripciÃ³n"; this
// gives the name back as the statement wrote it.
QString NombreDeCampo(const QString& reported);

// The text of a database error as the log shows it.
QString TextoError(const QSqlQuery& query);

// Named parameters of a statement and their values (":Name", value).
using Parametros = std::vector<std::pair<QString, QVariant>>;

// The first row of a select, or nothing when it has none. For the reads that
// have no guard of their own: a database error throws std::runtime_error
// with its text, for the program's general error display.
std::optional<QSqlRecord> PrimeraFila(QSqlDatabase db, const QString& sentencia, const Parametros& parametros);

// One statement of a write; `unaFila`: it fails unless it touches a row (an
// update of a row another user deleted meanwhile).
struct Sentencia {
  QString texto;
  Parametros parametros;
  bool unaFila = false;
};
// Runs the statements in order in one transaction, committed only when all
// ran; otherwise rolled back (nothing written) and false with the error's
// text. Statements of the same text are prepared once.
bool EscribeEnTransaccion(QSqlDatabase db, const std::vector<Sentencia>& sentencias, QString* error);
// The same for statements run once per set of values, each prepared once:
// a list of rows is one statement with a set of values per row (none: the
// statement does not run).
struct Lote {
  QString texto;
  std::vector<Parametros> filas;
};
bool EscribeLotes(QSqlDatabase db, const std::vector<Lote>& lotes, QString* error);

// A select with its values, copied; false with the error's text.
bool LeeSentencia(QSqlDatabase db, const QString& sentencia, const Parametros& parametros, Filas* out,
                  QString* error);

// Context and message of a routine's log line.
struct TextoBitacora {
  QString contexto;
  QString mensaje;
};

// A catalogue table as its window keeps it.
struct TablaCatalogo {
  QString tabla;         // "Puestos"
  QString clave;         // its key column, "ClavePuesto"
  QStringList columnas;  // the other columns, written from the edit panel in this order
  QString consulta;      // the grid's statement
  TextoBitacora lectura;  // the grid's read
  TextoBitacora existe;
  TextoBitacora maximo;
  TextoBitacora inserta;
  TextoBitacora modifica;
  TextoBitacora suprime;
};

// The grid's rows; false after logging the read failure.
bool LeeCatalogo(QSqlDatabase db, const TablaCatalogo& t, Filas* out);
// The largest key plus 1 (1 for an empty table); -1 after logging a failure.
int MaxClave(QSqlDatabase db, const TablaCatalogo& t);
// A row with the key exists; false also after logging a failure.
bool ExisteClave(QSqlDatabase db, const TablaCatalogo& t, int clave);
// Writes the row of the key: `valores` holds the other columns in the order
// of t.columnas.
bool InsertaFila(QSqlDatabase db, const TablaCatalogo& t, int clave, const QVariantList& valores);
bool ModificaFila(QSqlDatabase db, const TablaCatalogo& t, int clave, const QVariantList& valores);
// Sets some of the row's columns; `bitacora` names the failure.
bool ModificaColumnas(QSqlDatabase db, const TablaCatalogo& t, int clave, const QStringList& columnas,
                      const QVariantList& valores, const TextoBitacora& bitacora);
bool SuprimeFila(QSqlDatabase db, const TablaCatalogo& t, int clave);

// Reads behind the department window's labels and colour panel. They have no
// guard of their own: a database error throws std::runtime_error with its
// text, for the program's general error display; a missing row is nothing.
struct DatosDepartamento {
  QString descripcion;
  int jerarquia = 0;
  int red = 255, green = 255, blue = 255;
  int fontRed = 0, fontGreen = 0, fontBlue = 0;
};
std::optional<DatosDepartamento> TraeDatosDepartamento(QSqlDatabase db, int clave);
struct NombreEmpleado {
  QString nombre, apellidoPaterno, apellidoMaterno;
};
std::optional<NombreEmpleado> TraeNombreEmpleado(QSqlDatabase db, int clave);

}  // namespace velora::employees
