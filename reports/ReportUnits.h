#pragma once
#include <QString>
#include <QVariant>

// Plain routines of the attendance reports: no database, no widgets.
namespace velora::reports {

// The text of a duration kept as whole minutes: hours and minutes, signed
// ("-00:30" for -30), hours not limited to 24 ("25:10"); nothing for null.
QString TextoDuracion(const QVariant& minutos);

// The worked time of a day as hours and minutes ("02:05" for 125); null when
// the day has no attendance row (null minutes).
QVariant HorasTrabajadas(const QVariant& minutosTrabajados);

}  // namespace velora::reports
