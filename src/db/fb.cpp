/*
 * Wraps the Firebird object-oriented client API. `Conexao` owns an attachment and a work
 * transaction that is started on first use. `Consulta` prepares SQL whose `:name` parameters are
 * turned into `?`, binds `Valor`s through an input message built on each call, and opens `Cursor`s
 * that decode the output buffer into text, integers and booleans. Every server call runs under
 * `Guarda`, which turns client exceptions into `Erro` or `ErroBloqueio`, and under `Vigia`, which
 * records the lock wait limit and registers the call with a background thread that reports slow
 * calls to the connection's observer. Open cursors are counted on the connection so that commits
 * keep their context, and DDL runs in a transaction of its own.
 */
#include "db/fb.h"

#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "support/utils.h"

namespace zyl::db {

using namespace Firebird;
using support::IguaisSemCaixa;
using support::MaiusculasAscii;
using support::Trim;


namespace {

// Column types of the wire format (ibase.h), without the nullable bit.
constexpr unsigned kText = 452, kVarying = 448, kShort = 500, kLong = 496, kFloat = 482,
                   kDouble = 480, kDFloat = 530, kTimestamp = 510, kBlob = 520, kQuad = 550,
                   kTime = 560, kDate = 570, kInt64 = 580, kBoolean = 32764, kNull = 32766;

// Statement types (isc_info_sql_stmt_*).
constexpr unsigned kStmtSelect = 1, kStmtDdl = 5, kStmtStartTrans = 9, kStmtCommit = 10,
                   kStmtRollback = 11, kStmtSelectForUpd = 12;

// Obtained once per process on first use and shared by every call in this file.
IMaster* Master() {
  static IMaster* m = fb_get_master_interface();
  return m;
}

std::string Mensagem(IStatus* st) {
  std::array<char, 4096> buf{};
  // Formats at most 4096 bytes of message; trailing line breaks are stripped so the text can be
  // embedded in longer messages.
  Master()->getUtilInterface()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), st);
  std::string s(buf.data());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Status holder that throws our own error type with the full message.
class Status {
 public:
  // Each holder gets a fresh IStatus, disposed with the holder. Because `operator&` is overloaded,
  // `&st` yields the throwing wrapper, so any API call given `&st` throws FbException on error
  // instead of returning a code.
  Status() : st_(Master()->getStatus()), w_(st_) {}
  ~Status() { st_->dispose(); }
  ThrowStatusWrapper* operator&() { return &w_; }
  ThrowStatusWrapper* get() { return &w_; }

 private:
  IStatus* st_;
  ThrowStatusWrapper w_;
};

// Lock wait limit of the call under way on this thread (set by Vigia), for
// the message of a lock time-out.
thread_local int tlEsperaBloqueio = 0;
// Start of the outermost call on this thread; `Lanca` compares it with `tlEsperaBloqueio`.
thread_local std::chrono::steady_clock::time_point tlInicio{};

// Whether the status holds the given error code.
bool TemCodigo(IStatus* st, ISC_STATUS codigo) {
  if (!(st->getState() & IStatus::STATE_ERRORS)) return false;
  const ISC_STATUS* v = st->getErrors();
  // The vector holds (argument type, value) pairs ending at isc_arg_end; an isc_arg_cstring
  // argument carries two words (length and pointer), so it is skipped by two.
  while (v && *v != isc_arg_end) {
    const ISC_STATUS tipo = *v++;
    if (tipo == isc_arg_gds && *v == codigo) return true;
    v += tipo == isc_arg_cstring ? 2 : 1;
  }
  return false;
}

[[noreturn]] void Lanca(IStatus* st) {
  std::string msg = Mensagem(st);
  // A metadata lock that was waited for ends in "lock time-out"; a row lock
  // in an update conflict ("deadlock"), which counts as a lock wait when the
  // call lasted about the whole wait (the engine counts it in whole seconds,
  // so it may end up to a second early).
  const auto duracao = std::chrono::steady_clock::now() - tlInicio;
  // Example: with a 10 s limit, a deadlock error after 9.4 s counts as a lock wait (at least 9 s),
  // while one after 3 s stays a plain `Erro`.
  const bool esperou = tlEsperaBloqueio > 0 && TemCodigo(st, isc_deadlock) &&
                       duracao >= std::chrono::seconds(tlEsperaBloqueio - 1);
  if (TemCodigo(st, isc_lock_timeout) || esperou) {
    const std::string espera = tlEsperaBloqueio > 0 ? std::to_string(tlEsperaBloqueio) + " s" : "o tempo máximo";
    throw ErroBloqueio("Espera por bloqueio esgotada: a operação aguardou " + espera +
                       " por um bloqueio de outra conexão e foi abandonada (" + msg + ")");
  }
  throw Erro(msg);
}

// Runs `f`, turning a client-library exception into Erro.
template <typename F>
auto Guarda(F&& f) -> decltype(f()) {
  // Only FbException is converted; an `Erro` thrown inside `f` passes through unchanged. `Lanca`
  // never returns, so the catch needs no value.
  try {
    return f();
  } catch (const FbException& e) {
    Lanca(e.getStatus());
  }
}

// ---------------------------------------------------------------------------
// The watchdog of calls to the server: one thread, started when the first
// connection with an observer makes a call, looks twice a second at the
// calls under way and tells the observer of each call that has been running
// for two seconds or more, once a second.

struct Vigilancia {
  // Lives inside a `Vigia` on the caller's stack and is registered by pointer, so it must be
  // removed before that `Vigia` is destroyed.
  struct Chamada {
    const ObservadorEspera* observador;
    int limite;
    std::chrono::steady_clock::time_point inicio;
    long avisado = 0;  // last whole second reported
  };
  std::mutex mu;
  std::list<Chamada*> chamadas;
  bool iniciada = false;

