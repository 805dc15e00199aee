#include "support/config.h"

// Only the 8-bit interface (CSimpleIniA) is used: the file is kept byte for
// byte, so no UTF conversion layer is needed. The Debian header keeps the
// template bodies behind SI_IMPLEMENTATION; they are compiled here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "support/utils.h"

namespace zyl::support {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSecaoAtualizador = "Atualizador";
constexpr const char* kSecaoGeral = "GERAL";
constexpr const char* kChaveCopia = "Copia Automatica";
constexpr const char* kChaveLinux = "Servidor Linux";
constexpr const char* kChaveNomeArquivo = "NomeArquivo";
constexpr const char* kChaveVersao = "VERSAO_ATUAL";
constexpr const char* kChaveSenha = "SenhaPadraoFB";
constexpr const char* kChaveEspera = "EsperaBloqueio";
constexpr const char* kChaveReservado = "EnderecoReservado";
constexpr const char* kVariavelSenha = "ZYL_SENHA_PADRAO";

// A configuration file is a few hundred bytes; anything this large is not one.
constexpr std::uintmax_t kTamanhoMaximo = 1024u * 1024;

enum class Situacao { Ausente, Lido, Erro };

// Reads the whole file (a regular file of at most kTamanhoMaximo bytes;
// never waits on a FIFO). On Erro, `motivo` says why (without the file name).
Situacao LeArquivo(const std::string& caminho, std::string& conteudo, std::string& motivo) {
  switch (LeArquivoLimitado(caminho, kTamanhoMaximo, conteudo, motivo)) {
    case Leitura::Ausente:
      return Situacao::Ausente;
    case Leitura::Erro:
      return Situacao::Erro;
    case Leitura::Lido:
      break;
  }
  // An INI file is text: a NUL or another control character (other than tab,
  // line ends, and the old end-of-file mark) means binary content.
  for (char c : conteudo) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x1A) || b == 0x7F) {
      motivo = "o conteúdo não é um arquivo INI (dados binários)";
      return Situacao::Erro;
    }
  }
  return Situacao::Lido;
}

// Loads the text into `ini`; returns false (with `motivo`) when SimpleIni fails.
bool CarregaIni(CSimpleIniA& ini, const std::string& conteudo, std::string& motivo) {
  ini.SetUnicode(false);  // the file is 8-bit text, kept byte for byte
  ini.SetMultiKey(true);  // keep repeated keys as they are; reads take the first
  ini.SetMultiLine(false);
  const SI_Error rc = ini.LoadData(conteudo);
  if (rc < 0) {
    motivo = rc == SI_NOMEM ? "memória insuficiente" : "conteúdo não reconhecido como INI";
    return false;
  }
  return true;
}

// The value of a key present in the file (an empty value is a value, as
// with the platform's INI readers); nullopt when the key is missing.
std::optional<std::string> LeValor(const CSimpleIniA& ini, const char* secao, const char* chave) {
  const char* v = ini.GetValue(secao, chave, nullptr);
  if (v == nullptr) return std::nullopt;
  return Trim(v);
}

// Numbers and Booleans are read as integers are by the platform: an empty
// value gives the default, silently.
std::optional<std::string> LeNumero(const CSimpleIniA& ini, const char* secao, const char* chave) {
  auto v = LeValor(ini, secao, chave);
  if (v && v->empty()) return std::nullopt;
  return v;
}

// INI Booleans: integers (0 false, anything else true) or true/false.
std::optional<bool> InterpretaLogico(const std::string& valor) {
  if (IguaisSemCaixa(valor, "true")) return true;
  if (IguaisSemCaixa(valor, "false")) return false;
  errno = 0;
  char* fim = nullptr;
  const long n = std::strtol(valor.c_str(), &fim, 10);
  if (errno == 0 && fim != valor.c_str() && *fim == '\0') return n != 0;
  return std::nullopt;
}

void Avisa(std::vector<std::string>* avisos, std::string texto) {
  if (avisos != nullptr) avisos->push_back(std::move(texto));
}

