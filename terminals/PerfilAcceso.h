#pragma once
// The door-access profile of a terminal user, as two pages of the enrolment
// windows: "Perfil de Acceso Personal" (three personal time zones) and
// "Perfil de Acceso por Grupo" (the access group and, read-only, its three
// zones), each with a read-only grid of the weekly hours of its three zones.
// Every change is stored at once in the user's UsuariosTerminal row. The
// widget itself is the personal page and the opener of the zone and group
// pick lists; `paginaGrupo` is the other page.

#include <QSqlDatabase>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "terminals/SeleccionarAcceso.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velora::grid {
class Grid;
}

namespace velora::terminals {

// The opener's name for the pick lists and its log contexts.
struct ContextosPerfil {
  QString opcion = QStringLiteral("Enroll");           // "Enroll", "EnrollUSB"
  QString lectura = QStringLiteral("VeloraEnroll");    // zone and group look-ups
  QString escritura = QStringLiteral("Enroll");        // storing a zone or the group
  QString perfil = QStringLiteral("Enroll");           // the weekly hours
};

class PerfilAcceso : public QWidget, public OpenerZonaHoraria, public OpenerGrupo {
  Q_OBJECT
 public:
  // `id` gives the user shown (0: none; changes are still stored for it).
  PerfilAcceso(std::function<QSqlDatabase()> db, std::function<int()> id, ContextosPerfil contextos,
               QWidget* parent = nullptr);

  QWidget* paginaGrupo;
  std::array<QLineEdit*, 3> edClaveZH;
  std::array<QLabel*, 3> lblClaveZH;
  std::array<QLabel*, 3> lblDescripcionZH;
  std::array<QToolButton*, 3> btnBuscaZH;
  QLineEdit* edClaveGrupo;
  QLabel* lblClaveGrupo;
  QLabel* lblDescripcionGrupo;
  QToolButton* btnBuscaGrupos;
  std::array<QLabel*, 3> lblClaveZHG;
  std::array<QLabel*, 3> lblDescripcionZHG;
  QPushButton* btnVerPerfilDeAccesoPersonal;
  QPushButton* btnVerPerfilDeAccesoPorGrupo;
  velora::grid::Grid* cxGridPersonal;
  velora::grid::Grid* cxGridGrupo;

  // Slot the next zone look-up fills: 1-3 personal, 11-13 the group's.
  int NumZH = 1;

  void ClearZH();
  void TraeZH(int ClaveZH) override;
  void TraeGrupo(int ClaveGrupo) override;
  bool UpdateZH(int ID, int slot, int ClaveZH);
  bool UpdateGrupo(int ID, int ClaveGrupo);
  bool TraePerfilHorario(int ClaveZH1, int ClaveZH2, int ClaveZH3);
  bool TraePerfilHorarioPorGrupo(int ClaveZH1, int ClaveZH2, int ClaveZH3);
  // Enter in a key field, and the pick-list buttons.
  void edClaveZHKeyDown(int n);
  void edClaveGrupoKeyDown();
  void btnBuscaZHClick(int n);
  void btnBuscaGruposClick();

  // What is sent to a terminal: the labels' keys, 1 for an empty label (and
  // for group 0).
  int grupoTerminal() const;
  QString zonasTerminal() const;

 private:
  bool perfil(velora::grid::Grid* grid, int z1, int z2, int z3);

  std::function<QSqlDatabase()> db_;
  std::function<int()> id_;
  ContextosPerfil contextos_;
};

}  // namespace velora::terminals
