-- System data of the demo reference database (a new release).
INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('14.10.00');
INSERT INTO GEMPRESA (CODEMPRESA, NOME) VALUES (1, 'Matriz');
INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS, OWNER) VALUES ('EMPLOYEE', 'Funcionários', 'S');
INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS, OWNER) VALUES ('CUSTOMER', 'Clientes', NULL);
INSERT INTO RB_FIELD VALUES ('EMPLOYEE', 'EMP_NO', 'Código', 'dtInteger', 'T', 'T', 'T', 'F', 'F', 'S');
INSERT INTO RB_FIELD VALUES ('EMPLOYEE', 'FIRST_NAME', 'Nome', 'dtString', 'T', 'T', 'T', 'F', 'F', 'S');
INSERT INTO RB_FIELD VALUES ('CUSTOMER', 'CUSTOMER', 'Cliente d''Ávila', 'dtString', 'T', 'T', 'T', 'F', 'F', NULL);
INSERT INTO GOPCOESACESSO VALUES ('FI', 'MN_INCLUIRLANC', 'MN_FINANCEIRO', 'Incluir lançamento', 10, 'P');
INSERT INTO GOPCOESACESSO VALUES ('FI', 'MN_BAIXARLANC', 'MN_FINANCEIRO', 'Baixar lançamento', 11, NULL);
INSERT INTO GACOESIMP VALUES (1, 'IMP_NF', 'Imprimir nota fiscal', 'FA', 'F');
INSERT INTO TPDVACOES VALUES ('PDV_TOTAL', 'Total da venda', 'F10', 'F10');
INSERT INTO TMODELODOC VALUES ('55', 'Nota Fiscal Eletrônica');
INSERT INTO TMODELODOC VALUES ('65', 'NFC-e d''Ávila');
INSERT INTO GPARAMETROS (CODEMPRESA, PARAMETRO, MENUPAI, ORDEM, PARVALOR, PARDESCRICAO, PARTIPO, PARHELP)
  VALUES (1, 'G_DECIMAIS', 'GERAL', '01', '2', 'Casas decimais', 'I', 'Número de casas decimais dos valores');
INSERT INTO GMSG VALUES (1, 'Cliente sem limite', 'Ajuste o limite de crédito', 'A', 'S');
INSERT INTO GMSG VALUES (2, 'Produto d''outro depósito', 'Transfira o produto', 'A', NULL);
COMMIT;
-- The report generator's item table, whose key the post-update trigger fills.
CREATE GENERATOR ITEM_ID_GEN;
CREATE TABLE RB_ITEM (ITEM_ID INTEGER NOT NULL, DESCRICAO VARCHAR(60), CONSTRAINT PK_RB_ITEM PRIMARY KEY (ITEM_ID));
COMMIT;
