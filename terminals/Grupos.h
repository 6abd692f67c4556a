#pragma once
// "Grupos": the catalogue of access groups, each up to three time zones.
// A slot's key edit is only the input; its key label holds the key of a zone
// found in ZonasHorarias, and a save takes the zones from the key labels.

#include <QPointer>

#include <array>

#include "employees/Catalogo.h"
#include "terminals/SeleccionarAcceso.h"

class QPushButton;

class TfraGrupos : public velora::employees::CatalogueWindow, public velora::terminals::OpenerZonaHoraria {
  Q_OBJECT
 public:
  explicit TfraGrupos(QWidget* parent = nullptr);
  ~TfraGrupos() override;

  // Slots 1-3 at indexes 0-2.
  std::array<velora::ui::IntegerEdit*, 3> edClaveZH{};
  std::array<QLabel*, 3> lblClaveZH{};
  std::array<QLabel*, 3> lblDescripcionZH{};
  std::array<QToolButton*, 3> btnBuscaZH{};
  QPushButton* btnVerPerfilDeAccesoPersonal;
  velora::grid::Grid* cxPerfil;

  // The slot (1-3) the next TraeZH fills.
  int NumZH = 1;

  int MaxGrupo() { return proposeKey(); }
  bool ExisteGrupo(int ClaveGrupo) { return keyExists(ClaveGrupo); }
  bool InsertGrupo(int ClaveGrupo) { return insertRow(ClaveGrupo); }
  bool UpdateGrupo(int ClaveGrupo) { return updateRow(ClaveGrupo); }
  bool DeleteGrupo(int ClaveGrupo) { return deleteRow(ClaveGrupo); }

  // Fills slot NumZH with the zone of the key; a key no zone has is logged
  // and leaves the slot as it was.
  void TraeZH(int ClaveZH) override;
  // The profile grid: the distinct existing zones of the three keys, by key.
  bool TraePerfilHorario(int ClaveZH1, int ClaveZH2, int ClaveZH3);

  void btnBuscaZHClick(int slot);
  void edClaveZHKeyDown(int slot);
  void btnVerPerfilDeAccesoPersonalClick();

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  void limpiaPanel() override;

 private:
  int claveDeSlot(int indice) const;  // a key label as a number, 0 when empty
  void vaciaSlots();
};

extern QPointer<TfraGrupos> fraGrupos;
