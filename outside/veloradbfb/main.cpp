// VeloraDBFB <database> [--server host[/port]] [--user U] [--password P] [--scripts DIR]
//            [--razon-social NAME] [--contacto NAME] [--telefono TEXT] [--email TEXT]
// Creates a valid Velora database: the file with UTF8 as its default
// character set, then every schema script veloradb-*.sql of the scripts
// folder (the program's own folder unless given), in name order, and the
// company's name, contact, telephone and e-mail in its company record.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unistd.h>

#include "FirebirdCreator.h"
#include "core/Cifrado.h"
#include "platform/FileNames.h"

namespace {

int fail(const QString& reason) {
  std::fprintf(stderr, "VeloraDBFB: %s\n", reason.toLocal8Bit().constData());
  return 1;
}

int usage() {
  std::fprintf(stderr,
               "uso: VeloraDBFB <base de datos> [--server host[/puerto]] [--user U] [--password P] "
               "[--scripts carpeta]\n"
               "                  [--razon-social NOMBRE] [--contacto NOMBRE] [--telefono TEXTO] [--email TEXTO]\n");
  return 2;
}

bool isLocalHost(const QString& host) {
  return host.isEmpty() || host == "localhost" || host == "127.0.0.1" || host == "::1";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  velora::useUtf8FileNames();
  QStringList args = app.arguments().mid(1);
  CreateOptions options;
  QString database, server, scriptsFolder = QCoreApplication::applicationDirPath();
  QString user = QStringLiteral("SYSDBA"), password;
  bool passwordGiven = false;
  // The company's texts and the sizes of their columns in Empresa.
  struct CompanyText {
    const char* option;
    QString value;
    int maximum;
  } company[] = {{"--razon-social", {}, 100}, {"--contacto", {}, 100}, {"--telefono", {}, 30}, {"--email", {}, 100}};
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&](QString& target) {
      if (i + 1 >= args.size()) return false;
      target = args[++i];
      return true;
    };
    if (a == "--server") {
      if (!value(server)) return usage();
    } else if (a == "--user") {
      if (!value(user)) return usage();
    } else if (a == "--password") {
      if (!value(password)) return usage();
      passwordGiven = true;
    } else if (a == "--scripts") {
      if (!value(scriptsFolder)) return usage();
    } else if (auto* c = std::find_if(std::begin(company), std::end(company),
                                      [&a](const CompanyText& t) { return a == QLatin1String(t.option); });
               c != std::end(company)) {
      if (!value(c->value)) return usage();
      c->value = c->value.trimmed();
      if (c->value.size() > c->maximum)
        return fail(QStringLiteral("%1 admite hasta %2 caracteres").arg(QLatin1String(c->option)).arg(c->maximum));
    } else if (a.startsWith("--") || !database.isEmpty()) {
      return usage();
    } else {
      database = a;
    }
  }
  if (database.isEmpty()) return usage();
  if (!passwordGiven) password = PasswordPorOmision();

  QString host = server;
  int port = 0;
  if (const int slash = server.indexOf('/'); slash >= 0) {
    host = server.left(slash);
    bool ok = false;
    port = server.mid(slash + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) return fail(QStringLiteral("puerto no válido: %1").arg(server));
  }

  // Checks that can be made here: a database the server would open on this
  // machine is a file we can see.
  if (isLocalHost(host)) {
    const QFileInfo file(database);
    database = file.absoluteFilePath();
    if (file.exists()) return fail(QStringLiteral("el archivo ya existe: %1").arg(database));
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir()) return fail(QStringLiteral("la carpeta no existe: %1").arg(folder.filePath()));
    if (server.isEmpty() && access(QFile::encodeName(folder.filePath()).constData(), W_OK) != 0)
      return fail(QStringLiteral("no se puede escribir en la carpeta: %1").arg(folder.filePath()));
  }

  const QDir dir(scriptsFolder);
  const QStringList names = dir.entryList({QStringLiteral("veloradb-*.sql")}, QDir::Files, QDir::Name);
  if (names.isEmpty()) return fail(QStringLiteral("no hay scripts veloradb-*.sql en %1").arg(dir.absolutePath()));
  std::vector<SchemaScript> scripts;
  for (const QString& name : names) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("no se puede leer %1").arg(f.fileName()));
    try {
      scripts.push_back({name.toStdString(), SplitSqlScript(f.readAll().toStdString())});
    } catch (const std::exception& e) {
      return fail(name + ": " + QString::fromUtf8(e.what()));
    }
  }

  options.database = database.toStdString();
  options.server = host.toStdString();
  options.port = port;
  options.user = user.toStdString();
  options.password = password.toStdString();
  options.company = {company[0].value.toStdString(), company[1].value.toStdString(), company[2].value.toStdString(),
                     company[3].value.toStdString()};
  const std::string error = CreateVeloraDatabase(options, scripts);
  if (!error.empty()) return fail(QString::fromStdString(error));
  std::printf("Base de datos creada: %s\n", database.toLocal8Bit().constData());
  return 0;
}
