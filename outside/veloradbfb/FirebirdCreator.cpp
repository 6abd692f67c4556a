/*
 * Creates a Firebird database through the C API, runs the schema statements in it and fills in the
 * company's row. One attachment creates the file and is kept to drop it if a later step fails,
 * while a second one does the work. Errors travel as text: the helpers turn a status vector into a
 * message, and CreateVeloraDatabase adds which step or script line failed. An empty text means
 * success throughout.
 */
#include "FirebirdCreator.h"

#include <ibase.h>

#include <string>
#include <vector>

namespace {

// Each fb_interpret call writes one message and moves p to the next, until it returns 0. The
// fallback text matters because callers read an empty string as success, so a failure must never
// produce one.
std::string statusText(const ISC_STATUS* status) {
  std::string text;
  char buffer[1024];
  const ISC_STATUS* p = status;
  while (fb_interpret(buffer, sizeof buffer, &p)) {
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "error desconocido de Firebird" : text;
}

// Server "srv", port 3051 and database "/d/a.fdb" give "srv/3051:/d/a.fdb". With port 0 the
// "/3051" is left out, and without a server the path stands alone.
std::string connectionString(const CreateOptions& o) {
  if (o.server.empty()) return o.database;
  std::string host = o.server;
  if (o.port > 0) host += "/" + std::to_string(o.port);
  return host + ":" + o.database;
}

// An entry is the tag, one byte of length and the bytes without a terminator: "UTF8" is stored as
// the tag, 4 and four characters.
void addDpbText(std::string& dpb, char tag, const std::string& value) {
  dpb += tag;
  dpb += char(value.size());
  dpb += value;
}

// Owns one attachment. A handle of 0 means that there is none, so detaching twice, or after a
// successful drop, does nothing.
class Database {
 public:
  ~Database() { detach(); }
  isc_db_handle handle = 0;
  void detach() {
    if (handle) {
      ISC_STATUS_ARRAY status;
      isc_detach_database(status, &handle);
      handle = 0;
    }
  }
  // Removes the file; used when anything after the creation fails. Returns
  // why the file stays when it cannot.
  std::string drop() {
    if (!handle) return {};
    ISC_STATUS_ARRAY status;
    if (isc_drop_database(status, &handle) == 0) {
      handle = 0;
      return {};
    }
    // The handle is kept when the drop fails, so the destructor still detaches.
    return statusText(status);
  }
};

// The user, the password and UTF8 as the connection's character set; the file
// name travels as UTF-8 whatever the machine's locale.
std::string attachmentDpb(const CreateOptions& o) {
  std::string dpb(1, char(isc_dpb_version1));
  addDpbText(dpb, isc_dpb_user_name, o.user);
  addDpbText(dpb, isc_dpb_password, o.password);
  addDpbText(dpb, isc_dpb_lc_ctype, "UTF8");
  dpb += char(isc_dpb_utf8_filename);
  // A length of 0: this entry is a bare flag with no value after it.
  dpb += char(0);
  return dpb;
}

// The length byte 4, then the value with its lowest byte first: 8192 becomes 00 20 00 00 in
// hexadecimal.
void addDpbNumber(std::string& dpb, char tag, unsigned value) {
  dpb += tag;
  dpb += char(4);
  for (int i = 0; i < 4; ++i) dpb += char((value >> (8 * i)) & 0xFF);
}

// The API calls return nonzero on failure. Committing after each statement lets the next one use
// what it made, for example insert into a table just created.
bool execute(isc_db_handle& db, const std::string& sql, std::string& error) {
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = 0;
  if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) {
    error = statusText(status);
    return false;
  }
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)) {
    error = statusText(status);
    ISC_STATUS_ARRAY ignored;
    isc_rollback_transaction(ignored, &tr);
    return false;
  }
  if (isc_commit_transaction(status, &tr)) {
    error = statusText(status);
    return false;
  }
  return true;
}

