#include "testing/reports/ReportFixture.h"

namespace velora::testing {

void reportDay(AttendanceFixture& f, const ReportDaySpec& d) {
  f.dayRow(d);
  const auto punch = [&](const std::optional<QTime>& t) {
    return t ? QVariant(QDateTime(d.fecha, *t)) : QVariant(QMetaType::fromType<QDateTime>());
  };
  f.exec("UPDATE Asistencia SET RegistroEntradaComida = ?, RegistroSalidaComida = ?, StatusEntradaComida = ?, "
         "StatusSalidaComida = ?, MinutosDeComida = ? WHERE NumAsistencia = (SELECT MAX(NumAsistencia) FROM Asistencia)",
         {punch(d.registroEntradaComida), punch(d.registroSalidaComida),
          d.registroEntradaComida ? QStringLiteral("S") : QStringLiteral("N"),
          d.registroSalidaComida ? QStringLiteral("S") : QStringLiteral("N"), d.minutosDeComida});
}

void incidenceType(AttendanceFixture& f, int clave, int tipo, const QString& corta, int red, int green, int blue,
                   int fontRed, int fontGreen, int fontBlue) {
  IncidenceTypeSpec t;
  t.clave = clave;
  t.tipo = tipo;
  t.corta = corta;
  t.red = red, t.green = green, t.blue = blue;
  t.fontRed = fontRed, t.fontGreen = fontGreen, t.fontBlue = fontBlue;
  f.incidenceType(t);
}

}  // namespace velora::testing
