#pragma once
#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// The calculations of the personnel file, without widgets or database: the
// body-mass index and its class, the personality profile's scores, and when
// a row of the file's lists counts as filled (only those are stored).
namespace velora::employees {

// Body-mass index: weight (kg) over the square of the height (m), and the
// class it falls in, compared on the index itself, never on its rounded
// text. Nothing when the weight or the height is 0.
struct IndiceMasaCorporal {
  double valor = 0;
  QString clase;
};
std::optional<IndiceMasaCorporal> CalculaImc(double peso, double estatura);
QString ClaseImc(double imc);
// " (22,86) Peso Normal": two decimals with the locale's separator.
QString TextoImc(const IndiceMasaCorporal& imc, const QLocale& locale);
// "22.86" for a report; "0.0" when there is no index.
QString ImcParaReporte(const std::optional<IndiceMasaCorporal>& imc);

// The personality profile: 24 answers (0 "Nunca" to 3 "Siempre") in column
// order, six per factor; each score is the sum of its six answers (0-18).
struct PuntajesDisc {
  int dominancia = 0, influencia = 0, cumplimiento = 0, estabilidad = 0;
};
PuntajesDisc CalculaDisc(const std::array<int, 24>& respuestas);
// The bar of a score: 20 pixels a point (0-360).
inline int AnchoBarraDisc(int puntaje) { return 20 * puntaje; }

// When a row of a list counts as filled (blanks around the texts ignored).
bool CuentaEstudio(const QString& tipo, const QString& institucion);  // level and institution
bool CuentaHabilidad(const QString& descripcion);
bool CuentaIdioma(int claveIdioma, const QString& idioma);  // a key, or a name
bool CuentaSoftware(const QString& software);
bool CuentaEmpleo(const QString& empresa);  // the employer

}  // namespace velora::employees
