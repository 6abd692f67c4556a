#pragma once
#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>

#include "core/LoginState.h"

class QLabel;
class QStatusBar;

// The main window: owner of the one connection to the main database, of the
// status bar every window writes to, and of the schema upgrade's steps. The
// ribbon, the launcher and the tabbed child windows build on this class.
class TfrmMainVelora : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMainVelora(QWidget* parent = nullptr);
  ~TfrmMainVelora() override;

  // The one connection to the main database (QIBASE). Every window binds
  // its queries to it; ConnectDB attaches it from the login state.
  QSqlDatabase UniConnection;

  // Five text panels: 0 progress and results, 1 the login, 4 the database.
  QStatusBar* dxStatusBar = nullptr;
  QString statusPanelText(int panel) const;
  void setStatusPanelText(int panel, const QString& text);

  // (Re)attaches UniConnection from the login state; on failure logs the
  // reason, shows it and returns false.
  bool ConnectDB();
  // PermisosUsuario for a login.
  void TraeUsuario(const QString& Login);
  // RFCEmpresa and RazonSocialEmpresa from the company record.
  void TraeEmpresa();

  // Schema upgrade steps.
  // Runs one statement; a failure is logged and shown, and the upgrade goes on.
  bool CreaEstructura(const QString& sentencia, const QString& AParametro = {}, bool AEsProcedure = false);
  // Adds one column; a failure (no rights to change tables) ends the program.
  void AddField(const QString& tabla, const QString& campo, int n, int tipo);
  // Adds the columns newer versions need, each one only when missing.
  void ActualizaTablas();
  // Back-fills the calendar table Fechas; a failed read of its earliest date throws.
  void InsertaFechas();

 protected:
  void FormCreate();

 private:
  QList<QLabel*> statusPanels_;
};

// The one main window of the program; null when there is none.
extern TfrmMainVelora* frmMainVelora;
