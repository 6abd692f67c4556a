#pragma once
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <vector>

#include "employees/Openers.h"

namespace velora::testing {

// An in-memory list with a current row, as an opener's client dataset:
// PostCurrentRow writes the fields into the current row and records the call.
class FakeRowList : public employees::CurrentRowList {
 public:
  std::vector<QVariantMap> rows;
  int current = 0;
  int posts = 0;

  void PostCurrentRow(const Fields& fields) override;
  // The key field of every row, in order.
  QList<int> keys(const QString& keyField) const;
};

// A window that implements every opener interface and records each call as
// "Operation(key)", and each use of a list as its name ("cdsDeportes"). Its
// sports, hobby and language lists start with a few rows; the current row is
// the last one.
class FakeOpener : public QWidget,
                   public employees::BranchOpener,
                   public employees::CostCentreOpener,
                   public employees::PositionOpener,
                   public employees::DepartmentOpener,
                   public employees::ParentDepartmentOpener,
                   public employees::StateOpener,
                   public employees::CountryOpener,
                   public employees::NationalityOpener,
                   public employees::LanguageOpener,
                   public employees::ReligionOpener,
                   public employees::EmployeeOpener,
                   public employees::SportsListOpener,
                   public employees::HobbiesListOpener,
                   public employees::LanguagesListOpener {
 public:
  FakeOpener();

  QStringList calls;
  FakeRowList deportes;     // ClaveDeporte, Deporte: 1 Fútbol, 5 Natación, then an empty row
  FakeRowList pasatiempos;  // ClavePasatiempo, Pasatiempo: 1 Lectura, then an empty row
  FakeRowList idiomas;      // ClaveIdioma, Idioma: 1 Inglés, 4 Alemán (current)

  void TraeSucursal(int k) override { record("TraeSucursal", k); }
  void TraeCentroDeCosto(int k) override { record("TraeCentroDeCosto", k); }
  void TraePuesto(int k) override { record("TraePuesto", k); }
  void TraeDepartamento(int k) override { record("TraeDepartamento", k); }
  void TraeDepartamentoPadre(int k) override { record("TraeDepartamentoPadre", k); }
  void TraeEstado(int k) override { record("TraeEstado", k); }
  void TraePais(int k) override { record("TraePais", k); }
  void TraeNacionalidad1(int k) override { record("TraeNacionalidad1", k); }
  void TraeNacionalidad2(int k) override { record("TraeNacionalidad2", k); }
  void TraeIdioma(int k) override { record("TraeIdioma", k); }
  void TraeIdiomaLenguaMaterna(int k) override { record("TraeIdiomaLenguaMaterna", k); }
  void TraeReligion(int k) override { record("TraeReligion", k); }
  void TraeEmpleado(int k) override { record("TraeEmpleado", k); }
  bool SeRepiteDeporte(int k) override;
  bool SeRepitePasatiempo(int k) override;
  employees::CurrentRowList& cdsDeportes() override { return listed("cdsDeportes", deportes); }
  employees::CurrentRowList& cdsPasatiempos() override { return listed("cdsPasatiempos", pasatiempos); }
  employees::CurrentRowList& cdsIdiomas() override { return listed("cdsIdiomas", idiomas); }

 private:
  void record(const char* operation, int key) { calls << QStringLiteral("%1(%2)").arg(QLatin1String(operation)).arg(key); }
  employees::CurrentRowList& listed(const char* name, FakeRowList& list);
};

}  // namespace velora::testing