  static Vigilancia& Instancia() {
    // Never destroyed: the thread may outlive static destruction.
    static Vigilancia* v = new Vigilancia;
    return *v;
  }
  void registra(Chamada* c) {
    std::lock_guard<std::mutex> l(mu);
    chamadas.push_back(c);
    // The thread is started on the first registration only, is detached, and keeps looping for the
    // rest of the process.
    if (!iniciada) {
      iniciada = true;
      std::thread([this] { roda(); }).detach();
    }
  }
  // True when the observer was told of this call.
  bool remove(Chamada* c) {
    std::lock_guard<std::mutex> l(mu);
    chamadas.remove(c);
    // `avisado` above zero means at least one notice was sent, and the caller then sends the empty
    // text that ends it.
    return c->avisado > 0;
  }
  void roda() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      std::lock_guard<std::mutex> l(mu);
      const auto agora = std::chrono::steady_clock::now();
      for (Chamada* c : chamadas) {
        // Example: a call 2.3 s old gives seg 2, which is above `avisado` 0, so a notice is sent
        // and `avisado` becomes 2. At 2.8 s it is skipped, and at 3.3 s the next notice goes out.
        const long seg = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(agora - c->inicio).count());
        if (seg < 2 || seg <= c->avisado) continue;
        c->avisado = seg;
        std::string texto = "Aguardando o servidor há " + std::to_string(seg) +
                            " s (a operação pode estar esperando um bloqueio de outra conexão";
        texto += c->limite > 0 ? "; espera máxima: " + std::to_string(c->limite) + " s)" : ")";
        // The observer runs with `mu` held, so it must not start a watched call itself. Its
        // exceptions are swallowed so that the loop keeps running.
        try {
          (*c->observador)(texto);
        } catch (...) {
        }
      }
    }
  }
};

// Marks a call to the server made through `cx`: the lock wait limit for the
// error message and, when the connection has an observer, the watchdog.
// Nested calls count once.
class Vigia {
 public:
  explicit Vigia(const Conexao& cx) {
    // `profundidade_` is per thread; for example, `executa` → `executaPreparado` → `commit` each
    // build a `Vigia`, and only the outermost saves, sets and restores the thread's wait data and
    // registers with the watchdog.
    if (profundidade_++ > 0) return;
    externo_ = true;
    anterior_ = tlEsperaBloqueio;
    inicioAnterior_ = tlInicio;
    tlEsperaBloqueio = cx.parametros().esperaBloqueio;
    tlInicio = std::chrono::steady_clock::now();
    if (cx.observadorEspera()) {
      chamada_.observador = &cx.observadorEspera();
      chamada_.limite = cx.parametros().esperaBloqueio;
      chamada_.inicio = std::chrono::steady_clock::now();
      Vigilancia::Instancia().registra(&chamada_);
      registrada_ = true;
    }
  }
  ~Vigia() {
    --profundidade_;
    if (!externo_) return;
    tlEsperaBloqueio = anterior_;
    tlInicio = inicioAnterior_;
    // The empty text is sent only when a notice was shown for this call.
    if (registrada_ && Vigilancia::Instancia().remove(&chamada_)) {
      try {
        (*chamada_.observador)(std::string());
      } catch (...) {
      }
    }
  }
  Vigia(const Vigia&) = delete;
  Vigia& operator=(const Vigia&) = delete;

 private:
  static thread_local int profundidade_;
  bool externo_ = false;
  bool registrada_ = false;
  int anterior_ = 0;
  std::chrono::steady_clock::time_point inicioAnterior_{};
  Vigilancia::Chamada chamada_{};
};
thread_local int Vigia::profundidade_ = 0;

// Transaction statements recognised by their text: 'C' commit, 'R' rollback.
char ComandoTransacao(std::string_view sql) {
  // Example: "  commit\n\twork ;" is trimmed and upper-cased, loses its trailing ';', and has each
  // whitespace or control run collapsed into one space, giving "COMMIT WORK", so the result is
  // 'C'.
  std::string s = MaiusculasAscii(Trim(sql));
  while (!s.empty() && s.back() == ';') s = Trim(s.substr(0, s.size() - 1));
  std::string norm;
  for (char c : s) {
    if (static_cast<unsigned char>(c) <= ' ') {
      if (!norm.empty() && norm.back() != ' ') norm += ' ';
    } else {
      norm += c;
    }
  }
  if (norm == "COMMIT" || norm == "COMMIT WORK") return 'C';
  if (norm == "ROLLBACK" || norm == "ROLLBACK WORK") return 'R';
  return 0;
}

// Formats the stored integer `v` at decimal scale `escala`. Example: -5 at scale -2 becomes digits
// "5", padded to "005", then "0.05", then "-0.05". 123 at scale 1 becomes "1230", and 0 stays "0".
std::string FormataEscalado(int64_t v, int escala) {
  if (escala >= 0) {
    std::string s = std::to_string(v);
    if (escala > 0 && v != 0) s.append(static_cast<size_t>(escala), '0');
    return s;
  }
  bool neg = v < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 representable.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string dig = std::to_string(u);
  size_t casas = static_cast<size_t>(-escala);
  if (dig.size() <= casas) dig.insert(0, casas - dig.size() + 1, '0');
  dig.insert(dig.size() - casas, ".");
  return neg ? "-" + dig : dig;
}

