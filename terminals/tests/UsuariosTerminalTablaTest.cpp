// The terminal-user table of a new database: every column with its default,
// the stored texts whole (an algorithm-10 template runs to 32 KB), the face
// blob byte for byte, and the role names delivered with it.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "terminals/TextoBiometrico.h"
#include "testing/TestEnv.h"
#include "testing/employees/EmployeeBuilder.h"

using namespace velora::terminals;
using velora::testing::ReadTerminalUser;
using velora::testing::TerminalUserRow;

namespace {

// Inserts rows into the terminal-user table of a fresh database through TerminalUserRow and reads
// them back with ReadTerminalUser as a map looked up by upper-case column name. texto accepts a
// text column either as bytes, decoded as UTF-8, or as a string, so the comparisons do not depend
// on how the driver delivers it. The tests go from a row with only its key, through one with long
// and non-ASCII texts, to the join that turns a role key into its name.
QString texto(const QVariant& v) { return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString(); }

TEST(TerminalUserTable, NewRowTakesTheDefaults) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  TerminalUserRow(7).insert(db);
  const QVariantMap r = ReadTerminalUser(db, 7);
  ASSERT_FALSE(r.isEmpty());
  for (const char* c : {"CLAVEROL", "CLAVEDEPARTAMENTO", "CLAVEGRUPO", "CLAVEZH1", "CLAVEZH2", "CLAVEZH3"}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(0, r.value(c).toInt());
    // toInt gives 0 for a null value too, so validity is what tells a stored 0 from a null column.
    EXPECT_TRUE(r.value(c).isValid());
  }
  EXPECT_EQ(1, r.value("FOTOACTIVA").toInt());
  EXPECT_EQ("", r.value("PASSWORD").toString());
  EXPECT_EQ("", r.value("RFID").toString());
  // Templates, faces, photos and sample images are null until written.
  QStringList nulos{"TEMPLATEFACE", "TEMPLATEROSTRO", "FOTO1", "FOTO2", "FOTO3"};
  for (int a : {9, 10})
    for (const QString& c : ColumnasTemplate(a)) nulos << c.toUpper();
  for (int d = 0; d <= 9; ++d)
    for (int m = 1; m <= 3; ++m) nulos << QStringLiteral("FOTOHUELLA%1%2").arg(d).arg(m);
  // The list holds 5 + 20 + 30 = 55 names; with the nine columns checked above, ID and NOMBRE that
  // makes 66. A column added to the table has to be counted here.
  EXPECT_EQ(66, r.size());
  for (const QString& c : nulos) {
    SCOPED_TRACE(c.toStdString());
    // value() also returns an invalid variant for a key the map lacks, so without this check a
    // misspelt column would pass as null.
    ASSERT_TRUE(r.contains(c));
    EXPECT_FALSE(r.value(c).isValid());
  }
}

TEST(TerminalUserTable, StoredTextsComeBackWhole) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  const OrigenTemplate o = OrigenTerminal("", "Ver 6.60", QString::fromUtf8("SERÑ"), "6.3");
  const QString grande = TextoTemplate(o, QString(32768, QLatin1Char('A')));
  const QString rostro = EncabezadoTemplate(o) + QString(1500, QLatin1Char('R')) + QString::fromUtf8("€");
  TerminalUserRow(3)
      .nombre(QString::fromUtf8("Peña"))
      .rol(2)
      .rfid("0012345")
      .grupo(2)
      .zonas(1, 2, 3)
      .huella(10, 9, grande)
      .huella(9, 0, TextoTemplate(o, "NUEVE"))
      .rostro(TemplateFaceLectura(EncabezadoTemplate(o), rostro), RostroABytes(rostro))
      .insert(db);
  const QVariantMap r = ReadTerminalUser(db, 3);
  EXPECT_EQ(QString::fromUtf8("Peña"), r.value("NOMBRE").toString());
  EXPECT_EQ(2, r.value("CLAVEGRUPO").toInt());
  EXPECT_EQ(3, r.value("CLAVEZH3").toInt());
  EXPECT_EQ(grande, texto(r.value("TEMPLATE109")));
  EXPECT_EQ(QString(32768, QLatin1Char('A')), TemplateDeTexto(texto(r.value("TEMPLATE109"))));
  EXPECT_EQ("NUEVE", TemplateDeTexto(texto(r.value("TEMPLATE90"))));
  EXPECT_FALSE(r.value("TEMPLATE100").isValid());
  EXPECT_EQ(RostroABytes(rostro), r.value("TEMPLATEROSTRO").toByteArray());
  // The first "RRR" lies past the header, whose "SERÑ" has a single R, so mid() leaves the bare
  // template with its final euro sign.
  EXPECT_EQ(rostro.mid(rostro.indexOf("RRR")), TemplateDeTexto(RostroDeBytes(r.value("TEMPLATEROSTRO").toByteArray())));
  // TemplateFaceLectura keeps its header argument whole and cuts the other text at 1000
  // characters, while the blob above carries everything.
  EXPECT_EQ(EncabezadoTemplate(o).size() + 1000, texto(r.value("TEMPLATEFACE")).size());
}

TEST(TerminalUserTable, RolesAreDeliveredAndJoin) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  TerminalUserRow(1).rol(3).insert(db);
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ClaveRol, DescripcionRol FROM Roles ORDER BY ClaveRol"));
  QStringList roles;
  int esperado = 0;
  while (q.next()) {
    // The keys must run from 0 without a gap, since the names are compared with TextosRol by
    // position.
    EXPECT_EQ(esperado++, q.value(0).toInt());
    roles << q.value(1).toString();
  }
  EXPECT_EQ(TextosRol(), roles);
  ASSERT_TRUE(q.exec("SELECT R.DescripcionRol FROM UsuariosTerminal U LEFT JOIN Roles R ON U.ClaveRol = R.ClaveRol "
                     "WHERE U.ID = 1"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ("Administrador", q.value(0).toString());
}

}  // namespace
