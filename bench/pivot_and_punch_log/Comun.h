#pragma once
// Shared by the parts of bench_pivot_and_punch_log: the generated month (the
// attendance report benchmark's: employees on one plan with a Normal shift
// and a rest day a week, day rows with four punches, incidences, two
// holidays and a history of earlier days), the options, the peak memory,
// and the registration of each part.
//
//   bench_pivot_and_punch_log [--employees N] [--days D] [--history-days H] [--months M]
#include <QDate>
#include <QSqlDatabase>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchLogin.h"

namespace velora::bench::pivote {

struct Opciones {
  int empleados = 500;
  int dias = 31;
  int historia = 365;  // days of earlier rows the date joins must skip
  int meses = 1;       // the punch log's months
};
const Opciones& opciones();

// The month's first day and its last.
inline const QDate kInicio(2024, 3, 1);
QDate fin();

// A part of the program: what it adds to the database after the shared
// month, then the benchmarks it registers and the ratios it prints.
struct Parte {
  std::function<void(QSqlDatabase)> prepara;
  std::function<void(Ratios&)> registra;
};
struct RegistraParte {
  explicit RegistraParte(Parte parte);
};

// The process's peak resident memory in KiB (VmHWM), -1 when unknown. Reset
// it before a benchmark so that the peak it reports is the benchmark's own,
// not the generation's.
long picoKiB();
void reiniciaPico();
// The resident memory now, in KiB (VmRSS).
long residenteKiB();

}  // namespace velora::bench::pivote