std::string FormataDouble(double d) {
  std::array<char, 64> buf{};
  // Gives the shortest text that converts back to the same double.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
  return std::string(buf.data(), r.ptr);
}

int PotenciaDez(int n) {
  int p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// One input message built from the values bound to a statement.
struct MensagemEntrada {
  // Owns the metadata built for one execution; `buf` follows its offsets. Both stay empty when the
  // statement takes no parameters.
  IMessageMetadata* meta = nullptr;
  std::vector<unsigned char> buf;
  ~MensagemEntrada() {
    if (meta) meta->release();
  }
};

// Sets up the input message for `stmt` from `valores`; text is bound as
// VARCHAR (character set NONE, so bytes pass unchanged) and converted by the
// server, blobs are created from their text.
void MontaEntrada(Conexao& cx, IStatement* stmt, const std::vector<Valor>& valores, MensagemEntrada& m) {
  // Works in two passes: the first builds metadata from the statement's own input metadata with
  // types chosen by the bound values, and the second fills the buffer at the offsets that metadata
  // gives. Positions beyond `valores` take a default `Valor`.
  Status st;
  Guarda([&] {
    IMessageMetadata* orig = stmt->getInputMetadata(&st);
    unsigned n = orig->getCount(&st);
    if (n == 0) {
      orig->release();
      return;
    }
    IMetadataBuilder* b = orig->getBuilder(&st);
    std::vector<bool> ehBlob(n, false);
    for (unsigned i = 0; i < n; ++i) {
      // `& ~1u` drops the nullable bit; types set below add it back (+1), so every parameter has a
      // null indicator.
      unsigned tipo = orig->getType(&st, i) & ~1u;
      const Valor& v = i < valores.size() ? valores[i] : Valor{};
      const bool texto = std::holds_alternative<std::string>(v) || std::holds_alternative<Memo>(v);
      const size_t tamanho = !texto ? 0
                             : std::holds_alternative<std::string>(v) ? std::get<std::string>(v).size()
                                                                      : std::get<Memo>(v).texto.size();
      // With a connection character set a text goes to a blob as a string,
      // so that the engine transliterates it; a blob created here would
      // keep its bytes.
      if (tipo == kBlob && texto && (cx.charsetId() < 0 || tamanho > 32765)) {
        ehBlob[i] = true;
        b->setType(&st, i, kBlob + 1);
      } else if (std::holds_alternative<int64_t>(v)) {
        b->setType(&st, i, kInt64 + 1);
        b->setScale(&st, i, 0);
        b->setLength(&st, i, sizeof(int64_t));
      } else if (std::holds_alternative<std::string>(v) || std::holds_alternative<Memo>(v)) {
        const std::string& s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                      : std::get<Memo>(v).texto;
        if (s.size() > 32765) throw Erro("Valor de parâmetro longo demais (" + std::to_string(s.size()) + " bytes)");
        b->setType(&st, i, kVarying + 1);
        // No connection character set: NONE, the bytes pass unchanged.
        // Otherwise the connection's, which the engine transliterates.
        b->setCharSet(&st, i, static_cast<unsigned>(std::max(cx.charsetId(), 0)));
        // An empty string is still given a declared length of 1; its actual length, 0, goes in the
        // length prefix.
        b->setLength(&st, i, static_cast<unsigned>(std::max<size_t>(s.size(), 1)));
      } else {
        // For other cases, such as a null value, the statement's own type is kept and made
        // nullable. For example, a null bound to an INTEGER stays INTEGER with only the null flag
        // set.
        b->setType(&st, i, (orig->getType(&st, i) | 1u));
      }
    }
    orig->release();
    m.meta = b->getMetadata(&st);
    b->release();
    m.buf.assign(m.meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < n; ++i) {
      const Valor& v = i < valores.size() ? valores[i] : Valor{};
      unsigned char* dado = m.buf.data() + m.meta->getOffset(&st, i);
      // The indicator is -1 for null and 0 otherwise.
      auto* nulo = reinterpret_cast<int16_t*>(m.buf.data() + m.meta->getNullOffset(&st, i));
      if (std::holds_alternative<std::monostate>(v)) {
        *nulo = -1;
        continue;
      }
      *nulo = 0;
      if (std::holds_alternative<int64_t>(v)) {
        int64_t x = std::get<int64_t>(v);
        std::memcpy(dado, &x, sizeof x);
        continue;
      }
      const std::string& s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                    : std::get<Memo>(v).texto;
      if (ehBlob[i]) {
        ISC_QUAD id{};
        IBlob* blob = cx.anexo()->createBlob(&st, cx.transacao(), &id, 0, nullptr);
        size_t pos = 0;
        while (pos < s.size()) {
          // Writes in segments of at most 32768 bytes; for example, 70000 bytes go as 32768 +
          // 32768 + 4464.
          unsigned pedaco = static_cast<unsigned>(std::min<size_t>(s.size() - pos, 32768));
          blob->putSegment(&st, pedaco, s.data() + pos);
          pos += pedaco;
        }
        blob->close(&st);
        std::memcpy(dado, &id, sizeof id);
      } else {
        // VARCHAR layout: a 16-bit length, then the bytes. The size is at most 32765 here, because
        // longer text was either rejected or sent to a blob above.
        uint16_t len = static_cast<uint16_t>(s.size());
        std::memcpy(dado, &len, sizeof len);
        std::memcpy(dado + sizeof len, s.data(), s.size());
      }
    }
  });
}

std::once_flag ambientePreparado;

}  // namespace

