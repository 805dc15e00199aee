/*
 * Step 2 of the structure update walks the tables of Database1 and makes Database2 hold each one.
 * A table the target lacks is created in one of two ways: from the fixed statement in
 * kCriacaoCompl when its name is in kTabelasCompl, or else from the reference's column list. A
 * table both databases have gets only the columns the target lacks, and tables in kTabelasCompl
 * that already exist are left untouched. A failed statement is recorded through RegistraFalha and
 * the loop goes on, and all the work is committed once, after the last table.
 */
#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

namespace {

// Column definition of the current row of the column list: name, type (the
// domain, or the rendered native type), own default and own NOT NULL. In a
// CREATE TABLE statement the name goes in double quotes.
std::string DefinicaoCampo(const db::Cursor& c, bool entreAspas) {
  std::string nome = Trim(c.texto("rdb$Field_Name"));
  if (entreAspas) nome = "\"" + nome + "\"";
  std::string fonte = c.texto("rdb$Field_Source");
  std::string tipo;
  // A source without the "RDB$" prefix names a user domain and is used as the type; a
  // system-generated source means the type is rendered from the column's own descriptor.
  if (fonte.substr(0, 4) != "RDB$") {
    tipo = Trim(fonte);
  } else {
    tipo = TipoCampo(Inteiro(c, "RDB$FIELD_TYPE"), Inteiro(c, "RDB$FIELD_SUB_TYPE"), Inteiro(c, "RDB$FIELD_SCALE"),
                     Inteiro(c, "RDB$CHARACTER_LENGTH"), Inteiro(c, "RDB$FIELD_PRECISION"),
                     Inteiro(c, "RDB$SEGMENT_LENGTH"));
    // A BLOB keeps its sub-type (a text BLOB must not become a binary one),
    // written as for domains.
    if (tipo == "BLOB")
      tipo += " SUB_TYPE " + std::to_string(c.inteiro("RDB$FIELD_SUB_TYPE")) + " SEGMENT SIZE " +
              std::to_string(c.inteiro("RDB$SEGMENT_LENGTH"));
  }
  std::string def = nome + " " + tipo;
  if (!c.nulo("DEF_NATIVE")) def += "  " + Trim(c.texto("DEF_NATIVE"));
  // Only NULLS1 equal to 1 adds NOT NULL; any other value leaves the column nullable in the
  // generated text.
  if (c.inteiro("NULLS1") == 1) def += " NOT NULL";
  return def;
}


}  // namespace

bool EhTabelaCompl(const std::string& Tabela) {
  // The list is one text of quoted names, so the quotes make the match whole-name: a table T does
  // not match inside 'TX'.
  return std::string(refdata::kTabelasCompl).find("'" + Tabela + "'") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Step 2: tables and columns

void Estrutura::AtualizaTabelas() {
  Sessao sessao(*this);
  IniciaPasso("2 - Selecionando Tabelas (TABLES)", true);
  db::Consulta tab1(s_.Database1, kTAB1);
  db::Cursor lista = AbreLista(tab1, "Atualizando Tabelas (TABLES)", "Atualizando Tabelas...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta tcampos1(s_.Database1, kTCAMPOS1);
  db::Consulta& sqlTabela = Preparada("SqlTabela", s_.Database2, kSqlTabela);
  db::Consulta& sqlCampo = Preparada("SqlCampo", s_.Database2, kSqlCampo);
  while (tem) {
    const std::string lido = lista.texto("RDB$RELATION_NAME");
    const std::string tabela = Trim(lido);
    sqlTabela.define(0, tabela);
    // The probe returns rows only when the target has the table; its parameter is rebound on each
    // pass of the loop.
    const bool existe = !sqlTabela.vazia();
    const bool compl_ = EhTabelaCompl(tabela);

    if (existe && !compl_) {
      tcampos1.define(0, tabela);
      db::Cursor campos = tcampos1.abre();
      while (campos.proxima()) {
        std::string campo = Trim(campos.texto("rdb$Field_Name"));
        sqlCampo.define(0, tabela);
        sqlCampo.define(1, campo);
        // A column the target already has is kept as it is, even when its definition there
        // differs.
        if (!sqlCampo.vazia()) continue;
        std::string sql = "ALTER TABLE " + lido + " ADD " + DefinicaoCampo(campos, false);
        s_.MostraStatus("Criando Campo " + campo + " na Tabela " + tabela);
        s_.AddLog("Criando Campo " + campo + " na Tabela " + tabela);
        if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Campo " + campo, sql);
      }
      campos.fecha();
      CriaChavesPrimarias(lido);
    } else if (!existe && compl_) {
      CriaTabelaCompl(tabela);
    } else if (!existe) {
      tcampos1.define(0, tabela);
      db::Cursor campos = tcampos1.abre();
      std::string sql = "CREATE TABLE " + tabela + " (";
      s_.MostraStatus("Criando Tabela " + tabela + "...");
      s_.ProcessaMensagens();
      while (campos.proxima()) sql += DefinicaoCampo(campos, true) + ",";
      // Drops the comma left after the last column definition before closing the list.
      sql.pop_back();
      sql += ")";
      s_.AddLog("Criando Tabela " + tabela);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Tabela " + tabela, sql);
      campos.fecha();
      CriaChavesPrimarias(lido);
    }

    tem = lista.proxima();
    ProximoItem(contador);
  }
  lista.fecha();
  s_.CommitWork();
}

void Estrutura::CriaTabelaCompl(const std::string& Tabela) {
  s_.AddLog("Criando Tabela " + Tabela + "...");
  s_.MostraStatus("Criando Tabela " + Tabela + "...");
  for (const auto& t : kCriacaoCompl) {
    if (Tabela != t.nome) continue;
    std::string sql = t.sql;
    if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Tabela " + Tabela, sql);
    return;
  }
}


}  // namespace zyl::schema
