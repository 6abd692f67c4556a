#pragma once
// Reads of the Terminales table that the terminal windows share.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace velora::terminals {

// The stored key text of a station, trimmed; "" when there is no such row.
// A database error gives "" and one log line in `contexto`. `ok` (optional)
// tells whether the read worked.
QString TraePasswordTexto(QSqlDatabase db, int estacion, const QString& contexto, bool* ok = nullptr);

// The communication key of a station as the terminal gets it: 0 when it has
// none, when the stored text is not a number, or when the read failed.
int TraePassword(QSqlDatabase db, int estacion, const QString& contexto);

}  // namespace velora::terminals

namespace velora::terminals {

// The writes of the terminal list window. Each runs in a transaction of its
// own; a failure (also a station that is no longer there) logs one line
// "|<contexto>|<what failed>|Error: |<error>" and gives false.
bool UpdateDescripcion(QSqlDatabase db, int estacion, const QString& descripcion, const QString& contexto);
// Stores the key text given (never logged).
bool UpdatePassword(QSqlDatabase db, int estacion, const QString& password, const QString& contexto);
// Stores the photo's bytes; a null array clears it (NULL).
bool UpdateFoto(QSqlDatabase db, int estacion, const QByteArray& foto, const QString& contexto);
// The station's photo: a null array when it has none. False on an error
// (logged).
bool TraeFoto(QSqlDatabase db, int estacion, QByteArray* foto, const QString& contexto);

}  // namespace velora::terminals