// ---------------------------------------------------------------------------

void PreparaAmbiente() {
  // Runs once per process. An existing FIREBIRD_LOCK is left as it is. /tmp/firebird is used when
  // it is writable and searchable, or can be created because /tmp is. Otherwise the lock directory
  // becomes /tmp/firebird-<uid> with mode 0700; mkdir's result is not checked, so an existing
  // directory is reused.
  std::call_once(ambientePreparado, [] {
    const char* lock = std::getenv("FIREBIRD_LOCK");
    if (lock && *lock) return;
    const char* padrao = "/tmp/firebird";
    struct stat sb{};
    bool existe = stat(padrao, &sb) == 0;
    bool gravavel = existe ? access(padrao, W_OK | X_OK) == 0 : access("/tmp", W_OK | X_OK) == 0;
    if (gravavel) return;
    std::string dir = "/tmp/firebird-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    setenv("FIREBIRD_LOCK", dir.c_str(), 1);
  });
}

std::string MapeiaParametros(std::string_view sql, std::vector<std::string>& nomes) {
  std::string out;
  out.reserve(sql.size());
  size_t i = 0, n = sql.size();
  auto identIni = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  auto identCar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Includes the closing quote; an unterminated quote runs to the end of the text.
      size_t fim = std::min(j + 1, n);
      out.append(sql.substr(i, fim - i));
      i = fim;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      size_t fim = j == std::string_view::npos ? n : j;
      out.append(sql.substr(i, fim - i));
      i = fim;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      size_t fim = j == std::string_view::npos ? n : j + 2;
      out.append(sql.substr(i, fim - i));
      i = fim;
    } else if (c == ':' && i + 1 < n && identIni(sql[i + 1])) {
      size_t j = i + 1;
      while (j < n && identCar(sql[j])) ++j;
      nomes.push_back(MaiusculasAscii(sql.substr(i + 1, j - i - 1)));
      out += '?';
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

namespace {

// Sets a USER_SESSION variable with a query in the work transaction; the caller commits.
void ContextoAgora(Conexao& cx, const std::string& nome, const std::string& valor) {
  Consulta q(cx, "SELECT RDB$SET_CONTEXT('USER_SESSION', ?, ?) FROM RDB$DATABASE");
  q.define(0, nome);
  q.define(1, valor);
  Cursor c = q.abre();
  c.proxima();
}

// The caller disposes the builder. Password and role are sent only when non-empty, and the dialect
// is always 3.
IXpbBuilder* MontaDpb(ThrowStatusWrapper* st, const ParametrosConexao& p) {
  IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(st, isc_dpb_user_name, p.usuario.c_str());
  if (!p.senha.empty()) dpb->insertString(st, isc_dpb_password, p.senha.c_str());
  if (!p.role.empty()) dpb->insertString(st, isc_dpb_sql_role_name, p.role.c_str());
  dpb->insertInt(st, isc_dpb_sql_dialect, 3);
  if (!p.charset.empty()) dpb->insertString(st, isc_dpb_lc_ctype, p.charset.c_str());
  // The file name is given as UTF-8 (the client converts it for the file
  // system); other bytes are left to the client's system code page.
  if (support::Utf8Valido(p.database)) dpb->insertTag(st, isc_dpb_utf8_filename);
  return dpb;
}

}  // namespace

namespace {
// Registered as a shutdown confirmation callback: a non-zero result declines the client library's
// shutdown when a signal caused it, and any other reason is accepted.
int RecusaEncerramentoPorSinal(const int motivo, const int, void*) { return motivo == fb_shutrsn_signal ? 1 : 0; }
}  // namespace

void MantemConexoesAoReceberSinal() {
  ISC_STATUS_ARRAY st{};
  fb_shutdown_callback(st, RecusaEncerramentoPorSinal, fb_shut_confirmation, nullptr);
}

void CriaBase(const ParametrosConexao& p) {
  PreparaAmbiente();
  Status st;
  Guarda([&] {
    // The new database gets 8192-byte pages and is detached at once; the builder and provider are
    // released on both the success and the error path.
    IXpbBuilder* dpb = MontaDpb(st.get(), p);
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    IProvider* prov = Master()->getDispatcher();
    IAttachment* att = nullptr;
    try {
      att = prov->createDatabase(&st, p.database.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (...) {
      dpb->dispose();
      prov->release();
      throw;
    }
    dpb->dispose();
    att->detach(&st);
    prov->release();
  });
}

// ---------------------------------------------------------------------------
// Conexao

Conexao::Conexao(ParametrosConexao p, PoliticaCommit politica) : params_(std::move(p)), politica_(politica) {}

Conexao::~Conexao() {
  try {
    // Errors of the closing commit are swallowed here. If `fecha` threw before clearing them, the
    // remaining interfaces are released without a server call.
    fecha();
  } catch (...) {
  }
  if (tra_) {
    tra_->release();
    tra_ = nullptr;
  }
  if (att_) {
    att_->release();
    att_ = nullptr;
  }
}

void Conexao::abre() {
  if (att_) return;
  PreparaAmbiente();
  Status st;
  Guarda([&] {
    IXpbBuilder* dpb = MontaDpb(st.get(), params_);
    IProvider* prov = Master()->getDispatcher();
    try {
      // The builder and provider are released whether the attach succeeds or throws.
      att_ = prov->attachDatabase(&st, params_.database.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (...) {
      dpb->dispose();
      prov->release();
      throw;
    }
    dpb->dispose();
    prov->release();
  });
  // -1 means no connection character set; `MontaEntrada` uses it to choose NONE and blob handling.
  // It stays -1 when the named set is not found.
  charsetId_ = -1;
  if (!params_.charset.empty() || !params_.contextoSessao.empty()) {
    try {
      if (!params_.charset.empty()) {
        Consulta q(*this, "SELECT RDB$CHARACTER_SET_ID FROM RDB$CHARACTER_SETS WHERE RDB$CHARACTER_SET_NAME = ?");
        q.define(0, MaiusculasAscii(Trim(params_.charset)));
        Cursor c = q.abre();
        if (c.proxima()) charsetId_ = static_cast<int>(c.inteiro(0));
      }
      for (const auto& [nome, valor] : params_.contextoSessao) ContextoAgora(*this, nome, valor);
      // The setup queries ran in the work transaction, which is committed here. Any failure closes
      // the connection again before the error propagates, so `abre` can be retried.
      commit();
    } catch (...) {
      try {
        fecha();
      } catch (...) {
      }
      throw;
    }
  }
}

void Conexao::defineContexto(const std::string& nome, const std::string& valor) {
  bool achou = false;
  // Every stored entry with the name is updated; the list is kept so that a later `abre` applies
  // it again.
  for (auto& [n, v] : params_.contextoSessao) {
    if (n == nome) {
      v = valor;
      achou = true;
    }
  }
  if (!achou) params_.contextoSessao.emplace_back(nome, valor);
  if (att_) {
    ContextoAgora(*this, nome, valor);
    // Committing here also commits any pending work of this connection.
    commit();
  }
}

void Conexao::fecha() {
  if (!att_) return;
  std::string erro;
  try {
    // Tries to commit first; if that fails, rolls back, detaches anyway, and rethrows only the
    // commit error afterwards.
    encerraTrabalho(true);
  } catch (const Erro& e) {
    erro = e.what();
    try {
      encerraTrabalho(false);
    } catch (...) {
    }
  }
  Status st;
  try {
    att_->detach(&st);
  } catch (const FbException&) {
    // When detach fails, the interface is released without detaching so that it does not leak.
    att_->release();
  }
  att_ = nullptr;
  if (!erro.empty()) throw Erro(erro);
}

ITransaction* Conexao::transacao() {
  // The work transaction is started on first use and shared by statements, cursors and blobs until
  // it is committed or rolled back.
  if (!tra_) tra_ = iniciaTransacao();
  return tra_;
}

ITransaction* Conexao::iniciaTransacao() {
  if (!att_) throw Erro("A conexão com " + params_.database + " não está aberta");
  Status st;
  return Guarda([&] {
    // Read committed with record versions, read-write, waiting on locks; the wait is capped at
    // `esperaBloqueio` seconds only when that value is positive. The caller owns the returned
    // transaction.
    IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_write);
    tpb->insertTag(&st, isc_tpb_wait);
    if (params_.esperaBloqueio > 0) tpb->insertInt(&st, isc_tpb_lock_timeout, params_.esperaBloqueio);
    ITransaction* t = nullptr;
    try {
      t = att_->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    } catch (...) {
      tpb->dispose();
      throw;
    }
    tpb->dispose();
    return t;
  });
}

void Conexao::encerraTrabalho(bool confirma) {
  if (!tra_) return;
  Vigia vigia(*this);
  Status st;
  ITransaction* t = tra_;
  // `cursores_` counts the open `Cursor`s of this connection; while any is open, the retaining
  // forms keep `tra_` alive.
  if (cursores_ > 0) {
    // A cursor is still open in the work transaction: keep its context.
    Guarda([&] {
      if (confirma)
        t->commitRetaining(&st);
      else
        t->rollbackRetaining(&st);
    });
    sujo_ = false;
    return;
  }
  Guarda([&] {
    if (confirma)
      t->commit(&st);
    else
      t->rollback(&st);
  });
  sujo_ = false;
  // commit/rollback released the interface on success.
  tra_ = nullptr;
}

void Conexao::definePolitica(PoliticaCommit politica) { politica_ = politica; }

void Conexao::commit() { encerraTrabalho(true); }
void Conexao::rollback() { encerraTrabalho(false); }

void Conexao::executa(std::string_view sql) {
  if (!att_) throw Erro("A conexão com " + params_.database + " não está aberta");
  // COMMIT and ROLLBACK text is recognised before preparing, so it ends the work transaction
  // instead of being sent to the server.
  switch (ComandoTransacao(sql)) {
    case 'C':
      commit();
      return;
    case 'R':
      rollback();
      return;
    default:
      break;
  }
  Vigia vigia(*this);
  Status st;
  std::string texto(sql);
  Guarda([&] {
    // Prepared in SQL dialect 3; the statement is freed on success and only released on error.
    IStatement* stmt = att_ ? att_->prepare(&st, transacao(), 0, texto.c_str(), 3, 0) : nullptr;
    if (!stmt) throw Erro("A conexão com " + params_.database + " não está aberta");
    try {
      executaPreparado(stmt, texto, nullptr, nullptr);
    } catch (...) {
      stmt->release();
      throw;
    }
    stmt->free(&st);
  });
}

void Conexao::executaPreparado(IStatement* stmt, std::string_view sql, IMessageMetadata* inMeta, void* inBuf) {
  Vigia vigia(*this);
  Status st;
  Guarda([&] {
    unsigned tipo = stmt->getType(&st);
    if (tipo == kStmtCommit) {
      commit();
      return;
    }
    if (tipo == kStmtRollback) {
      rollback();
      return;
    }
    // A statement that starts its own transaction is refused, since this connection manages its
    // transactions itself.
    if (tipo == kStmtStartTrans) throw Erro("Comando de transação não suportado: " + std::string(sql));
    if (tipo == kStmtDdl) {
      // Commit the work so far (the DDL could wait on its locks), then run
      // the DDL alone and commit it: an error that shows only at commit is
      // the statement's own and leaves no trace.
      if (sujo_) commit();
      // The DDL transaction is separate from `tra_`. A failed execute or commit rolls it back, and
      // if that rollback also fails the interface is only released.
      ITransaction* t = iniciaTransacao();
      try {
        stmt->execute(&st, t, inMeta, inBuf, nullptr, nullptr);
        t->commit(&st);
      } catch (...) {
        Status st2;
        try {
          t->rollback(&st2);
        } catch (const FbException&) {
          t->release();
        }
        throw;
      }
      return;
    }
    stmt->execute(&st, transacao(), inMeta, inBuf, nullptr, nullptr);
    // `sujo_` records uncommitted work in `tra_`, so the next DDL commits it first.
    sujo_ = true;
    // Under `PorComando`, every non-DDL statement is committed right after it runs.
    if (politica_ == PoliticaCommit::PorComando) commit();
  });
}

std::optional<std::string> Conexao::valorTexto(std::string_view sql) {
  Consulta q(*this, sql);
  Cursor c = q.abre();
  // Returns nothing for no row, no columns or a null first column, so an empty string and null are
  // told apart.
  if (!c.proxima() || c.colunas() == 0 || c.nulo(0)) return std::nullopt;
  return c.texto(0);
}

// ---------------------------------------------------------------------------
// Cursor

struct Cursor::Impl {
  // Owns the result set and output metadata. `buf` holds the current row at the offsets cached in
  // `cols`.
  Conexao* cx = nullptr;
  IResultSet* rs = nullptr;
  IMessageMetadata* meta = nullptr;
  std::vector<unsigned char> buf;
  struct Coluna {
    std::string nome;
    unsigned tipo, subtipo, tamanho, offset, nullOffset;
    int escala;
  };
  std::vector<Coluna> cols;
  bool temLinha = false;
  // Decremented once in `fecha` and then cleared, so closing twice does not count twice.
  int* abertos = nullptr;  // open-cursor counter of the connection

  ~Impl() { fecha(); }
  void fecha() {
    if (abertos) {
      --*abertos;
      abertos = nullptr;
    }
    if (rs) {
      Status st;
      try {
        // A successful close releases the interface; when close fails, the interface is released
        // directly.
        rs->close(&st);
      } catch (const FbException&) {
        rs->release();
      }
      rs = nullptr;
    }
    if (meta) {
      meta->release();
      meta = nullptr;
    }
    temLinha = false;
  }
  const Coluna& col(int i) const {
    // Also throws after the last row, since `proxima` closes the cursor and clears `temLinha`.
    if (!temLinha) throw Erro("Nenhuma linha corrente");
    if (i < 0 || i >= static_cast<int>(cols.size())) throw Erro("Coluna inexistente: " + std::to_string(i));
    return cols[static_cast<size_t>(i)];
  }
  bool nulo(int i) const {
    const Coluna& c = col(i);
    // The null indicator is non-zero for null.
    return *reinterpret_cast<const int16_t*>(buf.data() + c.nullOffset) != 0;
  }
  std::string leBlob(const Coluna& c) const {
    ISC_QUAD id;
    std::memcpy(&id, buf.data() + c.offset, sizeof id);
    Vigia vigia(*cx);
    Status st;
    return Guarda([&] {
      // Opens the blob in the connection's current work transaction, starting one if needed, and
      // appends every segment read until the engine reports no more data.
      IBlob* blob = cx->anexo()->openBlob(&st, cx->transacao(), &id, 0, nullptr);
      std::string r;
      std::array<char, 32768> seg{};
      for (;;) {
        unsigned lido = 0;
        int rc = blob->getSegment(&st, static_cast<unsigned>(seg.size()), seg.data(), &lido);
        if (rc == IStatus::RESULT_NO_DATA) break;
        r.append(seg.data(), lido);
      }
      blob->close(&st);
      return r;
    });
  }
  // Integer value of an exact numeric column, with its scale.
  int64_t bruto(const Coluna& c) const {
    const unsigned char* p = buf.data() + c.offset;
    switch (c.tipo) {
      case kShort: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
      }
      case kLong: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
      }
      default: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
      }
    }
  }
  std::string texto(int i) const {
    const Coluna& c = col(i);
    // Null gives an empty string, so callers must check `nulo` to tell null from empty.
    if (nulo(i)) return {};
    const unsigned char* p = buf.data() + c.offset;
    switch (c.tipo) {
      case kText:
        // CHAR keeps its padding up to the declared length in bytes.
        return std::string(reinterpret_cast<const char*>(p), c.tamanho);
      case kVarying: {
        uint16_t len;
        std::memcpy(&len, p, sizeof len);
        return std::string(reinterpret_cast<const char*>(p + 2), len);
      }
      case kShort:
      case kLong:
      case kInt64:
        return FormataEscalado(bruto(c), c.escala);
      case kFloat: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return FormataDouble(f);
      }
      case kDouble:
      case kDFloat: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return FormataDouble(d);
      }
      case kBoolean:
        return *p ? "TRUE" : "FALSE";
      case kBlob:
        return leBlob(c);
      case kDate:
      case kTime:
      case kTimestamp: {
        IUtil* u = Master()->getUtilInterface();
        unsigned a = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, fr = 0;
        char out[48];
        if (c.tipo == kDate) {
          ISC_DATE dt;
          std::memcpy(&dt, p, sizeof dt);
          u->decodeDate(dt, &a, &m, &d);
          std::snprintf(out, sizeof out, "%04u-%02u-%02u", a, m, d);
        } else if (c.tipo == kTime) {
          ISC_TIME tm;
          std::memcpy(&tm, p, sizeof tm);
          u->decodeTime(tm, &h, &mi, &s, &fr);
          // The fraction is in ten-thousandths of a second, for example 13:05:07.2500.
          std::snprintf(out, sizeof out, "%02u:%02u:%02u.%04u", h, mi, s, fr);
        } else {
          ISC_TIMESTAMP ts;
          std::memcpy(&ts, p, sizeof ts);
          u->decodeDate(ts.timestamp_date, &a, &m, &d);
          u->decodeTime(ts.timestamp_time, &h, &mi, &s, &fr);
          std::snprintf(out, sizeof out, "%04u-%02u-%02u %02u:%02u:%02u.%04u", a, m, d, h, mi, s, fr);
        }
        return out;
      }
      default:
        throw Erro("Tipo de coluna não suportado (" + std::to_string(c.tipo) + ") em " + c.nome);
    }
  }
  int64_t inteiro(int i) const {
    const Coluna& c = col(i);
    // Null reads as 0.
    if (nulo(i)) return 0;
    switch (c.tipo) {
      case kShort:
      case kLong:
      case kInt64: {
        int64_t v = bruto(c);
        // A negative scale rounds half away from zero: NUMERIC stored 1250 at scale -2 is 12.5,
        // which gives 13. A positive scale multiplies by ten per step.
        if (c.escala < 0) return static_cast<int64_t>(std::llround(static_cast<double>(v) / PotenciaDez(-c.escala)));
        for (int k = 0; k < c.escala; ++k) v *= 10;
        return v;
      }
      case kBoolean:
        return buf[c.offset] ? 1 : 0;
      case kFloat:
      case kDouble:
      case kDFloat:
        // Floating values go through their text form and are rounded to the nearest integer.
        return static_cast<int64_t>(std::llround(std::stod(texto(i))));
      default: {
        // Other types must parse entirely as an integer after trimming: ' 42 ' gives 42, and '12a'
        // or a date throws.
        std::string s = Trim(texto(i));
        int64_t v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          throw Erro("'" + s + "' não é um valor inteiro válido (" + c.nome + ")");
        return v;
      }
    }
  }
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
// Destroying a cursor closes it, which decrements the connection's open-cursor count.
Cursor::~Cursor() { fecha(); }

