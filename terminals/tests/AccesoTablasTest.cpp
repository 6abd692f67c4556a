// The access tables of a new database: what a row gets when only its key and
// description are given, and what the tables refuse.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "terminals/ZonaHoraria.h"
#include "testing/TestEnv.h"

using namespace velora::terminals;

namespace {

bool Ejecuta(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  return q.exec(sql);
}

}  // namespace

TEST(AccessTables, NewZoneIsOpenAllWeekAndGroupHasNoZones) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  ASSERT_TRUE(Ejecuta(db, "INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (1, 'Oficina')"));
  ASSERT_TRUE(Ejecuta(db, "INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo) VALUES (1, 'Planta')"));

  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ZH FROM ZonasHorarias WHERE ClaveZH = 1") && q.next());
  const QString zh = q.value(0).toString();
  EXPECT_TRUE(ZonaValida(zh));
  SemanaZona abierta;
  abierta.fill(kDiaAbierto);
  EXPECT_EQ(abierta, LeeZona(zh));

  ASSERT_TRUE(q.exec("SELECT ClaveZH1, ClaveZH2, ClaveZH3 FROM Grupos WHERE ClaveGrupo = 1") && q.next());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, q.value(i).toInt()) << i;
}

TEST(AccessTables, RefuseDuplicateKeysNullsAndOverlongTexts) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  ASSERT_TRUE(Ejecuta(db, "INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (1, 'a')"));
  ASSERT_TRUE(Ejecuta(db, "INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo) VALUES (1, 'a')"));
  const QString largo100 = QString(100, u'x');
  const struct {
    QString sql;
    bool acepta;
  } cases[] = {
      {"INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (1, 'b')", false},
      {"INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo) VALUES (1, 'b')", false},
      {"INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (2, 'b', NULL)", false},
      {"INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH2) VALUES (2, 'b', NULL)", false},
      {"INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (3, 'b', '" + QString(57, u'0') + "')", false},
      {"INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (4, '" + largo100 + "x')", false},
      {"INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (5, '" + largo100 + "')", true},
      {"INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo) VALUES (5, '" + largo100 + "')", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql.left(90).toStdString());
    EXPECT_EQ(c.acepta, Ejecuta(db, c.sql));
  }
}
