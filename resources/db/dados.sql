/* Reference data of a new database. */
INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES ('Versao', '1.04.01');
COMMIT;
