#pragma once
#include <QPointer>
#include <array>
#include <memory>

#include "employees/CamposExpediente.h"
#include "employees/Controles.h"
#include "employees/GridsExpediente.h"
#include "employees/MarcoExpediente.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace velora::ui {
class TimeEdit;
}

// Personal data (caption "Datos Personales"): place of birth, nationalities
// and languages, availability, marital status, religion, sports and hobbies,
// transport, housing and car, sizes, travel times, and the personality
// questionnaire with its four scores.
//
// Each lookup (country, state, two nationalities, language, mother tongue,
// religion) has the key the user types, the confirmed key (what a save
// writes; set only by a found lookup, a pick or a load) and the name.
class TfrmDatosPersonales : public velora::employees::MarcoExpediente,
                            public velora::employees::StateOpener,
                            public velora::employees::CountryOpener,
                            public velora::employees::NationalityOpener,
                            public velora::employees::LanguageOpener,
                            public velora::employees::ReligionOpener,
                            public velora::employees::SportsListOpener,
                            public velora::employees::HobbiesListOpener {
  Q_OBJECT
 public:
  explicit TfrmDatosPersonales(QWidget* parent = nullptr);
  ~TfrmDatosPersonales() override;

  // "Datos Personales I"
  velora::employees::LineaCatalogo Pais, Estado, Nacionalidad1, Nacionalidad2, Idioma, IdiomaLenguaMaterna;
  QLineEdit* edEstadoNacimiento;  // the state's name, also typed by hand
  QLineEdit* edMunicipioNacimiento;
  QLineEdit* edGrupoEtnico;
  QComboBox* cbEstadoCivil;
  QSpinBox* edNumDependientes;
  QCheckBox* chkParaViajar;
  QCheckBox* chkCambiarDomicilio;
  QCheckBox* chkTrabajarDiasNoHabiles;
  // "Datos Personales II"
  velora::employees::LineaCatalogo Religion;
  velora::employees::GridExpediente* cxGridDeportes;
  velora::employees::GridExpediente* cxGridPasatiempos;
  // "Datos Personales III"
  std::array<QCheckBox*, 17> chkTransporte{};  // in column order
  QComboBox* cbTipoVivienda;
  QCheckBox* chkPoseeAutomovil;
  QLineEdit* edMarcaModelo;
  QComboBox* cbTipoLicencia;
  QLineEdit* edPantalonFalda;
  QLineEdit* edCamisaBlusa;
  QLineEdit* edZapatos;
  QLineEdit* edCascoSombrero;
  QLineEdit* edTallaOtro;
  velora::ui::TimeEdit* edCasaTrabajo;
  velora::ui::TimeEdit* edTrabajoCasa;
  // "Rasgos de Personalidad"
  QComboBox* cbAseoPersonal;
  QComboBox* cbAparienciaPersonal;
  std::array<QComboBox*, 24> cbRasgos{};  // in column order
  int xDominancia = 0, xInfluencia = 0, xCumplimiento = 0, xEstabilidad = 0;
  std::array<QLabel*, 4> lblPuntajes{};
  std::array<QFrame*, 4> barras{};

  // The lookups (the pick lists and Enter in a key entry call them).
  void TraeEstado(int AClaveEstado) override;
  void TraePais(int AClavePais) override;
  void TraeNacionalidad1(int AClaveNacionalidad) override;
  void TraeNacionalidad2(int AClaveNacionalidad) override;
  void TraeIdioma(int AClaveIdioma) override;
  void TraeIdiomaLenguaMaterna(int AClaveIdioma) override;
  void TraeReligion(int AClaveReligion) override;

  // Whether a sport (hobby) is in any row of its list already.
  bool SeRepiteDeporte(int AClaveDeporte) override;
  bool SeRepitePasatiempo(int AClavePasatiempo) override;
  velora::employees::CurrentRowList& cdsDeportes() override { return *cdsDeportes_; }
  velora::employees::CurrentRowList& cdsPasatiempos() override { return *cdsPasatiempos_; }

  // The four scores and their bars, from the 24 answers.
  void ActDisc();
  void Nuevo() override;
  void CreaColumnasDeportes();
  void CreaColumnasPasatiempos();

  // The editors bound to the columns they show (all but the key, the
  // lookups' keys, the login, the time of the save and the four scores).
  const std::vector<velora::employees::Campo>& campos() const { return campos_; }

 protected:
  bool CargaSeccion(int clave, QString* error) override;
  std::vector<velora::employees::Lote> SentenciasGuardar(int clave) override;
  std::vector<ConsultaReporte> ConsultasReporte() const override;

 public:
  struct Busqueda;  // a lookup's table, messages, default and columns

 private:
  void creaPaginas();
  void confirma(const Busqueda& b, int clave);
  void abreLista(const Busqueda& b);
  std::vector<velora::employees::Campo> campos_;
  std::unique_ptr<velora::employees::ListaDeGrid> cdsDeportes_, cdsPasatiempos_;
};

extern QPointer<TfrmDatosPersonales> frmDatosPersonales;
