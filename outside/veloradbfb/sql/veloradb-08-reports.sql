/* Reports. The incidences report selects the incidences of a date range
   for every employee at once, by date alone. */

CREATE INDEX IX_Incidencias_Dia ON Incidencias (FechaIncidencia);
