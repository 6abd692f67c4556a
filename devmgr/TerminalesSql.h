#pragma once
// The statements of the device manager on the table of terminals, and their
// log lines. Plain routines over a connection: no widgets, no dialogs.

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace velora::devmgr {

// An existence test that can also fail: a failure must never pass for "no".
enum class Existe { No, Si, Fallo };

// One row of Terminales.
struct Estacion {
  int estacion = 0;
  QString descripcion;
  QString ip;
  QString modelo;
  QString serial;
  QString password;
};

class TerminalesSql {
 public:
  // `contexto` names the window in the log lines ("DispositivosTarko" for the
  // main window, "Estaciones" for the editor).
  TerminalesSql(QSqlDatabase db, QString contexto);

  // The next free station number (1 for an empty table); -1 on failure.
  int MaxEstacion() const;

  // ---- the scan's statements (main window)
  Existe ExisteSerial(const QString& serial) const;
  // Station = MaxEstacion, description "Estación " + that number.
  bool InsertEstacion(const QString& ip, const QString& modelo, const QString& password, const QString& serial) const;
  // IP, model and key of the row with that serial; station and description stay.
  bool UpdateEstacion(const QString& serial, const QString& ip, const QString& password, const QString& modelo) const;
  bool DeleteEstacion(int estacion) const;

  // ---- the editor's statements
  Existe ExisteEstacion(int estacion) const;
  // The row; nullopt when there is none or (with *error set) on failure.
  std::optional<Estacion> LeeEstacion(int estacion, bool* error = nullptr) const;
  bool InsertaEstacion(const Estacion& e) const;
  bool ActualizaEstacion(const Estacion& e) const;
  bool SuprimeEstacion(int estacion) const;

  // ---- lists: the main grid (five columns) and the picker (with Password)
  struct Lista {
    QStringList campos;
    std::vector<QVariantList> filas;
  };
  std::optional<Lista> ListaTerminales(bool conPassword) const;
  QString ultimoError() const { return error_; }

 private:
  bool escribe(const QString& sentencia, const QVariantList& parametros, const QString& textoFallo) const;
  void registra(const QString& texto) const;

  QSqlDatabase db_;
  QString contexto_;
  mutable QString error_;
};

}  // namespace velora::devmgr
