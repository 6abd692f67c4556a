#pragma once
#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The login and connection dialog, shown modally over the main window at
// start-up and on a change of company. Closing it without a valid login, or
// a third refused connection, ends the program.
class TfrmPassword : public QDialog {
  Q_OBJECT

 public:
  // Reads Velora.ini and the company list. Throws InvalidFormatError when the
  // stored password cannot be deciphered.
  explicit TfrmPassword(QWidget* parent = nullptr);
  ~TfrmPassword() override;

  // The login: the dialog (created when there is none) shown modally over
  // the parent and freed. Closing it without a successful login ends the
  // program.
  static void Muestra(QWidget* parent);

  // Login part.
  QLineEdit* edtUsuario = nullptr;
  QLineEdit* edtPassword = nullptr;
  QToolButton* imgVerPassword = nullptr;  // shows the password while held
  QPushButton* btnAceptar = nullptr;
  QToolButton* btnSeleccionarEmpresa = nullptr;
  // Company part, shown only while the dialog is wide.
  QWidget* pnlEmpresa = nullptr;
  QLineEdit* edtServidor = nullptr;
  QLineEdit* edtDB = nullptr;
  QToolButton* btnBuscarDB = nullptr;
  QToolButton* btnAnadir = nullptr;
  QToolButton* btnGuardar = nullptr;
  QToolButton* btnSuprimir = nullptr;
  QPushButton* btnProbarConexion = nullptr;
  QCheckBox* chkGuardarPassword = nullptr;
  QTableView* grdEmpresas = nullptr;
  QStandardItemModel* cdsEmpresas = nullptr;  // in-memory copy of Empresas, by ID
  QLabel* lblRegistro = nullptr;               // "[RecordIndex] de [RecordCount]"

  int Intentos = 0;             // refused logins since the dialog was created
  bool ConexionValida = false;  // a login succeeded
  bool bEditing = false;        // the list is changed by code: rows do not fill the boxes
  int imagenSeleccionarEmpresa = 56;  // 56 narrow, 57 wide

  enum Columna { colID, colDB, colServidor, colUsuario, colPassword, colEmpresa, numColumnas };

  void GuardaINI();
  void OpenData();
  int MaxID();
  void ActualizaDB();

 public slots:
  void btnAceptarClick();
  void btnProbarConexionClick();
  void btnSeleccionarEmpresaClick();
  void btnBuscarDBClick();
  void InsertEmpresa();
  void UpdateEmpresa();
  void DeleteEmpresa();
  // Ends the program unless a login succeeded.
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void FormCreate();
  void creaControles();
  void filaActual(const QModelIndex& actual);
  void llenaCampos(int fila, bool passwordSiempre);
  void muestraRegistro();
  void escribeFila(int fila, int id, const QString& empresa, const QString& server, const QString& db,
                   const QString& userName, const QString& password);
  QSqlDatabase listaEmpresas() const;
};

// The dialog while it exists.
extern QPointer<TfrmPassword> frmPassword;
