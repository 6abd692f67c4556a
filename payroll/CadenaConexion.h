#pragma once
#include <QString>
#include <vector>

// The connection strings of the payroll product's SQL Server database. The
// window keeps the string in the provider form its users know
// ("Provider=SQLNCLI.1;...;Data Source=srv"), and connects through ODBC
// with the FreeTDS driver: these rules read, build, translate and mask such
// strings. No value can add a key to the string it goes into.
namespace velora::payroll {

// One "key=value" of a string, the value unquoted.
struct CampoCadena {
  QString clave;  // trimmed, as written
  QString valor;
  qsizetype inicio = 0, largo = 0;  // the value as written (quotes included)
};

// The keys and values of a string: pairs separated by ";", values optionally
// in double or single quotes (a doubled quote inside stands for one) or in
// braces (a doubled "}" inside stands for one). Empty pairs are skipped.
std::vector<CampoCadena> LeeCadena(const QString& cadena);

// True for a string in the provider form (it has a "Provider" key).
bool EsCadenaProveedor(const QString& cadena);

// What the string editor asks for.
struct DatosConexion {
  QString servidor;  // "host", "host\instance" or "host,port"
  QString baseDeDatos;
  QString usuario;
  QString password;
};
DatosConexion DatosDeCadena(const QString& cadena);
// "Provider=SQLNCLI.1;Persist Security Info=False;User ID=…;Password=…;
// Initial Catalog=…;Data Source=…", each value quoted when it needs it.
QString CadenaProveedor(const DatosConexion& datos);

// The ODBC form of a string. A provider string becomes the FreeTDS
// driver's: its server (and the port after a ","), database, user and
// password, every value in braces; its time-out becomes the login time-out.
// A string without a provider is already an ODBC string and is used as
// typed. `error` tells why a string cannot be used from this system
// (Windows' integrated security).
struct CadenaOdbc {
  QString cadena;
  int tiempoEspera = -1;  // seconds; -1 none given
  QString error;
};
CadenaOdbc TraduceAOdbc(const QString& cadena);

// The password of a string as eight asterisks, for showing it.
QString EnmascaraPassword(const QString& cadena);
// The string to connect with from the text of the box: the kept string when
// the box shows it masked, else the box's text as typed.
QString CadenaParaConectar(const QString& caja, const QString& guardada);

}  // namespace velora::payroll
