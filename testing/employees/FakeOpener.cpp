/*
 * Stands in for the windows that receive picked keys, writing calls down as text instead of acting
 * on them. The duplicate queries answer from in-memory lists, and PostCurrentRow writes into those
 * same lists, so a key posted once is found by the next query. FakeEnrolment replaces the
 * enrolment dialogs through the hand-off registry, from its construction to its destruction.
 */
#include "testing/employees/FakeOpener.h"

#include "platform/DialogRegistry.h"

namespace velora::testing {

// Merges the fields into the current row; columns not named keep their values. An empty list first
// gains one row, which suits current 0; otherwise current must already index a row.
void FakeRowList::PostCurrentRow(const Fields& fields) {
  if (rows.empty()) rows.emplace_back();
  QVariantMap& row = rows[size_t(current)];
  for (const auto& [name, value] : fields) row[name] = value;
  ++posts;
}

QList<int> FakeRowList::keys(const QString& keyField) const {
  QList<int> out;
  // A row without the key field reads as 0: the initial sports give 1, 5, 0, so SeRepiteDeporte(0)
  // is true.
  for (const QVariantMap& row : rows) out << row.value(keyField).toInt();
  return out;
}

FakeOpener::FakeOpener() {
  deportes.rows = {{{"ClaveDeporte", 1}, {"Deporte", "Fútbol"}}, {{"ClaveDeporte", 5}, {"Deporte", "Natación"}}, {}};
  // Zero-based: 2 is the third row, the blank one.
  deportes.current = 2;
  pasatiempos.rows = {{{"ClavePasatiempo", 1}, {"Pasatiempo", "Lectura"}}, {}};
  pasatiempos.current = 1;
  idiomas.rows = {{{"ClaveIdioma", 1}, {"Idioma", "Inglés"}}, {{"ClaveIdioma", 4}, {"Idioma", "Alemán"}}};
  idiomas.current = 1;
  calendarios.rows = {{{"ID", 1}, {"ClaveCalendario", 4}, {"DescripcionCalendario", "Base"}},
                      {{"ID", 2}, {"ClaveCalendario", 0}, {"DescripcionCalendario", ""}},
                      {{"ID", 3}, {"ClaveCalendario", 0}, {"DescripcionCalendario", ""}}};
  calendarios.current = 1;
}

bool FakeOpener::SeRepite(int k) {
  record("SeRepite", k);
  return calendarios.keys(QStringLiteral("ClaveCalendario")).contains(k);
}

void FakeOpener::PonFechasPeriodo(const QDateTime& inicio, const QDateTime& fin) {
  const QString f = QStringLiteral("dd/MM/yyyy HH:mm");
  calls << QStringLiteral("PonFechasPeriodo(%1,%2)").arg(inicio.toString(f), fin.toString(f));
}

employees::EmployeeFilter FakeOpener::filtroInicial() {
  employees::EmployeeFilter f;
  // Each number differs from the others, so a value written to the wrong field shows too.
  f.fClaveEmpleado = 91;
  f.fClaveEmpleadoINI = 92;
  f.fClaveEmpleadoFIN = 93;
  f.fNombre = QStringLiteral("sin cambiar");
  f.fClavePlan = 94;
  f.fClaveDepartamento = 95;
  f.fClavePuesto = 96;
  f.fClaveSucursal = 97;
  f.fClaveCentroDeCosto = 98;
  return f;
}

bool FakeOpener::SeRepiteDeporte(int k) {
  record("SeRepiteDeporte", k);
  return deportes.keys(QStringLiteral("ClaveDeporte")).contains(k);
}

bool FakeOpener::SeRepitePasatiempo(int k) {
  record("SeRepitePasatiempo", k);
  return pasatiempos.keys(QStringLiteral("ClavePasatiempo")).contains(k);
}

employees::CurrentRowList& FakeOpener::listed(const char* name, FakeRowList& list) {
  calls << QLatin1String(name);
  return list;
}

namespace {
// An enrolment window as the terminal users' work will register one.
class FakeEnrolmentWindow : public QDialog, public employees::EnrolmentWindow {
 public:
  void PreparaEnrolamiento(const employees::DatosEnrolamiento& d) override {
    datos = d;
    setWindowTitle(d.Caption);
  }
  employees::DatosEnrolamiento datos;
};
const char* const kEnrolmentWindows[] = {"TfrmEnroll", "TfrmEnrollUSB"};
}  // namespace

FakeEnrolment::FakeEnrolment() {
  for (const char* name : kEnrolmentWindows) {
    const QString ventana = QString::fromLatin1(name);
    // The handler keeps this pointer, so the destructor must unregister it before the object is
    // gone.
    ui::registerHandOffDialog(ventana, [this, ventana](const ui::HandOffRequest& request) {
      FakeEnrolmentWindow window;
      window.setObjectName(ventana);
      // Must run before the copy below, as datos is filled only through PreparaEnrolamiento; with
      // no prefill, a default record is stored.
      if (request.prefill) request.prefill(window);
      mostradas.push_back({ventana, window.datos});
      // Runs after the record is stored, so the callback can already read mostradas.back().
      if (duranteMuestra) duranteMuestra();
      return int(QDialog::Accepted);
    });
  }
}

FakeEnrolment::~FakeEnrolment() {
  for (const char* name : kEnrolmentWindows) ui::unregisterHandOffDialog(QString::fromLatin1(name));
}

}  // namespace velora::testing
