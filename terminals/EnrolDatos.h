#pragma once
// The statements of the enrolment windows on an employee's terminal-user row
// (UsuariosTerminal). Each read or write runs on its own query; each write in
// a transaction of its own. A failure (also a write that finds no row) rolls
// back, writes one log line "|<context>|<message>|Error: |<error>" and gives
// false. Templates, faces and photos never reach the log.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <array>
#include <utility>
#include <vector>

namespace velora::terminals {

// One write on the row in its own transaction, values bound by name; a row
// that is not there is a failure too (its error text `sinFila`). False after
// the log line "|<contexto>|<mensaje>|Error: |<error>".
using ValoresSentencia = std::vector<std::pair<QString, QVariant>>;
bool EscribeUsuarioTerminal(QSqlDatabase db, const QString& sql, const ValoresSentencia& valores,
                            const QString& contexto, const QString& mensaje,
                            const QString& sinFila = QStringLiteral("No existe el registro del usuario"));

enum class Lectura { Hallado, SinFila, Error };

// What the enrolment window shows of the row when it opens.
struct DatosUsuarioTerminal {
  QString nombre, password, rfid;
  int rol = 0;
  int grupo = 0;
  std::array<int, 3> zonas{};
  QString rostroCorto;  // the first 500 characters of TemplateFace
};
Lectura TraeUsuarioTerminal(QSqlDatabase db, int id, DatosUsuarioTerminal* datos);

// Whether the row exists; nullopt-like -1 on a read error (logged).
int ExisteUsuarioTerminal(QSqlDatabase db, int id);

struct DatosEscritos {
  int id = 0;
  int departamento = 0;
  QString nombre, password, rfid;
  int privilegio = 0;
};
// Inserts the row (FotoActiva 1) / updates name, password, role, department
// and card.
bool InsertUsuario(QSqlDatabase db, const DatosEscritos& d);
bool UpdateDatos(QSqlDatabase db, const DatosEscritos& d);
bool UpdateDatosRFID(QSqlDatabase db, int id, const QString& rfid);
bool SuprimeRFID(QSqlDatabase db, int id);

// Fingers: the stored texts of both algorithms (and the short face text).
struct TextosHuellas {
  std::array<QString, 10> t9, t10;
  QString rostro;
};
// Logged in `contexto` (the windows differ).
bool TraeHuellas(QSqlDatabase db, int id, TextosHuellas* textos, const QString& contexto = QStringLiteral("Enrol"));
// One finger's column of an algorithm (10, else 9); "" empties it.
bool UpdateHuella(QSqlDatabase db, int id, int dedo, int algoritmo, const QString& texto);
// All ten columns of one algorithm at once.
bool UpdateHuellas(QSqlDatabase db, int id, int algoritmo, const std::array<QString, 10>& textos);
// Both algorithms' columns of one finger emptied.
bool SuprimeHuella(QSqlDatabase db, int id, int dedo);

// Face: the whole text (header and template) into TemplateRostro, its first
// 1000 characters into TemplateFace.
bool UpdateRostro(QSqlDatabase db, int id, const QString& textoCompleto);
// The whole stored face text; SinFila also when there is none (null).
Lectura TraeTemplateRostro(QSqlDatabase db, int id, QString* texto,
                           const QString& contexto = QStringLiteral("VeloraEnroll"),
                           const QString& mensaje = QStringLiteral("Error al leer el template de rostro"));
bool SuprimeRostro(QSqlDatabase db, int id);

}  // namespace velora::terminals