bool Cursor::proxima() {
  if (!impl_ || !impl_->rs) return false;
  Vigia vigia(*impl_->cx);
  Status st;
  return Guarda([&] {
    // At end of data the cursor closes at once, so the connection's count drops before the object
    // is destroyed, and a commit after the last row ends the transaction fully.
    int rc = impl_->rs->fetchNext(&st, impl_->buf.data());
    impl_->temLinha = rc == IStatus::RESULT_OK;
    if (!impl_->temLinha) impl_->fecha();
    return impl_->temLinha;
  });
}

void Cursor::fecha() {
  if (impl_) impl_->fecha();
}

bool Cursor::temColuna(std::string_view nome) const {
  std::string n = Trim(nome);
  // Names are compared trimmed and without regard to case, against the alias, or the field name
  // when there is no alias.
  return std::any_of(impl_->cols.begin(), impl_->cols.end(), [&](auto& c) { return IguaisSemCaixa(c.nome, n); });
}

int Cursor::indice(std::string_view nome) const {
  std::string n = Trim(nome);
  for (size_t i = 0; i < impl_->cols.size(); ++i)
    if (IguaisSemCaixa(impl_->cols[i].nome, n)) return static_cast<int>(i);
  throw Erro("Campo '" + n + "' não encontrado");
}

