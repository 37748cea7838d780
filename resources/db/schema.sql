/* Schema of the program's database, version 1.04.01.
   Character set WIN1252 (set when the database is created). */

CREATE TABLE PARAMETROS (
  CAMPO VARCHAR(30) NOT NULL,
  VALOR VARCHAR(4000),
  CONSTRAINT PK_PARAMETROS PRIMARY KEY (CAMPO)
);
