/*
 * Reads each database's default character set and picks one connection character set for both
 * connections: UTF8 when the two sets differ and neither is NONE or OCTETS, otherwise none.
 * AbreBases opens reference then target, asks CharsetPadrao for each, and closes and reopens both
 * only when a stored setting differs from that choice. On any exception it closes target then
 * reference and rethrows.
 */
#include "run/abertura.h"

#include "support/utils.h"

namespace zyl::run {

std::string CharsetPadrao(db::Conexao& conexao) {
  auto v = conexao.valorTexto("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
  conexao.commit();
  // A missing or blank answer counts as NONE, so a database without a default set never forces
  // transliteration.
  std::string nome = v ? support::MaiusculasAscii(support::Trim(*v)) : std::string();
  return nome.empty() ? "NONE" : nome;
}

CharsetsDasBases AbreBases(Servicos& s) {
  CharsetsDasBases r;
  try {
    s.Database1.abre();
    s.Database2.abre();
    r.referencia = CharsetPadrao(s.Database1);
    r.alvo = CharsetPadrao(s.Database2);
    auto bruto = [](const std::string& c) { return c == "NONE" || c == "OCTETS"; };
    // WIN1252 against UTF8 gives UTF8 on both, while WIN1252 against NONE gives the empty setting.
    const bool diferentes = r.referencia != r.alvo && !bruto(r.referencia) && !bruto(r.alvo);
    const std::string charset = diferentes ? "UTF8" : "";
    if (s.Database1.parametros().charset != charset || s.Database2.parametros().charset != charset) {
      s.Database1.fecha();
      s.Database2.fecha();
      s.Database1.parametros().charset = charset;
      s.Database2.parametros().charset = charset;
      s.Database1.abre();
      s.Database2.abre();
    }
    r.transliterando = diferentes;
  } catch (...) {
    for (db::Conexao* c : {&s.Database2, &s.Database1}) {
      try {
        c->fecha();
      } catch (...) {
      }
    }
    throw;
  }
  return r;
}

}  // namespace zyl::run
