// The personnel file's calculations: the body-mass index and its class, the
// personality scores and when a row of a list counts as filled.
#include <gtest/gtest.h>

#include "employees/ReglasExpediente.h"
#include "testing/QtPrinters.h"

namespace {

using namespace velora::employees;

TEST(PersonnelRules, TheBodyMassIndexClassComparesTheIndexNotItsText) {
  const QString normal = "Peso Normal";
  const struct {
    double imc;
    const char* texto;
    QString clase;
  } casos[] = {
      {15.99, "15.99", "Delgadez Severa"},
      {16, "16.00", "Delgadez moderada"},
      {17, "17.00", "Delgadez aceptable"},
      {18.5, "18.50", normal},
      {24.999, "25.00", normal},  // printed 25.00, classed by 24.999
      {25, "25.00", "Sobrepeso"},
      {30, "30.00", "Obesidad grado I. Riesgo relativo alto para desarrollar enfermedades cardiovasculares"},
      {35, "35.00", "Obesidad grado II. Riesgo relativo muy alto para el desarrollo de enfermedades cardiovasculares"},
      {40, "40.00",
       "Obesidad grado III Extrema o Mórbida. Riesgo relativo extremadamente alto para el desarrollo de enfermedades "
       "cardiovasculares"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.imc);
    // Height 1: the index is the weight itself.
    const auto imc = CalculaImc(c.imc, 1.0);
    ASSERT_TRUE(imc.has_value());
    EXPECT_EQ(imc->clase, c.clase);
    // The text starts with a blank and has the index in brackets before the class. The C locale
    // fixes the point as decimal separator, so the result does not depend on the machine.
    EXPECT_EQ(TextoImc(*imc, QLocale::c()), QString(" (%1) ").arg(c.texto) + c.clase);
    EXPECT_EQ(ImcParaReporte(imc), c.texto);
  }
  // Weight over height squared: 1.75 * 1.75 = 3.0625, and 70 / 3.0625 = 22.857, which both texts
  // round to two decimals.
  const auto setenta = CalculaImc(70, 1.75);
  ASSERT_TRUE(setenta.has_value());
  EXPECT_NEAR(setenta->valor, 22.857142857, 1e-9);
  EXPECT_EQ(TextoImc(*setenta, QLocale(QLocale::Spanish, QLocale::Mexico)), " (22.86) Peso Normal");
  EXPECT_EQ(TextoImc(*setenta, QLocale(QLocale::German, QLocale::Germany)), " (22,86) Peso Normal")
      << "the locale's decimal separator";
  // No weight or no height: no index.
  for (const auto& [peso, estatura] : {std::pair{0.0, 1.75}, std::pair{70.0, 0.0}}) {
    EXPECT_FALSE(CalculaImc(peso, estatura).has_value());
    EXPECT_EQ(ImcParaReporte(CalculaImc(peso, estatura)), "0.0");
  }
}

TEST(PersonnelRules, EachScoreSumsItsSixAnswers) {
  std::array<int, 24> respuestas{};
  respuestas.fill(3);
  const PuntajesDisc todas = CalculaDisc(respuestas);
  // Six answers of 3 make 18 points for each score, and four scores make 72. At 20 pixels a point,
  // 18 points fill the bar's 360 pixels.
  EXPECT_EQ(todas.dominancia + todas.influencia + todas.cumplimiento + todas.estabilidad, 72);
  EXPECT_EQ(AnchoBarraDisc(todas.estabilidad), 360);
  respuestas.fill(0);
  // Answers 5 and 6 are neighbours but count for different scores, and so do 17 and 18. A group
  // shifted by one place would therefore change the sums.
  respuestas[5] = 2;   // Exigente
  respuestas[6] = 1;   // Efusivo
  respuestas[17] = 3;  // Prudente
  respuestas[18] = 1;  // Atento
  const PuntajesDisc p = CalculaDisc(respuestas);
  EXPECT_EQ(p.dominancia, 2);
  EXPECT_EQ(p.influencia, 1);
  EXPECT_EQ(p.cumplimiento, 3);
  EXPECT_EQ(p.estabilidad, 1);
  EXPECT_EQ(AnchoBarraDisc(0), 0);
}

TEST(PersonnelRules, ARowCountsWhenItsKeyTextsAreThere) {
  // Texts count after trimming, and a tab is a blank too. Studies need both texts, while a
  // language needs just one of key and name.
  const struct {
    const char* caso;
    bool cuenta;
    bool esperado;
  } casos[] = {
      {"studies: level and institution", CuentaEstudio("Primaria", "Escuela 5"), true},
      {"studies: level only", CuentaEstudio("Primaria", "  "), false},
      {"studies: institution only", CuentaEstudio(" ", "UNAM"), false},
      {"skill", CuentaHabilidad(" Soldar "), true},
      {"skill: blanks", CuentaHabilidad("   "), false},
      {"language: name without a key", CuentaIdioma(0, "Náhuatl"), true},
      {"language: key without a name", CuentaIdioma(4, ""), true},
      {"language: neither", CuentaIdioma(0, " "), false},
      {"software", CuentaSoftware("Excel"), true},
      {"software: blanks", CuentaSoftware("\t"), false},
      {"employment: employer", CuentaEmpleo("Acme"), true},
      {"employment: no employer", CuentaEmpleo(""), false},
  };
  for (const auto& c : casos) EXPECT_EQ(c.cuenta, c.esperado) << c.caso;
}

}  // namespace
