/* Reports. The incidences report selects the incidences of a date range
   for every employee at once, by date alone. */

CREATE INDEX IX_Incidencias_Dia ON Incidencias (FechaIncidencia);

/* The yearly statistics count the day rows of a year for every employee at
   once, by their planned entry. */
CREATE INDEX IX_Asistencia_Dia ON Asistencia (Entrada);
