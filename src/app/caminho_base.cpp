#include "app/caminho_base.h"

namespace zyl::app {

namespace {

// Everything up to and including the last of the given separators.
std::string Diretorio(const std::string& arquivo, const char* separadores) {
  const auto pos = arquivo.find_last_of(separadores);
  return pos == std::string::npos ? std::string() : arquivo.substr(0, pos + 1);
}

}  // namespace

BaseEscolhida SeparaCaminhoBase(const std::string& arquivo) {
  const auto par = arquivo.find("\\\\");
  if (par == std::string::npos) return {"localhost", Diretorio(arquivo, "/\\")};

  // The server name: at most 255 characters after the pair, up to the next
  // backslash (none: no server name).
  const std::string resto = arquivo.substr(par + 2, 255);
  const auto fimServidor = resto.find('\\');
  const std::string servidor = fimServidor == std::string::npos ? std::string() : resto.substr(0, fimServidor);

  std::string local = arquivo;
  const std::string prefixo = "\\\\" + servidor + "\\";
  if (const auto p = local.find(prefixo); p != std::string::npos) local.erase(p, prefixo.size());
  if (const auto p = local.find('\\'); p != std::string::npos) local.replace(p, 1, ":\\");
  return {servidor, Diretorio(local, "\\:")};
}

}  // namespace zyl::app
