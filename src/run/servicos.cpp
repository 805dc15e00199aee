#include "run/servicos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "support/texto.h"

namespace zyl::run {

Servicos::Servicos(Tela& tela) : tela_(tela) {}

std::string LinhaLog(int hora, int minuto, int segundo, const std::string& texto) {
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", hora, minuto, segundo);
  return std::string(hms) + "  " + texto;
}

void Servicos::AddLog(const std::string& Texto) {
  std::time_t agora = std::time(nullptr);
  std::tm t{};
  localtime_r(&agora, &t);
  MemoLog.push_back(LinhaLog(t.tm_hour, t.tm_min, t.tm_sec, Texto));
  MemoLogChange();
}

void Servicos::AddSQL(const std::string& linha) {
  MemoSQL.push_back(linha);
  MemoLogChange();
}

bool Servicos::ExecutaSQL(const std::string& SQL, const std::string& Modo) {
  if (Modo != "E" && VGeraArquivo) {
    AddSQL(SQL + ";");
    return true;
  }
  try {
    Database2.executa(SQL);
    return true;
  } catch (const db::Erro& e) {
    VErro_SQL = e.what();
    ++vErrorsCount;
    vErrors = std::to_string(vErrorsCount) + " errors";
    tela_.erros(vErrors);
    return false;
  }
}

void Servicos::CommitWork() {
  AddLog("COMMIT WORK...");
  if (!ExecutaSQL("COMMIT WORK", "A")) {
    AddLog("Erro Gravando Alterações !!!");
    AddLog("*****Erro: " + VErro_SQL);
  }
}

int32_t Servicos::ContaRegistros(db::Consulta& DataSet) {
  int32_t n = 0;
  db::Cursor c = DataSet.abre();
  while (c.proxima()) ++n;
  return n;
}

void GravaLinhas(const std::string& caminho, const std::vector<std::string>& linhas) {
  std::string texto;
  for (const auto& l : linhas) {
    texto += support::ParaExibicao(l);
    texto += "\r\n";
  }
  // Written beside the target name first, so a failed write never leaves a
  // half-written file in its place.
  std::string temp = caminho + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) throw std::runtime_error("Não foi possível gravar o arquivo " + caminho + ": " + std::strerror(errno));
  bool ok = std::fwrite(texto.data(), 1, texto.size(), f) == texto.size();
  int err = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(temp.c_str(), caminho.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    throw std::runtime_error("Não foi possível gravar o arquivo " + caminho + ": " + std::strerror(err));
  }
}

void Servicos::GravaLog() {
  if (VGravouLog) return;
  GravaLinhas(eLogFilename, MemoLog);
  VGravouLog = true;
}

void Servicos::MostraCabecalho(const std::string& texto) {
  vUpdateProg = texto;
  tela_.cabecalho(texto);
}

void Servicos::MostraStatus(const std::string& texto) {
  LblStatus = texto;
  tela_.status(texto);
}

void Servicos::BarraPassos(int maximo, int posicao) {
  ProgressUpdate.maximo = maximo;
  ProgressUpdate.posicao = posicao;
  tela_.barraPassos(ProgressUpdate);
}

void Servicos::AvancaPasso() {
  if (ProgressUpdate.posicao < ProgressUpdate.maximo) ++ProgressUpdate.posicao;
  tela_.barraPassos(ProgressUpdate);
}

void Servicos::BarraItens(int maximo, int posicao) {
  ProgressBar1.maximo = maximo;
  ProgressBar1.posicao = posicao < 0 ? 0 : (posicao > maximo ? maximo : posicao);
  tela_.barraItens(ProgressBar1);
}

void Servicos::PosicaoItens(int posicao) { BarraItens(ProgressBar1.maximo, posicao); }

void Servicos::MostraBarraItens() {
  ProgressBar1.visivel = true;
  tela_.barraItens(ProgressBar1);
}

void Servicos::ProcessaMensagens() { tela_.processaMensagens(); }

}  // namespace zyl::run
