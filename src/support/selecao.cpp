/*
 * Each accessor takes its value from the catalogue record when usaCatalogo is set and from the
 * typed fields otherwise. GetConexao builds on GetServidor and GetCaminho, so both kinds of base
 * give connection strings of the same shape.
 */
#include "support/selecao.h"

#include "support/utils.h"

namespace zyl::support {

std::string GetServidor(const BaseSelecionada& base) {
  return MaiusculasAscii(base.usaCatalogo ? base.registro.Servidor : base.EDSERVIDOR);
}

std::string GetConexao(const BaseSelecionada& base, const std::string& Sufixo) {
  const std::string servidor = GetServidor(base);
  const std::string caminho = GetCaminho(base) + Sufixo;
  // For example, server "srv", directory "/dados/" and Sufixo "ZYL.GDB" give "SRV:/dados/ZYL.GDB",
  // because GetServidor upper-cases the server. An empty server gives "/dados/ZYL.GDB" alone.
  return servidor.empty() ? caminho : servidor + ":" + caminho;
}

std::string GetUsuarioFB(const BaseSelecionada& base) {
  return base.usaCatalogo ? base.registro.FBUSERNAME : base.EdUserName;
}

std::string GetSenhaFB(const BaseSelecionada& base) {
  return base.usaCatalogo ? base.registro.FBPASSWORD : CriptBin(base.edPassword);
}

std::string GetCaminho(const BaseSelecionada& base) {
  return base.usaCatalogo ? base.registro.CAMINHO : base.EDCAMINHO;
}

std::string GetArquivoBase(const BaseSelecionada& base) {
  return base.usaCatalogo ? base.registro.CAMINHO + base.registro.BASEDADOS
                          : base.EDCAMINHO + "ZYL.GDB";
}

}  // namespace zyl::support
