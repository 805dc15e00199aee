-- A customer database of an older release: the application tables with the
-- customer's own rows beside old system rows.
INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('14.09.01');
INSERT INTO GEMPRESA (CODEMPRESA, NOME) VALUES (1, 'Matriz');
INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS, OWNER) VALUES ('EMPLOYEE', 'Empregados (antigo)', 'S');
INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS, OWNER) VALUES ('MINHA_CONSULTA', 'Consulta do cliente', 'U');
INSERT INTO GMSG VALUES (900, 'Mensagem do cliente', 'Própria', 'A', 'U');
COMMIT;