void LeLogico(const CSimpleIniA& ini, const char* secao, const char* chave, bool& destino,
              const std::string& caminho, std::vector<std::string>* avisos) {
  const auto valor = LeNumero(ini, secao, chave);
  if (!valor) return;
  if (const auto b = InterpretaLogico(*valor)) {
    destino = *b;
  } else {
    Avisa(avisos, "Valor inválido para \"" + std::string(chave) + "\" na seção [" + secao +
                      "] do arquivo de configuração " + caminho + " (esperado 1 ou 0); usando o padrão " +
                      (destino ? "1" : "0") + ".");
  }
}

// Sets `chave` of `secao` in the INI text, changing nothing else: the value is
// replaced in place on the key's first line (in the first section of that
// name), or a key line is added after the section's last key, or the section
// is appended. Names match as the reader matches them: trimmed, any case.
// (SimpleIni could write the file too, but it drops comments that follow the
// last key and reformats blank lines and line ends.)
std::string AtualizaTexto(const std::string& texto, std::string_view secao, std::string_view chave,
                          std::string_view valor) {
  const std::string fimLinha = texto.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string novaLinha = std::string(chave) + "=" + std::string(valor);

  struct Linha {
    size_t inicio, fim, proxima;  // content [inicio, fim), next line at proxima
  };
  std::vector<Linha> linhas;
  for (size_t p = 0; p < texto.size();) {
    size_t nl = texto.find('\n', p);
    const size_t proxima = nl == std::string::npos ? texto.size() : nl + 1;
    size_t fim = nl == std::string::npos ? texto.size() : nl;
    if (fim > p && texto[fim - 1] == '\r') --fim;
    linhas.push_back({p, fim, proxima});
    p = proxima;
  }
  if (!linhas.empty() && texto.compare(0, 3, "\xEF\xBB\xBF") == 0) linhas[0].inicio = 3;

  bool dentro = false;
  bool achouSecao = false;
  bool secaoEncerrada = false;
  size_t insercao = 0;  // byte offset where a new key line goes
  for (const Linha& l : linhas) {
    const std::string conteudo = Trim(std::string_view(texto).substr(l.inicio, l.fim - l.inicio));
    if (!conteudo.empty() && conteudo[0] == '[') {
      const size_t fecha = conteudo.find(']');
      const std::string nome = Trim(std::string_view(conteudo).substr(1, fecha == std::string::npos ? std::string::npos : fecha - 1));
      if (dentro) secaoEncerrada = true;
      dentro = !secaoEncerrada && IguaisSemCaixa(nome, secao);
      if (dentro && !achouSecao) {
        achouSecao = true;
        insercao = l.proxima;
      }
      continue;
    }
    if (!dentro || conteudo.empty() || conteudo[0] == ';' || conteudo[0] == '#') continue;
    const size_t igual = conteudo.find('=');
    if (igual == std::string::npos) continue;
    insercao = l.proxima;
    if (IguaisSemCaixa(Trim(std::string_view(conteudo).substr(0, igual)), chave)) {
      // Keep the key as it is spelled in the file; replace what follows '='.
      const size_t posIgual = texto.find('=', l.inicio);
      return texto.substr(0, posIgual + 1) + std::string(valor) + texto.substr(l.fim);
    }
  }

  if (achouSecao) {
    std::string antes = texto.substr(0, insercao);
    if (!antes.empty() && antes.back() != '\n') antes += fimLinha;
    return antes + novaLinha + fimLinha + texto.substr(insercao);
  }
  std::string saida = texto;
  if (!saida.empty() && saida.back() != '\n') saida += fimLinha;
  if (!saida.empty()) saida += fimLinha;
  return saida + "[" + std::string(secao) + "]" + fimLinha + novaLinha + fimLinha;
}

void GravaChave(const std::string& caminho, const char* secao, const char* chave, std::string valor) {
  // A value is one line.
  for (char& c : valor) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::string conteudo;
  std::string motivo;
  const Situacao situacao = LeArquivo(caminho, conteudo, motivo);
  if (situacao == Situacao::Erro) {
    throw std::runtime_error("Não foi possível gravar o arquivo de configuração " + caminho +
                             ": o arquivo existente não pôde ser lido (" + motivo +
                             ") e foi mantido como está.");
  }
  const std::string texto = AtualizaTexto(conteudo, secao, chave, valor);

  const fs::path destino(caminho);
  std::error_code ec;
  if (destino.has_parent_path()) fs::create_directories(destino.parent_path(), ec);
  std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("Não foi possível gravar o arquivo de configuração " + caminho + ": " +
                             std::strerror(errno) + ".");
  }
  out.write(texto.data(), static_cast<std::streamsize>(texto.size()));
  out.close();
  if (!out) {
    throw std::runtime_error("Não foi possível gravar o arquivo de configuração " + caminho +
                             ": erro de escrita.");
  }
}

