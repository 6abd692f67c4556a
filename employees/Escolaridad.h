#pragma once
#include <QPointer>
#include <memory>

#include "employees/GridsExpediente.h"
#include "employees/MarcoExpediente.h"

class QSplitter;

// Schooling (caption "Escolaridad"): four lists of 20 numbered rows each,
// studies, self-taught skills, languages and software. A filled row is
// stored under its row number; rows that do not count as filled are not.
class TfrmEscolaridad : public velora::employees::MarcoExpediente, public velora::employees::LanguagesListOpener {
  Q_OBJECT
 public:
  explicit TfrmEscolaridad(QWidget* parent = nullptr);
  ~TfrmEscolaridad() override;

  QWidget* tsEscolaridad;
  QWidget* tsIdiomasSoftware;
  QSplitter* splEscolaridad;
  velora::employees::GridExpediente* cxGridEstudios;
  velora::employees::GridExpediente* cxGridHabilidades;
  velora::employees::GridExpediente* cxGridIdiomas;
  velora::employees::GridExpediente* cxGridSoftware;

  // The language pick list writes the focused row of the languages.
  velora::employees::CurrentRowList& cdsIdiomas() override { return *cdsIdiomas_; }

  void CreaColumnasEstudios();
  void CreaColumnasHabilidades();
  void CreaColumnasIdiomas();
  void CreaColumnasSoftware();
  void Nuevo() override;

 protected:
  bool CargaSeccion(int clave, QString* error) override;
  std::vector<velora::employees::Lote> SentenciasGuardar(int clave) override;
  std::vector<ConsultaReporte> ConsultasReporte() const override;
  // A double click on the window's background shows "Escolaridad".
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<velora::employees::ListaDeGrid> cdsIdiomas_;
};

extern QPointer<TfrmEscolaridad> frmEscolaridad;
