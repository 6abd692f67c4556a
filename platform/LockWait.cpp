#include "platform/LockWait.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdarg>
#include <vector>

namespace velora {
namespace {

std::atomic<long> bounded{0};

// The client's default transaction (write, snapshot, wait) with the wait
// bounded.
constexpr char kDefaultWithTimeout[] = {isc_tpb_version3,
                                        isc_tpb_write,
                                        isc_tpb_concurrency,
                                        isc_tpb_wait,
                                        isc_tpb_lock_timeout,
                                        4,
                                        char(kEsperaBloqueoSegundos & 0xFF),
                                        char((kEsperaBloqueoSegundos >> 8) & 0xFF),
                                        char((kEsperaBloqueoSegundos >> 16) & 0xFF),
                                        char((kEsperaBloqueoSegundos >> 24) & 0xFF)};

// One database of a transaction, as the client's isc_start_multiple takes it.
struct TransactionDatabase {
  isc_db_handle* database;
  int length;
  const char* parameters;
};

// Noted on the thread that logged it; only the interface thread shows boxes.
thread_local bool heldRowNoted = false;
thread_local bool clearQueued = false;

}  // namespace

QString heldRowMessage() {
  return QStringLiteral("Otro usuario está modificando este registro. Espere un momento e inténtelo de nuevo.");
}

bool isHeldRowError(const QString& errorText) {
  // The server's own texts (its messages are not translated) for a lock not
  // released in time, a deadlock and a row changed by a transaction that
  // committed while this one waited.
  static const char* const kTexts[] = {"lock time-out on wait transaction", "deadlock",
                                       "update conflicts with concurrent update", "lock conflict on no wait transaction"};
  for (const char* t : kTexts)
    if (errorText.contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
  return false;
}

void noteLogLine(const QString& line) {
  if (!isHeldRowError(line)) return;
  heldRowNoted = true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->thread() != QThread::currentThread() || clearQueued) return;
  // Once the program goes back to waiting for the user, the failure is over:
  // a later, unrelated message must not carry it.
  clearQueued = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        heldRowNoted = false;
        clearQueued = false;
      },
      Qt::QueuedConnection);
}

bool takeHeldRowNote() {
  const bool noted = heldRowNoted;
  heldRowNoted = false;
  return noted;
}

long boundedTransactionsStarted() { return bounded.load(); }

}  // namespace velora

// The client library's entry point through which Qt's Firebird driver starts
// its transactions, always with the default parameters (an empty parameter
// block), which wait for a held row for ever. The programs export this
// definition, so the driver's calls resolve here first; a database given
// parameters of its own keeps them.
extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                              short count, ...) {
  std::vector<velora::TransactionDatabase> databases(count > 0 ? size_t(count) : 0);
  va_list args;
  va_start(args, count);
  for (auto& d : databases) {
    d.database = va_arg(args, isc_db_handle*);
    d.length = va_arg(args, int);
    d.parameters = va_arg(args, const char*);
    if (d.length == 0) {
      d.length = int(sizeof velora::kDefaultWithTimeout);
      d.parameters = velora::kDefaultWithTimeout;
      ++velora::bounded;
    }
  }
  va_end(args);
  return isc_start_multiple(status, transaction, count, databases.empty() ? nullptr : databases.data());
}
