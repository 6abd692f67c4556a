#include "testing/employees/FakeOpener.h"

namespace velora::testing {

void FakeRowList::PostCurrentRow(const Fields& fields) {
  if (rows.empty()) rows.emplace_back();
  QVariantMap& row = rows[size_t(current)];
  for (const auto& [name, value] : fields) row[name] = value;
  ++posts;
}

QList<int> FakeRowList::keys(const QString& keyField) const {
  QList<int> out;
  for (const QVariantMap& row : rows) out << row.value(keyField).toInt();
  return out;
}

FakeOpener::FakeOpener() {
  deportes.rows = {{{"ClaveDeporte", 1}, {"Deporte", "Fútbol"}}, {{"ClaveDeporte", 5}, {"Deporte", "Natación"}}, {}};
  deportes.current = 2;
  pasatiempos.rows = {{{"ClavePasatiempo", 1}, {"Pasatiempo", "Lectura"}}, {}};
  pasatiempos.current = 1;
  idiomas.rows = {{{"ClaveIdioma", 1}, {"Idioma", "Inglés"}}, {{"ClaveIdioma", 4}, {"Idioma", "Alemán"}}};
  idiomas.current = 1;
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

}  // namespace velora::testing
