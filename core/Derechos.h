#pragma once
#include <QString>
#include <vector>

// The rights a system user of the program receives on the database: one
// table of (object, rights), granted together by the system users' window
// when it saves a user and revoked together before it drops one.
//
// Firebird grants a table's rights apart from the generators its inserts
// draw keys from and the procedures the program calls, so each of those is
// a row of its own: a user with INSERT on Checadas still needs USAGE on
// NumChecada for "Gen_ID(NumChecada, 1)".
//
// Extending it from a module: list the module's own tables, views,
// generators and procedures in a table of its own, and add it from the
// module's window registration (which the program runs at its start):
//
//   void RegistraVentanasX() {
//     velora::derechos::Agrega({
//         velora::derechos::Tabla(QStringLiteral("TablaX")),
//         velora::derechos::SoloLectura(QStringLiteral("VistaX")),
//         velora::derechos::Generador(QStringLiteral("NumX")),
//         velora::derechos::Procedimiento(QStringLiteral("P_X")),
//     });
//     ...
//   }
//
// A row for an object already listed replaces that row. An object the
// database lacks is skipped with a log line when rights are granted, so a
// table may be listed before the version of the database that creates it.
namespace velora::derechos {

enum class Objeto {
  Tabla,          // a table or a view: GRANT <rights> ON <name>
  Generador,      // GRANT USAGE ON GENERATOR <name>
  Procedimiento,  // GRANT EXECUTE ON PROCEDURE <name>
};

struct Derecho {
  Objeto objeto = Objeto::Tabla;
  QString nombre;    // as the database names it (a regular identifier)
  QString derechos;  // "ALL", "SELECT", "USAGE", "EXECUTE"
  bool operator==(const Derecho&) const = default;
};

// Every right on a table or view.
Derecho Tabla(const QString& nombre);
// Reading only.
Derecho SoloLectura(const QString& nombre);
Derecho Generador(const QString& nombre);
Derecho Procedimiento(const QString& nombre);

// Adds a module's rows to the table.
void Agrega(const std::vector<Derecho>& filas);

// The whole table: the program's own rows, then what modules added, in the
// order they were added.
const std::vector<Derecho>& TablaDeDerechos();

// The statements that give a user the rights of a row, and that take back
// every right of that kind of object (so a row's rights replace whatever the
// user held on it before). `usuario` is the quoted identifier.
QString SentenciaGrant(const Derecho& d, const QString& usuario);
QString SentenciaRevoke(const Derecho& d, const QString& usuario);

}  // namespace velora::derechos