// Row 1 of Empresa takes the company's texts, bound as parameters.
bool writeCompany(isc_db_handle& db, const CompanyData& company, std::string& error) {
  // The order must match the question marks of the UPDATE below; contacto goes to Solicitante.
  const std::string* values[] = {&company.razonSocial, &company.contacto, &company.telefono, &company.email};
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = 0;
  isc_stmt_handle stmt = 0;
  if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) {
    error = statusText(status);
    return false;
  }
  // Reads the status before cleaning up, and frees the statement only if it was allocated. Its
  // false lets each step end with "return fail()".
  const auto fail = [&] {
    error = statusText(status);
    ISC_STATUS_ARRAY ignored;
    if (stmt) isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
    isc_rollback_transaction(ignored, &tr);
    return false;
  };
  if (isc_dsql_allocate_statement(status, &db, &stmt)) return fail();
  const char* sql =
      "UPDATE Empresa SET RazonSocial = ?, Solicitante = ?, Telefono1 = ?, eMail = ? WHERE ID = 1";
  if (isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, nullptr)) return fail();
  // XSQLDA itself declares room for a single variable, so the buffer is sized for four. It must
  // live until the statement has been executed.
  std::vector<char> area(XSQLDA_LENGTH(4));
  auto* in = reinterpret_cast<XSQLDA*>(area.data());
  in->version = SQLDA_VERSION1;
  in->sqln = 4;
  in->sqld = 4;
  // One indicator serves all four parameters: 0 says "not null", so an empty text is stored as
  // empty and not as NULL.
  short notNull = 0;
  for (int i = 0; i < 4; ++i) {
    XSQLVAR& v = in->sqlvar[i];
    v.sqltype = SQL_TEXT + 1;
    v.sqlsubtype = 0;
    v.sqlscale = 0;
    v.sqllen = short(values[i]->size());
    v.sqldata = const_cast<char*>(values[i]->data());
    v.sqlind = &notNull;
  }
  if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in)) return fail();
  if (isc_dsql_free_statement(status, &stmt, DSQL_drop)) return fail();
  stmt = 0;
  if (isc_commit_transaction(status, &tr)) {
    error = statusText(status);
    return false;
  }
  return true;
}

}  // namespace

std::string CreateVeloraDatabase(const CreateOptions& options, const std::vector<SchemaScript>& scripts) {
  const std::string target = connectionString(options);
  // The creating attachment stays open until the end: it is the one that can
  // drop the file again when a later step fails.
  Database created;
  ISC_STATUS_ARRAY status;
  std::string createDpb = attachmentDpb(options);
  addDpbNumber(createDpb, isc_dpb_page_size, 8192);
  addDpbNumber(createDpb, isc_dpb_sql_dialect, 3);
  addDpbText(createDpb, isc_dpb_set_db_charset, "UTF8");
  if (isc_create_database(status, 0, target.c_str(), &created.handle, short(createDpb.size()), createDpb.data(), 0))
    return "no se pudo crear la base de datos: " + statusText(status);

  // The failure of a later step, and the half-made file when it stays.
  const auto failed = [&](const std::string& reason) {
    const std::string left = created.drop();
    if (left.empty()) return reason;
    return reason + "; la base de datos a medio hacer no se pudo borrar (" + options.database + "): " + left;
  };

  // A second attachment with UTF8 as the connection character set, so the
  // texts of the scripts arrive as written.
  const std::string dpb = attachmentDpb(options);
  Database db;
  if (isc_attach_database(status, 0, target.c_str(), &db.handle, short(dpb.size()), dpb.data()))
    return failed("no se pudo abrir la base de datos creada: " + statusText(status));
  for (const SchemaScript& script : scripts) {
    for (const SqlStatement& statement : script.statements) {
      std::string error;
      if (!execute(db.handle, statement.text, error)) {
        // Firebird does not drop a database while another attachment is using it, so this one is
        // closed before failed() tries.
        db.detach();
        return failed(script.name + ", línea " + std::to_string(statement.line) + ": " + error);
      }
    }
  }
  const CompanyData& c = options.company;
  // A single given text is enough to write the row, and the other columns are then set to empty
  // texts.
  if (!(c.razonSocial.empty() && c.contacto.empty() && c.telefono.empty() && c.email.empty())) {
    std::string error;
    if (!writeCompany(db.handle, c, error)) {
      db.detach();
      return failed("no se pudieron guardar los datos de la empresa: " + error);
    }
  }
  return {};
}
