/*
 * Turns sorted day rows into one line per employee in a single pass. CreaColumnas cuts the rows
 * into employees and then into runs of the same date, and passes each run to diaDeUnaFila or
 * diaAgrupado. These return the cell's text and add to the totals of the line they are given. The
 * order of the rows is checked along the way, and the first row out of place ends the pass with an
 * error's text.
 */
#include "reports/PivoteAsistencia.h"

#include "platform/Textos.h"

namespace velora::reports {
namespace {

// Incidence type of an absence.
constexpr int kFalta = 3;

QString hora(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QStringLiteral("00:00"); }

// One blank, the first time left-aligned in five characters, five blanks,
// the second.
QString par(const QString& a, const QString& b) {
  return QLatin1Char(' ') + a.leftJustified(5) + QStringLiteral("     ") + b;
}

const QString& sep() {
  static const QString s = QString::fromLatin1(kSepPivote);
  return s;
}

bool si(const QString& status) { return status == QLatin1String("S"); }

// A day whose kind shows and sums only its first row.
bool deUnaFila(const FilaPivote& f) {
  return f.Tipo == QLatin1String("Normal") || f.Tipo == QLatin1String("Vacaciones");
}

QString diaDeUnaFila(const FilaPivote& r, RenglonPivote& l, const QDate& hoy) {
  // Minutes within the tolerance do not count: with a tolerance of 10, a delay of 10 is no late
  // arrival and one of 11 is.
  if (r.Retardo > r.Tolerancia) ++l.Retardos;
  l.MinutosExtra += r.TiempoExtraAutorizado;
  l.MinutosLaborados += r.MinutosTrabajados;
  const bool entrada = si(r.StatusEntrada), salida = si(r.StatusSalida);
  // The type counts only together with an incidence key; a type of 3 without a key is no absence.
  const bool falta = r.ClaveIncidenciaA > 0 && r.IATipo == kFalta;
  QString celda;
  if (entrada && salida) {
    // An absence incidence outweighs the punches: the cell shows its text above the two times, and
    // the day is not added to the days worked.
    if (falta) {
      celda = r.DescripcionIncidenciaCortaA + sep() + par(hora(r.RegistroEntrada), hora(r.RegistroSalida));
    } else {
      celda = par(hora(r.RegistroEntrada), hora(r.RegistroSalida)) + sep() +
              par(hora(r.RegistroEntradaComida), hora(r.RegistroSalidaComida));
      ++l.Laborados;
    }
  } else {
    celda = r.ClaveIncidenciaA > 0 ? r.DescripcionIncidenciaCortaA : r.Status;
    if (entrada) celda += sep() + par(hora(r.RegistroEntrada), QStringLiteral("00:00"));
    else if (salida) celda += sep() + par(QStringLiteral("00:00"), hora(r.RegistroSalida));
  }
  // The two tests below cannot both hold, as `falta` needs a key above 0 and the second a key of 0
  // or less, so a day adds one absence at most. A vacation day adds none.
  if (r.Tipo == QLatin1String("Normal")) {
    if (falta) ++l.Faltas;
    // A day still to come is no absence yet, although it has no punches.
    if (r.ClaveIncidenciaA <= 0 && (!entrada || !salida) && r.Fecha < hoy) ++l.Faltas;
  }
  return celda;
}

QString diaAgrupado(const FilaPivote* desde, const FilaPivote* hasta, RenglonPivote& l, const QDate& hoy) {
  // The minutes come from the whole run of rows, while the text and the counts of days come from
  // the first row alone. A date with two shifts of 240 minutes adds 480 minutes but one day
  // worked.
  for (const FilaPivote* f = desde; f != hasta; ++f) {
    l.MinutosExtra += f->TiempoExtraAutorizado;
    l.MinutosLaborados += f->MinutosTrabajados;
  }
  const FilaPivote& r = *desde;
  const bool entrada = si(r.StatusEntrada), salida = si(r.StatusSalida);
  QString celda = r.Tipo;
  const auto agregaChecadas = [&] {
    if (entrada && salida) celda += sep() + par(hora(r.RegistroEntrada), hora(r.RegistroSalida));
    else if (salida) celda += sep() + par(QStringLiteral("00:00"), hora(r.RegistroSalida));
    else if (entrada) celda += sep() + par(hora(r.RegistroEntrada), QStringLiteral("00:00"));
  };
  if (r.Tipo == QLatin1String("Control de Asistencia")) {
    celda = QStringLiteral("Ctrl. de Asist.");
    if (!entrada && !salida) {
      // Like a Normal day, a day still to come is no absence yet.
      if (r.Fecha < hoy) {
        celda = QStringLiteral("Falta");
        ++l.Faltas;
      }
    } else {
      agregaChecadas();
      ++l.Laborados;
    }
  } else if (entrada && salida) {
    if (r.Tipo == QLatin1String("Descanso")) celda = QStringLiteral("Desc. Trab.");
    agregaChecadas();
    ++l.Laborados;
  } else {
    agregaChecadas();
  }
  return celda;
}

}  // namespace

QString TotalPivote(int minutos) { return MinutosAHoras(minutos); }

QString RenglonPivote::TiempoExtra() const { return TotalPivote(MinutosExtra); }
QString RenglonPivote::TiempoLaborado() const { return TotalPivote(MinutosLaborados); }

Pivote CreaColumnas(const std::vector<FilaPivote>& filas, const QDate& inicio, int dias, const QDate& hoy) {
  Pivote p;
  const FilaPivote* i = filas.data();
  const FilaPivote* const fin = filas.data() + filas.size();
  while (i != fin) {
    RenglonPivote l;
    l.ClaveEmpleado = i->ClaveEmpleado;
    l.Nombre = i->Nombre;
    for (int d = 0; d < dias; ++d) l.Dias << QString();
    qint64 ultimo = -1;  // the last day filled
    while (i != fin && i->ClaveEmpleado == l.ClaveEmpleado) {
      // The column is the distance in days from the start: for a range starting on the 1st, the
      // 3rd lands in column 2. A row without a date gets -1 and is refused by the same test as a
      // date before the range.
      const qint64 d = i->Fecha.isValid() ? inicio.daysTo(i->Fecha) : -1;
      // The whole run of a date is taken at once below, so meeting the same or an earlier date
      // again means the rows are not sorted. The line being built is left out of the result; the
      // finished ones before it stay.
      if (d < 0 || d >= dias || d <= ultimo) {
        p.error = QStringLiteral("La fila del empleado %1 con fecha %2 no corresponde a ninguna columna")
                      .arg(i->ClaveEmpleado)
                      .arg(i->Fecha.toString(QStringLiteral("dd/MM/yyyy")));
        return p;
      }
      const FilaPivote* j = i + 1;
      while (j != fin && j->ClaveEmpleado == i->ClaveEmpleado && j->Fecha == i->Fecha) ++j;
      // i to j is the run of rows with the same employee and date; a one-row kind passes over the
      // others without summing them.
      l.Dias[d] = deUnaFila(*i) ? diaDeUnaFila(*i, l, hoy) : diaAgrupado(i, j, l, hoy);
      ultimo = d;
      i = j;
    }
    // Keys must rise: an employee seen again would need a second line.
    if (!p.renglones.empty() && p.renglones.back().ClaveEmpleado >= l.ClaveEmpleado) {
      p.error = QStringLiteral("Las filas del empleado %1 no están en orden").arg(l.ClaveEmpleado);
      return p;
    }
    p.renglones.push_back(std::move(l));
  }
  return p;
}

}  // namespace velora::reports
