#pragma once
#include <string>
#include <vector>

#include "SqlScript.h"

// The company the new database describes: row 1 of Empresa. Empty texts are
// left as the schema makes them (empty).
struct CompanyData {
  std::string razonSocial;  // the company's name, printed on every report
  std::string contacto;     // Solicitante
  std::string telefono;     // Telefono1
  std::string email;        // eMail
};

struct CreateOptions {
  std::string database;  // file path on the machine that holds it
  std::string server;    // empty: the embedded engine of this process
  int port = 0;          // 0: the server's default
  std::string user = "SYSDBA";
  std::string password;
  CompanyData company;
};

struct SchemaScript {
  std::string name;
  std::vector<SqlStatement> statements;
};

// Creates the database with UTF8 as its default character set and runs the
// scripts, each statement in a transaction of its own, then writes the
// company's data into row 1 of Empresa (values bound, never pasted into the
// statement). On any failure the
// half-made database is dropped and the reason is returned (naming the file
// and why it stays when it cannot be dropped); empty text means success.
std::string CreateVeloraDatabase(const CreateOptions& options, const std::vector<SchemaScript>& scripts);
