/*
 * Runs an update over a list of selected bases. Executa drops reserved bases, checks the log and
 * difference-script paths and each base's files, and optionally backs up every base before any
 * change. It then calls AtualizaBase for each base in order and stops at the first result other
 * than Concluida. AtualizaBase points the two shared connections of Servicos at the base's target
 * and reference copy, refuses concurrent runs and connected users, then runs the pre-update
 * fix-ups, optional key and index removal, structure synchronisation and post-update fix-ups.
 * Every early end goes through Encerra, which closes the connections and saves the log and partial
 * script.
 */
#include "run/atualizacao.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "fixups/correcoes.h"
#include "run/abertura.h"
#include "run/arquivos.h"
#include "run/backup.h"
#include "run/conexoes.h"
#include "run/exclusividade.h"
#include "run/remocao.h"
#include "run/tabelas_incompletas.h"
#include "schema/estrutura.h"
#include "support/utils.h"

namespace zyl::run {
namespace {

using support::ArquivoDolar;
using support::BaseSelecionada;

// Filter for the file dialog in display|pattern pairs: database files first, then all files.
constexpr const char* kFiltroBases = "Firebird Database (*.GDB,*.FDB)|*.GDB;*.FDB|Todos os arquivos (*.*)|*.*";

// "dd/mm/yyyy hh:nn:ss" of a local time.
std::string DataHora(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[64];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

// "hh:nn:ss" of a duration.
std::string Duracao(long segundos) {
  if (segundos < 0) segundos = 0;
  char b[32];
  // 3725 seconds gives 01:02:05, and hours are not limited to two digits.
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", segundos / 3600, segundos / 60 % 60, segundos % 60);
  return b;
}

// Tells the measurer the time of one stage when it ends.
class Etapa {
 public:
  Etapa(const Atualizacao::Medidor& m, const BaseSelecionada& b, const char* nome)
      : m_(m), b_(b), nome_(nome), inicio_(std::chrono::steady_clock::now()) {}
  ~Etapa() { termina(); }
  // Reports at most once: `nome_` is cleared after the report, so the destructor's call does
  // nothing after an early termina.
  void termina() {
    if (!m_ || !nome_) return;
    m_(b_, nome_, std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count());
    nome_ = nullptr;
  }

 private:
  // Held by reference: the measurer and the base must outlive the stage object.
  const Atualizacao::Medidor& m_;
  const BaseSelecionada& b_;
  const char* nome_;
  std::chrono::steady_clock::time_point inicio_;
};

// Close errors are ignored so that ending a run never throws from here.
void Desconecta(db::Conexao& c) {
  try {
    if (c.aberta()) c.fecha();
  } catch (const std::exception&) {
  }
}

}  // namespace

Atualizacao::Atualizacao(Servicos& s, std::string arquivoIni, support::Configuracao cfg)
    : s_(s), arquivoIni_(std::move(arquivoIni)), cfg_(std::move(cfg)), nomeArquivo_(cfg_.nomeArquivo) {}

std::string Atualizacao::NomeArquivo(const BaseSelecionada& base) const {
  // A catalog base's own file name wins over the fixed name and the configured name.
  if (base.usaCatalogo && !base.registro.BASEDADOS.empty()) return base.registro.BASEDADOS;
  return nomeArquivoFixo_.empty() ? nomeArquivo_ : nomeArquivoFixo_;
}

std::string Atualizacao::ArquivoAlvo(const BaseSelecionada& base) const {
  return support::GetCaminho(base) + NomeArquivo(base);
}

bool Atualizacao::Reservada(const BaseSelecionada& base) const {
  // Reserved means a catalog base whose upper-case description contains "PROGRA" and whose
  // connection string contains the configured reserved address. Without that address, no base is
  // reserved.
  if (!base.usaCatalogo || cfg_.enderecoReservado.empty()) return false;
  return support::MaiusculasAscii(base.registro.Descricao).find("PROGRA") != std::string::npos &&
         support::GetConexao(base, "").find(cfg_.enderecoReservado) != std::string::npos;
}

// A base that names a user connects with it; any other with the credentials
// the connections had when the run started.
void Atualizacao::Credenciais(db::ParametrosConexao& p, const BaseSelecionada& base) const {
  if (!support::GetUsuarioFB(base).empty()) {
    p.usuario = support::GetUsuarioFB(base);
    p.senha = support::CriptBin(support::GetSenhaFB(base));
  } else {
    p.usuario = usuarioPadrao_;
    p.senha = senhaPadrao_;
  }
}

// The target file and the reference copy of one base, for a database on
// this machine; the operator may locate a missing reference copy, which is
// then copied into the base's directory.
FimAtualizacao Atualizacao::VerificaArquivos(const BaseSelecionada& base) {
  // On a Linux server no local file is checked or copied.
  if (cfg_.servidorLinux) return FimAtualizacao::Concluida;
  const std::string servidor = support::GetServidor(base);
  // Only a base without a server name must have its target file present locally.
  if (servidor.empty() && !ArquivoExiste(ArquivoAlvo(base))) {
    const std::string msg = "Arquivo " + ArquivoAlvo(base) + " não Encontrado !!!";
    s_.tela().informa(msg);
    return Encerra(FimAtualizacao::ArquivoAusente, msg);
  }
  const std::string referencia = support::GetCaminho(base) + ArquivoDolar;
  // Repeats until the reference copy exists. A failed copy is reported and the operator is asked
  // again, and cancelling the dialog ends the run.
  while ((servidor.empty() || servidor == "LOCALHOST") && !ArquivoExiste(referencia)) {
    auto escolhido = s_.tela().abreArquivo("Localizar " + ArquivoDolar, "D:\\ZYL\\DADOS",
                                           "D:\\ZYL\\DADOS\\" + ArquivoDolar, kFiltroBases);
    if (!escolhido) {
      const std::string msg = "Arquivo " + referencia + " não Encontrado !!!";
      s_.tela().informa(msg);
      return Encerra(FimAtualizacao::ArquivoAusente, msg);
    }
    const std::string erro = CopiaArquivo(*escolhido, referencia, false);
    if (!erro.empty()) {
      const std::string msg = "Não foi possível copiar " + *escolhido + " para " + referencia + ": " + erro;
      s_.AddLog(msg);
      s_.tela().informa(msg);
    }
  }
  return FimAtualizacao::Concluida;
}

FimAtualizacao Atualizacao::Executa(const std::vector<BaseSelecionada>& bases, const OpcoesAtualizacao& o) {
  // The error text and fix-up failure count start fresh on each call.
  erro_.clear();
  falhasCorrecoes_ = 0;
  if (!Pergunta(s_.tela(), "Confirma Atualizar esta Base ?", 'S', "Q")) return FimAtualizacao::NaoConfirmada;
  s_.VAtualizando = true;
  s_.VGeraArquivo = o.CHEDIF;
  Desconecta(s_.Database1);
  Desconecta(s_.Database2);
  s_.MemoLog.clear();
  s_.MemoSQL.clear();
  s_.MemoLogChange();
  s_.vErrorsCount = 0;
  s_.VDirLog.clear();
  usuarioPadrao_ = s_.Database1.parametros().usuario;
  // Credentials come from the reference connection at start. An empty password falls back to the
  // configured default, and Credenciais later applies them to bases without a user.
  senhaPadrao_ = s_.Database1.parametros().senha.empty() ? cfg_.senhaPadrao : s_.Database1.parametros().senha;

  // Reserved bases are left out before anything is done for them.
  std::vector<const BaseSelecionada*> fila;
  for (const auto& b : bases)
    if (!Reservada(b)) fila.push_back(&b);

  try {
    // Unless a fixed name is set, the file name is read again from the configuration file for this
    // run.
    if (nomeArquivoFixo_.empty()) nomeArquivo_ = support::LeConfiguracao(arquivoIni_, nullptr).nomeArquivo;
    // The log and the difference scripts can be written, and none of them
    // is a database, before anything is changed.
    std::vector<std::string> bancos, scripts;
    for (const BaseSelecionada* b : fila) {
      // Both the target and the reference copy of each base must differ from every output file.
      bancos.push_back(support::GetConexao(*b, NomeArquivo(*b)));
      bancos.push_back(support::GetConexao(*b, ArquivoDolar));
      const std::string dif = support::GetCaminho(*b) + "ZYL.DIF";
      // Bases sharing a directory share one ZYL.DIF, so it is listed once.
      if (o.CHEDIF && std::find(scripts.begin(), scripts.end(), dif) == scripts.end()) scripts.push_back(dif);
    }
    try {
      ConfereArquivoSaida(s_.eLogFilename, "log", bancos, scripts);
      // The log is checked against the scripts, and each script against the log, so no two outputs
      // name the same file.
      for (const std::string& dif : scripts) ConfereArquivoSaida(dif, "script", bancos, {s_.eLogFilename});
    } catch (const std::exception& e) {
      erro_ = e.what();
      s_.tela().informa(erro_);
      return FimAtualizacao::Recusada;
    }
    // Every base is checked before anything is changed.
    for (const BaseSelecionada* b : fila) {
      FimAtualizacao r = VerificaArquivos(*b);
      if (r != FimAtualizacao::Concluida) return r;
    }
    // The backup flag and the new version are written to the configuration before any base is
    // changed.
    support::GravaCopiaAutomatica(arquivoIni_, o.CHE_COPIA);
    if (!s_.VVersaoNova.empty()) support::GravaVersaoAtual(arquivoIni_, s_.VVersaoNova);
    if (o.CHE_COPIA)
      for (const BaseSelecionada* b : fila) {
        Etapa etapa(medidor_, *b, "backup");
        Backup(*b);
      }

    for (size_t i = 0; i < fila.size(); ++i) {
      FimAtualizacao r = AtualizaBase(*fila[i], o);
      if (r != FimAtualizacao::Concluida) return r;
      // A reference copy that a later base of the run also uses is deleted
      // after that base.
      bool usadaDepois = false;
      const std::string referencia = support::GetCaminho(*fila[i]) + ArquivoDolar;
      // Bases A and B in one directory share the reference copy, so it is kept after A and deleted
      // after B.
      for (size_t j = i + 1; j < fila.size(); ++j)
        if (support::GetCaminho(*fila[j]) + ArquivoDolar == referencia) usadaDepois = true;
      if (o.chkExcluirDollar && !cfg_.servidorLinux && !usadaDepois) ApagaReferencia(*fila[i]);
    }
    if (!o.CHEDIF && !fila.empty() && !s_.VVersaoNova.empty())
      support::GravaVersaoAtual(arquivoIni_, s_.VVersaoNova);
    s_.GravaLog();
  } catch (const std::exception& e) {
    erro_ = e.what();
    if (erro_.empty()) erro_ = "erro desconhecido";
    return Encerra(FimAtualizacao::Erro, "Atualização interrompida por erro: " + erro_);
  }
  s_.tela().mostraFinal();
  s_.tela().informa("Atualização Finalizada !!!");
  return FimAtualizacao::Concluida;
}

FimAtualizacao Atualizacao::AtualizaBase(const BaseSelecionada& base, const OpcoesAtualizacao& o) {
  // The target parameters are edited in a copy and stored only after the log header. The reference
  // parameters are edited in place.
  db::ParametrosConexao alvo = s_.Database2.parametros();
  alvo.database = support::GetConexao(base, NomeArquivo(base));
  Credenciais(alvo, base);
  db::ParametrosConexao& referencia = s_.Database1.parametros();
  referencia.database = support::GetConexao(base, ArquivoDolar);
  Credenciais(referencia, base);

  Etapa verificacoes(medidor_, base, "verificações");
  // Connections are counted only when asked for and the base names its own user, otherwise zero is
  // passed to VerificaUsuarios.
  const int NumConexoes = (o.CHEVERCONN && !support::GetUsuarioFB(base).empty()) ? ContaConexoes(alvo) : 0;
  const std::time_t inicio = std::time(nullptr);
  s_.AddLog("Início da Atualização em " + DataHora(inicio) + "------------");
  s_.VDirLog = support::GetCaminho(base);
  if (base.usaCatalogo) s_.AddLog("Base: " + base.registro.Descricao);
  s_.AddLog("Path: " + s_.VDirLog);
  // Stored before AbreBases, which opens each connection with the parameters it holds.
  s_.Database2.parametros() = alvo;

  s_.MostraStatus("Conectando com o Banco de Dados...");
  s_.ProcessaMensagens();
  const CharsetsDasBases cs = AbreBases(s_);
  s_.AddLog("Conexão Origem : " + s_.Database1.parametros().database);
  s_.AddLog("Conexão Destino: " + s_.Database2.parametros().database);
  s_.AddLog(std::string(56, '-'));
  if (cs.transliterando)
    s_.AddLog("Conjuntos de caracteres diferentes (referência " + cs.referencia + ", destino " + cs.alvo +
              "): os textos são convertidos pelo servidor.");
  // One update run at a time on a database.
  MarcaConexao(s_.Database1);
  if (auto outra = ConfereExclusividade(s_.Database2, s_.Database2.parametros().database)) {
    erro_ = *outra;
    s_.tela().informa(erro_);
    // Another run holding the target ends this base, with that run's description as the error.
    return Encerra(FimAtualizacao::Recusada, erro_);
  }

  if (!VerificaUsuarios(s_, NumConexoes)) {
    for (const char* l : {"Usuários no Sistema", "Origem Desconectou", "Destino Desconectou", "Nao foi Possivel Atualizar..."})
      s_.AddLog(l);
    return Encerra(FimAtualizacao::UsuariosConectados, "");
  }

  // The checks stage ends here, so the repair of incomplete tables is not timed with it.
  verificacoes.termina();
  ReparaTabelasIncompletas(s_);

  s_.VAtualizando = true;
  schema::Estrutura estrutura(s_);
  fixups::Correcoes correcoes(s_, estrutura);
  {
    Etapa etapa(medidor_, base, "BeforeUpdate");
    const bool segue = correcoes.BeforeUpdate();
    // Fix-up failures are counted but do not stop the run, and only a false result stops it before
    // anything is changed.
    falhasCorrecoes_ += correcoes.Falhas();
    if (!segue)
      return Encerra(FimAtualizacao::ParadaAntecipada,
                     "Atualização encerrada pelo operador antes das correções; a base não foi atualizada");
  }
  if (o.CHERECRIAINDICES) {
    Etapa etapa(medidor_, base, "remoção");
    RemoveChavesIndices(s_);
  }
  {
    Etapa etapa(medidor_, base, "sincronização");
    estrutura.AtualizaEstrutura();
  }
  {
    Etapa etapa(medidor_, base, "AfterUpdate");
    // Falhas is cumulative for the object, so only the failures added by AfterUpdate are counted.
    const int antes = correcoes.Falhas();
    correcoes.AfterUpdate();
    falhasCorrecoes_ += correcoes.Falhas() - antes;
  }

  s_.Database1.fecha();
  s_.Database2.fecha();
  s_.AddLog("Fim Atualização - duração " + Duracao(static_cast<long>(std::time(nullptr) - inicio)) +
            "-------------");
  s_.GravaLog();
  // On a complete run the full script is written, without the partial-file note of Encerra.
  if (s_.VGeraArquivo) GravaLinhas(s_.VDirLog + "ZYL.DIF", s_.MemoSQL);
  return FimAtualizacao::Concluida;
}

void Atualizacao::ApagaReferencia(const BaseSelecionada& base) {
  const std::string arquivo = support::GetCaminho(base) + ArquivoDolar;
  // A reference copy that cannot be deleted is reported, and the run goes on.
  if (std::remove(arquivo.c_str()) != 0) {
    s_.AddLog("Não foi possível excluir o Arquivo " + arquivo + " !!!");
    s_.tela().informa("Não foi possível excluir o Arquivo " + arquivo + " !");
  }
}

// Every end of a run before its last base: the reason in the log, the
// connections closed (work of an error is rolled back to the last commit
// point), the difference script collected so far written (marked partial),
// the log saved.
FimAtualizacao Atualizacao::Encerra(FimAtualizacao fim, const std::string& linhaLog) {
  if (!linhaLog.empty()) s_.AddLog(linhaLog);
  // Only an error rolls back the target, and other ends close the connections without an explicit
  // rollback.
  if (fim == FimAtualizacao::Erro) {
    try {
      if (s_.Database2.aberta()) s_.Database2.rollback();
    } catch (const std::exception&) {
    }
  }
  Desconecta(s_.Database1);
  Desconecta(s_.Database2);
  // A script is written only when generation was asked for, a base was reached and some statements
  // were collected.
  if (s_.VGeraArquivo && !s_.VDirLog.empty() && !s_.MemoSQL.empty()) {
    const std::string dif = s_.VDirLog + "ZYL.DIF";
    try {
      GravaLinhas(dif, s_.MemoSQL);
      s_.AddLog("Arquivo de diferença " + dif + " gravado incompleto: a atualização terminou antes do fim");
    } catch (const std::exception& e) {
      s_.AddLog(std::string("Não foi possível gravar o arquivo de diferença: ") + e.what());
    }
  }
  try {
    s_.GravaLog();
  } catch (const std::exception& e) {
    const std::string msg = std::string("Não foi possível gravar o log: ") + e.what();
    // A log that cannot be saved is added to the error text instead of thrown, so the caller still
    // receives `fim`.
    erro_ = erro_.empty() ? msg : erro_ + "\n" + msg;
  }
  return fim;
}

}  // namespace zyl::run