Configuracao LeArquivoConfiguracao(const std::string& caminhoIni, std::vector<std::string>* avisos,
                                   bool avisaSenha) {
  Configuracao cfg;
  std::string conteudo;
  std::string motivo;
  CSimpleIniA ini;
  const Situacao situacao = LeArquivo(caminhoIni, conteudo, motivo);
  bool carregado = false;
  if (situacao == Situacao::Lido) {
    carregado = CarregaIni(ini, conteudo, motivo);
  }
  if (situacao == Situacao::Erro || (situacao == Situacao::Lido && !carregado)) {
    Avisa(avisos, "Não foi possível ler o arquivo de configuração " + caminhoIni + ": " + motivo +
                      ". Usando os valores padrão.");
  }

  if (carregado) {
    LeLogico(ini, kSecaoAtualizador, kChaveCopia, cfg.copiaAutomatica, caminhoIni, avisos);
    LeLogico(ini, kSecaoGeral, kChaveLinux, cfg.servidorLinux, caminhoIni, avisos);
    if (auto v = LeValor(ini, kSecaoGeral, kChaveNomeArquivo)) cfg.nomeArquivo = *v;
    if (auto v = LeValor(ini, kSecaoGeral, kChaveVersao)) cfg.versaoAtual = *v;
    if (auto v = LeValor(ini, kSecaoGeral, kChaveReservado)) cfg.enderecoReservado = *v;
    if (auto v = LeNumero(ini, kSecaoGeral, kChaveEspera)) {
      char* fim = nullptr;
      errno = 0;
      const long n = std::strtol(v->c_str(), &fim, 10);
      if (errno == 0 && fim != v->c_str() && *fim == '\0' && n >= 1 && n <= 86400) {
        cfg.esperaBloqueio = static_cast<int>(n);
      } else {
        Avisa(avisos, "Valor inválido para \"" + std::string(kChaveEspera) + "\" na seção [" + kSecaoGeral +
                          "] do arquivo de configuração " + caminhoIni + " (esperados segundos, de 1 a 86400); usando " +
                          std::to_string(cfg.esperaBloqueio) + ".");
      }
    }
    if (auto v = LeValor(ini, kSecaoGeral, kChaveSenha)) {
      std::string bytes;
      if (HexParaBytes(*v, bytes)) {
        cfg.senhaPadrao = CriptBin(bytes);
      } else {
        // The value itself is not repeated: it is (a form of) a password.
        if (avisaSenha) Avisa(avisos, "Valor inválido para \"" + std::string(kChaveSenha) + "\" na seção [" +
                          kSecaoGeral + "] do arquivo de configuração " + caminhoIni +
                          " (esperados dígitos hexadecimais); usando a senha padrão.");
      }
    }
  }
  return cfg;
}

}  // namespace

Configuracao LeConfiguracao(const std::string& caminhoIni, std::vector<std::string>* avisos, bool senhaUsada) {
  Configuracao cfg;
  const char* senhaAmbiente = std::getenv(kVariavelSenha);
  const bool senhaSobreposta = senhaAmbiente != nullptr && *senhaAmbiente != '\0';
  try {
    cfg = LeArquivoConfiguracao(caminhoIni, avisos, senhaUsada && !senhaSobreposta);
  } catch (const std::exception& e) {
    cfg = Configuracao{};
    Avisa(avisos, "Não foi possível ler o arquivo de configuração " + caminhoIni + ": " + e.what() +
                      ". Usando os valores padrão.");
  }
  if (senhaSobreposta) cfg.senhaPadrao = senhaAmbiente;
  return cfg;
}

void GravaCopiaAutomatica(const std::string& caminhoIni, bool copiaAutomatica) {
  GravaChave(caminhoIni, kSecaoAtualizador, kChaveCopia, copiaAutomatica ? "1" : "0");
}

void GravaVersaoAtual(const std::string& caminhoIni, const std::string& versao) {
  GravaChave(caminhoIni, kSecaoGeral, kChaveVersao, versao);
}

}  // namespace zyl::support
