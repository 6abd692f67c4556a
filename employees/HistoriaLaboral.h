#pragma once
#include <QPointer>

#include "employees/GridsExpediente.h"
#include "employees/MarcoExpediente.h"

// Work history (caption "Historia Laboral"): the previous employments in 40
// numbered rows; a row counts as filled when it names its employer.
class TfrmHistoriaLaboral : public velora::employees::MarcoExpediente {
  Q_OBJECT
 public:
  explicit TfrmHistoriaLaboral(QWidget* parent = nullptr);

  velora::employees::GridExpediente* cxGrid;

  void CreaColumnas();
  void Nuevo() override;

 protected:
  bool CargaSeccion(int clave, QString* error) override;
  std::vector<velora::employees::Lote> SentenciasGuardar(int clave) override;
  std::vector<ConsultaReporte> ConsultasReporte() const override;
};

extern QPointer<TfrmHistoriaLaboral> frmHistoriaLaboral;
