// What a new database brings for the organisation catalogues and lookups.
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {

// A query that fails or finds no row is recorded as a failure with its SQL, yet the test goes on
// with an invalid QVariant. That reads as 0 or an empty string, so a check for 0 can pass on it,
// and the recorded failure is what turns the test red.
QVariant value(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql) || !q.next()) {
    ADD_FAILURE() << sql.toStdString();
    return {};
  }
  return q.value(0);
}

TEST(CatalogueSchema, TwelveTablesWithIntegerPrimaryKeys) {
  velora::testing::TestEnv env;
  const struct {
    const char* table;
    const char* key;
  } tables[] = {{"DEPARTAMENTOS", "CLAVEDEPARTAMENTO"}, {"PUESTOS", "CLAVEPUESTO"},
                {"SUCURSALES", "CLAVESUCURSAL"},       {"CENTROSDECOSTO", "CLAVECENTRODECOSTO"},
                {"ESTADOS", "CLAVEESTADO"},             {"PAISES", "CLAVEPAIS"},
                {"CONTINENTES", "CLAVECONTINENTE"},     {"NACIONALIDADES", "CLAVENACIONALIDAD"},
                {"IDIOMAS", "CLAVEIDIOMA"},             {"RELIGIONES", "CLAVERELIGION"},
                {"DEPORTES", "CLAVEDEPORTE"},           {"PASATIEMPOS", "CLAVEPASATIEMPO"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    QSqlQuery q(env.database());
    // Walks Firebird's system tables from the primary key constraint to the segments of its index,
    // then to the column and the field definition that holds its type. TRIM is there because
    // system names come padded with blanks, and the names are in capitals because unquoted
    // identifiers are stored that way.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME), F.RDB$FIELD_TYPE FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "JOIN RDB$RELATION_FIELDS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME AND R.RDB$FIELD_NAME = S.RDB$FIELD_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$RELATION_NAME = '%1'").arg(t.table)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), t.key);
    EXPECT_EQ(q.value(1).toInt(), 8);  // INTEGER
    // One row per key column, so a second row would mean a composite key.
    EXPECT_FALSE(q.next());
  }
  // The 13 department columns in their order.
  QSqlQuery q(env.database());
  ASSERT_TRUE(q.exec("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'DEPARTAMENTOS' "
                     "ORDER BY RDB$FIELD_POSITION"));
  QStringList columns;
  while (q.next()) columns << q.value(0).toString();
  // Comparing the whole list catches a missing, added or moved column alike.
  EXPECT_EQ(columns, QStringList({"CLAVEDEPARTAMENTO", "DESCRIPCIONDEPARTAMENTO", "DESCRIPCIONDEPARTAMENTOCORTA",
                                  "CUENTACONTABLE", "CLAVEPADRE", "TITULAR", "JERARQUIA", "RED", "GREEN", "BLUE",
                                  "FONTRED", "FONTGREEN", "FONTBLUE"}));
}

TEST(CatalogueSchema, ImportsWithPartialColumnsGetBlackOnWhite) {
  velora::testing::TestEnv env;
  QSqlQuery q(env.database());
  // Only three columns are named, so the values read back below for the others come from the table
  // itself.
  ASSERT_TRUE(q.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento, CuentaContable) "
                     "VALUES (1, 'Importado', '1-2')"));
  ASSERT_TRUE(q.exec("INSERT INTO Puestos (ClavePuesto, DescripcionPuesto) VALUES (1, 'Importado')"));
  ASSERT_TRUE(q.exec("SELECT DescripcionDepartamentoCorta, ClavePadre, Titular, Jerarquia, Red, Green, Blue, FontRed, "
                     "FontGreen, FontBlue FROM Departamentos"));
  ASSERT_TRUE(q.next());
  QVariantList row;
  for (int i = 0; i < 10; ++i) row << q.value(i);
  // In the order of the SELECT: empty short description, then parent, holder and level at 0, a
  // background of 255, 255, 255 and a font of 0, 0, 0.
  EXPECT_EQ(row, (QVariantList{"", 0, 0, 0, 255, 255, 255, 0, 0, 0}));
  // In SQL a NULL on either side of || makes the whole result NULL, so "0.0000" proves two things
  // at once: the salary is a stored zero with four decimals, and the short description is empty
  // but not NULL.
  EXPECT_EQ(value(env.database(), "SELECT CAST(SalarioDiario AS VARCHAR(30)) || DescripcionPuestoCorta FROM Puestos")
                .toString(),
            "0.0000");
}

TEST(CatalogueSchema, LookupsComeFilledWithTheContinentsInTheirOrder) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ClaveContinente, Continente FROM Continentes ORDER BY ClaveContinente"));
  QStringList continents;
  int key = 0;
  while (q.next()) {
    // Counts along with the rows, so the keys must run 1, 2, 3 without a gap.
    EXPECT_EQ(q.value(0).toInt(), ++key);
    continents << q.value(1).toString();
  }
  EXPECT_EQ(continents, QStringList({"UNIÓN EUROPEA", "RESTO DE EUROPA", "AFRICA", "AMERICA DEL NORTE",
                                     "CENTRO AMERICA Y CARIBE", "SUDAMERICA", "ASIA", "OCEANÍA"}));
  // The accented names round-trip as parameters too.
  for (const QString& name : {QStringLiteral("UNIÓN EUROPEA"), QStringLiteral("OCEANÍA")}) {
    // The list above checks the text on its way out; this checks it on its way in, since a bound
    // name encoded differently from the stored one would count 0.
    ASSERT_TRUE(q.prepare("SELECT COUNT(*) FROM Continentes WHERE Continente = :Nombre"));
    q.bindValue(":Nombre", name);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << name.toStdString();
  }
  // The rows new employees default to.
  EXPECT_EQ(value(db, "SELECT Pais FROM Paises WHERE ClavePais = 303").toString(), "México");
  // Continent 4 is "AMERICA DEL NORTE", the fourth of the list checked above.
  EXPECT_EQ(value(db, "SELECT ClaveContinente FROM Paises WHERE ClavePais = 303").toInt(), 4);
  EXPECT_EQ(value(db, "SELECT Estado FROM Estados WHERE ClaveEstado = 9").toString(), "Ciudad de México");
  EXPECT_EQ(value(db, "SELECT Nacionalidad FROM Nacionalidades WHERE ClaveNacionalidad = 223").toString(), "Mexicana");
  EXPECT_EQ(value(db, "SELECT Idioma FROM Idiomas WHERE ClaveIdioma = 2").toString(), "Español");
  EXPECT_EQ(value(db, "SELECT Religion FROM Religiones WHERE ClaveReligion = 6").toString(), "Católica");
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM Estados").toInt(), 32);
  // Every country on a continent of the list; every lookup has rows.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM Paises P WHERE NOT EXISTS (SELECT 1 FROM Continentes C "
                      "WHERE C.ClaveContinente = P.ClaveContinente)").toInt(), 0);
  // A lower bound only, so rows can be added to these lists without touching the test.
  for (const char* table : {"Paises", "Nacionalidades", "Idiomas", "Religiones", "Deportes", "Pasatiempos"})
    EXPECT_GT(value(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 5) << table;
  // The organisation catalogues start empty.
  for (const char* table : {"Departamentos", "Puestos", "Sucursales", "CentrosDeCosto"})
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
}

}  // namespace