int Cursor::colunas() const { return static_cast<int>(impl_->cols.size()); }
bool Cursor::nulo(int i) const { return impl_->nulo(i); }
std::string Cursor::texto(int i) const { return impl_->texto(i); }
int64_t Cursor::inteiro(int i) const { return impl_->inteiro(i); }
bool Cursor::booleano(int i) const {
  const auto& c = impl_->col(i);
  if (impl_->nulo(i)) return false;
  // Null is false. Text is true for T, S, 1, TRUE or Y after trimming and upper-casing, so 'N' is
  // false. Other types go through `inteiro`, so NUMERIC 0.4 rounds to 0 and is false.
  if (c.tipo == kBoolean) return impl_->buf[c.offset] != 0;
  if (c.tipo == kText || c.tipo == kVarying) {
    std::string s = MaiusculasAscii(Trim(impl_->texto(i)));
    return s == "T" || s == "S" || s == "1" || s == "TRUE" || s == "Y";
  }
  return impl_->inteiro(i) != 0;
}

// ---------------------------------------------------------------------------
// Consulta

struct Consulta::Impl {
  Conexao* cx;
  std::string sql;          // as given
  std::string sqlPosicional;
  // Empty when the SQL uses only `?`; then values can be set only by position.
  std::vector<std::string> nomes;
  std::vector<Valor> valores;
  IStatement* stmt = nullptr;

