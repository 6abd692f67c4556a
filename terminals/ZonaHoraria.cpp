#include "terminals/ZonaHoraria.h"

#include <QStringList>

namespace velora::terminals {

namespace {

bool SoloDigitos(QStringView texto) {
  if (texto.isEmpty()) return false;
  for (QChar c : texto)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// One two-character pair at `pos`; 0 when missing or not a number.
int Par(const QString& texto, int pos) {
  const QStringView par = QStringView(texto).mid(pos, 2);
  return SoloDigitos(par) ? par.toInt() : 0;
}

HoraZona LeeHora(const QString& texto, int pos, bool* fueraDeRango) {
  HoraZona h{Par(texto, pos), Par(texto, pos + 2)};
  if (h.hora > 23 || h.minuto > 59) {
    if (fueraDeRango) *fueraDeRango = true;
    return {};
  }
  return h;
}

QString DosDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); }

}  // namespace

SemanaZona LeeZona(const QString& texto, bool* fueraDeRango) {
  if (fueraDeRango) *fueraDeRango = false;
  const QString z = texto.trimmed();
  SemanaZona semana{};
  for (int d = 0; d < 7; ++d) {
    semana[d].inicio = LeeHora(z, d * 8, fueraDeRango);
    semana[d].fin = LeeHora(z, d * 8 + 4, fueraDeRango);
  }
  return semana;
}

QString TextoHora(HoraZona hora) { return DosDigitos(hora.hora) + DosDigitos(hora.minuto); }

QString TextoZona(const SemanaZona& semana) {
  QString texto;
  texto.reserve(kLargoZona);
  for (const DiaZona& dia : semana) texto += TextoHora(dia.inicio) + TextoHora(dia.fin);
  return texto;
}

bool ZonaValida(const QString& texto) {
  const QString z = texto.trimmed();
  if (z.size() != kLargoZona || !SoloDigitos(z)) return false;
  bool fuera = false;
  LeeZona(z, &fuera);
  return !fuera;
}

QString TextoDia(const DiaZona& dia) {
  return DosDigitos(dia.inicio.hora) + u':' + DosDigitos(dia.inicio.minuto) + u'-' + DosDigitos(dia.fin.hora) +
         u':' + DosDigitos(dia.fin.minuto);
}

QString TextoTresZonas(int zona1, int zona2, int zona3) {
  return QString::number(zona1) + u':' + QString::number(zona2) + u':' + QString::number(zona3);
}

std::optional<std::array<int, 3>> LeeTresZonas(const QString& texto) {
  const QStringList partes = texto.split(u':');
  if (partes.size() < 3) return std::nullopt;
  std::array<int, 3> claves{};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const int v = partes[i].trimmed().toInt(&ok);
    claves[i] = ok ? v : 0;
  }
  return claves;
}

}  // namespace velora::terminals

namespace velora::terminals {

QString ColumnasDiasZona() {
  static const char* const kDias[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
  QStringList columnas;
  for (int d = 0; d < 7; ++d) {
    const int p = d * 8 + 1;
    auto sub = [](int desde) { return QStringLiteral("SubString(ZH From %1 For 2)").arg(desde); };
    columnas << sub(p) + " || ':' || " + sub(p + 2) + " || '-' || " + sub(p + 4) + " || ':' || " + sub(p + 6) +
                    " as \"" + QLatin1String(kDias[d]) + '"';
  }
  return columnas.join(QStringLiteral(", "));
}

QString SentenciaZonasHorarias() {
  return QStringLiteral("Select ClaveZH as \"ClaveZH\", DescripcionZH as \"DescripcionZH\", ") + ColumnasDiasZona() +
         QStringLiteral(", ZH From ZonasHorarias Order By ClaveZH");
}

QString SentenciaGrupos() {
  return QStringLiteral(
      "Select ClaveGrupo as \"ClaveGrupo\", DescripcionGrupo as \"DescripcionGrupo\", ClaveZH1 as \"ClaveZH1\", "
      "ClaveZH2 as \"ClaveZH2\", ClaveZH3 as \"ClaveZH3\" From Grupos");
}

}  // namespace velora::terminals
