#pragma once
#include <QString>

// How long a write waits for a row another connection holds, and how the
// programs say that it gave up.
//
// Every transaction the database driver starts with the client's default
// parameters (QSqlDatabase::transaction(), and the transaction Qt opens for a
// statement run outside one) is started by LockWait.cpp with those same
// parameters plus a lock time-out, so no window freezes behind another
// user's uncommitted change: the statement fails after the wait, the window's
// guard rolls its transaction back and keeps what was typed. Transactions
// started with parameters of their own (the punch engine's) keep them.
//
// The failure is logged like any other; the log helper notes that it was a
// held row, and the next error message shown through the dialog seam before
// the program waits for the user again adds heldRowMessage() to its text, so
// every window says it without code of its own.
namespace velora {

// Seconds a write waits for a row another connection holds.
inline constexpr int kEsperaBloqueoSegundos = 2;

// "Otro usuario está modificando este registro..."
QString heldRowMessage();

// Whether a database error text says that another connection held or
// changed the row (a lock that was not released in time, a deadlock, an
// update conflict).
bool isHeldRowError(const QString& errorText);

// Called by the log with each line: a line that reports a held row leaves a
// note for the next error message, until the program next waits for the user.
void noteLogLine(const QString& line);
// Takes the note (true when a held row was logged since the program last
// waited for the user) and clears it.
bool takeHeldRowNote();

// How many transactions the driver started since the program began that
// got the bounded wait (0 when the driver bypassed it).
long boundedTransactionsStarted();

}  // namespace velora