  ~Impl() {
    if (stmt) {
      Status st;
      try {
        stmt->free(&st);
      } catch (const FbException&) {
        stmt->release();
      }
    }
  }
  void prepara() {
    if (stmt) return;
    Vigia vigia(*cx);
    Status st;
    Guarda([&] {
      // Prepared in the work transaction with the output metadata fetched up front.
      stmt = cx->anexo() ? cx->anexo()->prepare(&st, cx->transacao(), 0, sqlPosicional.c_str(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA)
                         : nullptr;
    });
    if (!stmt) throw Erro("A conexão com " + cx->parametros().database + " não está aberta");
    unsigned n = Guarda([&] {
      IMessageMetadata* m = stmt->getInputMetadata(&st);
      unsigned c = m->getCount(&st);
      m->release();
      return c;
    });
    // When names were mapped, the count must match, so SQL mixing `?` and `:name` fails: ":A … ?"
    // gives one name but two parameters.
    if (!nomes.empty() && n != nomes.size())
      throw Erro("Número de parâmetros inesperado em: " + sql);
    // Every position starts with a default `Valor` and keeps its value across executions until it
    // is redefined or cleared.
    valores.resize(n);
  }
};

// Preparing in the constructor makes invalid SQL or a closed connection throw here.
Consulta::Consulta(Conexao& conexao, std::string_view sql) : impl_(std::make_unique<Impl>()) {
  impl_->cx = &conexao;
  impl_->sql = std::string(sql);
  impl_->sqlPosicional = MapeiaParametros(sql, impl_->nomes);
  impl_->prepara();
}

Consulta::Consulta(Consulta&&) noexcept = default;
Consulta& Consulta::operator=(Consulta&&) noexcept = default;
Consulta::~Consulta() = default;

int Consulta::parametros() const { return static_cast<int>(impl_->valores.size()); }

void Consulta::define(int posicao, Valor v) {
  // Positions count from 0; the message shows them counting from 1.
  if (posicao < 0 || posicao >= parametros())
    throw Erro("Parâmetro " + std::to_string(posicao + 1) + " inexistente em: " + impl_->sql);
  impl_->valores[static_cast<size_t>(posicao)] = std::move(v);
}

void Consulta::define(std::string_view nome, Valor v) {
  // The name is trimmed, upper-cased and stripped of a leading ':'. Every position using the name
  // is set, and with purely positional SQL any name throws.
  std::string n = MaiusculasAscii(Trim(nome));
  if (!n.empty() && n[0] == ':') n.erase(0, 1);
  bool achou = false;
  for (size_t i = 0; i < impl_->nomes.size(); ++i) {
    if (impl_->nomes[i] == n) {
      impl_->valores[i] = v;
      achou = true;
    }
  }
  if (!achou) throw Erro("Parâmetro '" + n + "' inexistente em: " + impl_->sql);
}

void Consulta::limpaParametros() {
  // Every parameter becomes null again.
  for (auto& v : impl_->valores) v = std::monostate{};
}

Cursor Consulta::abre() {
  Vigia vigia(*impl_->cx);
  Status st;
  auto c = std::make_unique<Cursor::Impl>();
  c->cx = impl_->cx;
  MensagemEntrada in;
  // The input message is built on each call from the current values, and the engine takes them
  // when the cursor opens.
  MontaEntrada(*impl_->cx, impl_->stmt, impl_->valores, in);
  Guarda([&] {
    c->meta = impl_->stmt->getOutputMetadata(&st);
    unsigned n = c->meta->getCount(&st);
    c->cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
      Cursor::Impl::Coluna col;
      const char* alias = c->meta->getAlias(&st, i);
      col.nome = Trim(alias && *alias ? alias : c->meta->getField(&st, i));
      col.tipo = c->meta->getType(&st, i) & ~1u;
      col.subtipo = static_cast<unsigned>(c->meta->getSubType(&st, i));
      col.tamanho = c->meta->getLength(&st, i);
      col.escala = c->meta->getScale(&st, i);
      col.offset = c->meta->getOffset(&st, i);
      col.nullOffset = c->meta->getNullOffset(&st, i);
      c->cols.push_back(col);
    }
    c->buf.assign(c->meta->getMessageLength(&st), 0);
    c->rs = impl_->stmt->openCursor(&st, impl_->cx->transacao(), in.meta, in.meta ? in.buf.data() : nullptr,
                                    c->meta, 0);
  });
  // Counted only after the cursor opened; if opening throws, `abertos` is still null and nothing
  // is decremented.
  c->abertos = impl_->cx->contadorCursores();
  ++*c->abertos;
  return Cursor(std::move(c));
}

bool Consulta::vazia() {
  Cursor c = abre();
  // True when the query returns no row; the cursor is closed on return.
  return !c.proxima();
}

void Consulta::executa() {
  Vigia vigia(*impl_->cx);
  Status st;
  unsigned tipo = Guarda([&] { return impl_->stmt->getType(&st); });
  // Selects are opened and read to the end with their rows discarded; other statements go through
  // `executaPreparado`, so its COMMIT, ROLLBACK, DDL and commit-policy handling applies.
  if (tipo == kStmtSelect || tipo == kStmtSelectForUpd) {
    Cursor c = abre();
    while (c.proxima()) {
    }
    return;
  }
  MensagemEntrada in;
  MontaEntrada(*impl_->cx, impl_->stmt, impl_->valores, in);
  impl_->cx->executaPreparado(impl_->stmt, impl_->sql, in.meta, in.meta ? in.buf.data() : nullptr);
}

}  // namespace zyl::db
