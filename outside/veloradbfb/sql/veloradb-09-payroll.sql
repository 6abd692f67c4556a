/* Payroll exchange and import. The spreadsheet import asks for the largest
   key of employees, departments and positions before every new record, and
   Firebird reads Max from a descending index only; it matches employees
   without a key by RFC or CURP. */

CREATE DESCENDING INDEX IX_Empleados_ClaveDesc ON Empleados (ClaveEmpleado);
CREATE DESCENDING INDEX IX_Departamentos_ClaveDesc ON Departamentos (ClaveDepartamento);
CREATE DESCENDING INDEX IX_Puestos_ClaveDesc ON Puestos (ClavePuesto);
CREATE INDEX IX_Empleados_RFC ON Empleados (RFC);
CREATE INDEX IX_Empleados_CURP ON Empleados (CURP);
