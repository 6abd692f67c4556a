#pragma once
// "Zonas Horarias": the catalogue of door-access time zones, one interval
// per weekday. The fourteen time editors stand for the zone's 56-digit text,
// kept in the hidden lblTZ; "P" opens a day all day and "B" blocks it, on the
// editors only (nothing is stored until "Guardar").

#include <QPointer>

#include <array>

#include "employees/Catalogo.h"

namespace velora::ui {
class TimeEdit;
}

class TfraZonasHorarias : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraZonasHorarias(QWidget* parent = nullptr);
  ~TfraZonasHorarias() override;

  // Sunday first: dtDomINI/dtDomFIN ... dtSabINI/dtSabFIN.
  std::array<velora::ui::TimeEdit*, 7> dtINI{};
  std::array<velora::ui::TimeEdit*, 7> dtFIN{};
  // "P" and "B" of each day, tags 1 (Sunday) to 7 (Saturday).
  std::array<QToolButton*, 7> btnPermite{};
  std::array<QToolButton*, 7> btnBloquea{};
  QLabel* lblTZ;
  QToolButton* btnPropagar;  // "Propagar Zona Horaria": writing zones to terminals is another window

  int MaxZH() { return proposeKey(); }
  bool ExisteZH(int ClaveZH) { return keyExists(ClaveZH); }
  bool InsertZH(int ClaveZH);
  bool UpdateZH(int ClaveZH);
  bool DeleteZH(int ClaveZH) { return deleteRow(ClaveZH); }

  // Editors to lblTZ, and lblTZ to editors. A stored time that is no time
  // of day (hour above 23, minute above 59) shows 00:00 and the status says
  // so; nothing is written.
  void ZHToStr();
  void StrToZH();

  void btnPermiteDomClick(int tag);
  void btnBloqueaDomClick(int tag);

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  bool revisaPanel() override;
};

extern QPointer<TfraZonasHorarias> fraZonasHorarias;
