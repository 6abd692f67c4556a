#pragma once
// Reads of the Terminales table that the terminal windows share.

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
