/*
 * Computes the body-mass index and its class, formats the index for screen and report, adds up the
 * personality scores and decides which list rows count as filled. The functions keep no state, and
 * their results depend on their arguments alone.
 */
#include "employees/ReglasExpediente.h"

namespace velora::employees {

std::optional<IndiceMasaCorporal> CalculaImc(double peso, double estatura) {
  // Keeps a missing height from dividing by zero. With 70 kg and 1.75 m the index is 70 / 3.0625,
  // about 22.86, which is "Peso Normal".
  if (peso == 0 || estatura == 0) return std::nullopt;
  const double imc = peso / (estatura * estatura);
  return IndiceMasaCorporal{imc, ClaseImc(imc)};
}

QString ClaseImc(double imc) {
  struct Tramo {
    double desde;
    const char* clase;
  };
  // Each lower bound belongs to its class.
  static const Tramo kTramos[] = {
      {40, "Obesidad grado III Extrema o Mórbida. Riesgo relativo extremadamente alto para el desarrollo de "
           "enfermedades cardiovasculares"},
      {35, "Obesidad grado II. Riesgo relativo muy alto para el desarrollo de enfermedades cardiovasculares"},
      {30, "Obesidad grado I. Riesgo relativo alto para desarrollar enfermedades cardiovasculares"},
      {25, "Sobrepeso"},
      {18.5, "Peso Normal"},
      {17, "Delgadez aceptable"},
      {16, "Delgadez moderada"},
  };
  // The first bound reached wins, so the table must stay in descending order. 29.99 misses 30 and
  // stops at 25, "Sobrepeso"; 15.9 passes every bound and drops out of the loop.
  for (const Tramo& t : kTramos)
    if (imc >= t.desde) return QString::fromUtf8(t.clase);
  return QStringLiteral("Delgadez Severa");
}

QString TextoImc(const IndiceMasaCorporal& imc, const QLocale& locale) {
  // Works on a copy, so the caller's locale keeps its number options.
  QLocale sinGrupos = locale;
  sinGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
  return QStringLiteral(" (") + sinGrupos.toString(imc.valor, 'f', 2) + QStringLiteral(") ") + imc.clase;
}

QString ImcParaReporte(const std::optional<IndiceMasaCorporal>& imc) {
  // QString::number writes a decimal point whatever the locale, unlike TextoImc.
  return imc ? QString::number(imc->valor, 'f', 2) : QStringLiteral("0.0");
}

PuntajesDisc CalculaDisc(const std::array<int, 24>& respuestas) {
  int suma[4] = {0, 0, 0, 0};
  // Integer division picks the factor: answers 0 to 5 go to sum 0, 6 to 11 to sum 1, and answer 13
  // to sum 2, cumplimiento.
  for (size_t i = 0; i < respuestas.size(); ++i) suma[i / 6] += respuestas[i];
  // The sums fill the fields of PuntajesDisc by position, so reordering that struct would swap
  // scores.
  return {suma[0], suma[1], suma[2], suma[3]};
}

bool CuentaEstudio(const QString& tipo, const QString& institucion) {
  return !tipo.trimmed().isEmpty() && !institucion.trimmed().isEmpty();
}
bool CuentaHabilidad(const QString& descripcion) { return !descripcion.trimmed().isEmpty(); }
// A positive key is enough without a name; with key 0 the name must hold more than blanks.
bool CuentaIdioma(int claveIdioma, const QString& idioma) { return claveIdioma > 0 || !idioma.trimmed().isEmpty(); }
bool CuentaSoftware(const QString& software) { return !software.trimmed().isEmpty(); }
bool CuentaEmpleo(const QString& empresa) { return !empresa.trimmed().isEmpty(); }

}  // namespace velora::employees
