#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

// The local company list Empresas.db (SQLite, table Empresas) offered by the
// login dialog. The program never creates the file; an installation places
// it beside the program.
struct EmpresaLista {
  int id = 0;
  QString empresa;   // display name: the database file's name
  QString server;
  QString db;
  QString userName;
  QString password;  // enciphered
};

// The table's definition, shared by the installation step and the tests.
QString EsquemaEmpresas();

QString RutaEmpresasDb();
// The SQLite driver is there and so is the file.
bool ListaEmpresasInstalada();

// Opens the file on the connection of that name (added when missing).
bool AbreListaEmpresas(const QString& conexion, QString* error);

std::optional<std::vector<EmpresaLista>> LeeEmpresas(QSqlDatabase db, QString* error);
// Largest stored ID, 0 for an empty table, -1 on a read error.
int MaxIDEmpresas(QSqlDatabase db, QString* error);
// Each write is one transaction, rolled back on failure.
bool InsertaEmpresa(QSqlDatabase db, const EmpresaLista& empresa, QString* error);
// With conservaPassword the stored Password is left as it is.
bool ActualizaEmpresa(QSqlDatabase db, const EmpresaLista& empresa, bool conservaPassword, QString* error);
bool SuprimeEmpresa(QSqlDatabase db, int id, QString* error);

// "C:\Datos\Planta Norte.fdb" or "/srv/db/planta.fdb" gives the file's name
// without folder or extension.
QString NombreEmpresa(const QString& rutaDb);
