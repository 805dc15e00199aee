#pragma once
// Thin RAII layer over the Firebird object-oriented client API.
//
// A `Conexao` owns one attachment and one work transaction. Queries and
// statements run in that transaction, so a lookup sees every earlier
// successful statement. A DDL statement is run and committed in a
// transaction of its own (after committing the work done so far), because
// Firebird applies most DDL only at commit: an error that would only show at
// commit (a unique index over duplicate values, SET NOT NULL over NULLs) is
// then reported by the statement itself and never takes other work with it.
// "COMMIT [WORK]" and "ROLLBACK [WORK]" act on the work transaction. Closing
// the connection commits what is left.
//
// Unless a connection character set is given (`ParametrosConexao::charset`),
// text passes as the database stores it, byte for byte. Every transaction
// waits at most `ParametrosConexao::esperaBloqueio` seconds for a lock held
// by another connection (ErroBloqueio). File names go to the client library
// as UTF-8 when they are valid UTF-8.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace zyl::db {

// An error of the client library or the server; `what()` holds every status
// line of the server's message, joined by '\n'.
class Erro : public std::runtime_error {
 public:
  explicit Erro(const std::string& msg) : std::runtime_error(msg) {}
};

// A statement, query or commit that waited the connection's
// `esperaBloqueio` seconds for a lock held by another connection and gave
// up; the message names the waiting, then the server's message.
class ErroBloqueio : public Erro {
 public:
  using Erro::Erro;
};

// Told, from a watchdog thread, that a call to the server made through a
// connection has been running for two seconds or more (a text, once a
// second), and, from the calling thread, with an empty text when that call
// ends. Must be thread-safe and quick.
using ObservadorEspera = std::function<void(const std::string& texto)>;

struct ParametrosConexao {
  std::string database = "database.fdb";  // plain path (embedded), host:path or host/port:path
  std::string usuario = "sysdba";
  std::string senha;                      // plain password
  std::string role = "RoleName";
  // Seconds a statement (or a commit) waits for a lock held by another
  // connection before it fails (isc_tpb_lock_timeout, on every transaction
  // the connection starts); 0 waits for ever.
  int esperaBloqueio = 60;
  // Connection character set (lc_ctype); empty: none, text passes byte for
  // byte as the database stores it.
  std::string charset;
  // USER_SESSION context variables (name, value) set on every attachment,
  // also when the connection is opened again (the mark of an update run).
  std::vector<std::pair<std::string, std::string>> contextoSessao;
};

// How statements given to `Conexao::executa` are committed.
enum class PoliticaCommit {
  Trabalho,      // shared work transaction, DDL committed at once (default)
  PorComando,    // every successful statement committed at once
};

// A parameter value. Text is passed as bytes; std::monostate is NULL.
struct Memo {
  std::string texto;  // bound as a blob when the parameter is a blob, else as text
};
using Valor = std::variant<std::monostate, int64_t, std::string, Memo>;

class Conexao;
class Consulta;

// The current row of an open cursor. Column lookups ignore case.
class Cursor {
 public:
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;
  ~Cursor();

  // Moves to the next row; false at end of data.
  bool proxima();
  void fecha();

  bool temColuna(std::string_view nome) const;
  int indice(std::string_view nome) const;  // throws Erro when missing
  int colunas() const;

  bool nulo(std::string_view nome) const { return nulo(indice(nome)); }
  bool nulo(int i) const;
  // Text of the value: strings as stored (CHAR keeps its padding), numbers in
  // decimal (scaled numbers with their decimals), text blobs read whole.
  // NULL gives "".
  std::string texto(std::string_view nome) const { return texto(indice(nome)); }
  std::string texto(int i) const;
  // Integer value (NULL gives 0; a scaled number is rounded; text is parsed).
  int64_t inteiro(std::string_view nome) const { return inteiro(indice(nome)); }
  int64_t inteiro(int i) const;
  bool booleano(std::string_view nome) const { return booleano(indice(nome)); }
  bool booleano(int i) const;

 private:
  friend class Consulta;
  struct Impl;
  explicit Cursor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A prepared statement with positional ('?') or named (':NAME') parameters.
// Named parameters are mapped to positions outside string literals, quoted
// identifiers and comments; a name used twice takes the same value twice.
class Consulta {
 public:
  Consulta(Conexao& conexao, std::string_view sql);
  Consulta(Consulta&&) noexcept;
  Consulta& operator=(Consulta&&) noexcept;
  ~Consulta();

  int parametros() const;
  void define(int posicao, Valor v);                 // 0-based position
  void define(std::string_view nome, Valor v);       // named parameter, any case
  void limpaParametros();

  // Runs a statement that returns rows. The cursor must be closed (or
  // destroyed) before the query is opened again.
  Cursor abre();
  // Runs a statement that returns no rows.
  void executa();
  // True when the statement returns no rows for the current parameters.
  bool vazia();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Conexao {
 public:
  explicit Conexao(ParametrosConexao p = {}, PoliticaCommit politica = PoliticaCommit::Trabalho);
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;
  ~Conexao();  // commits what is left and detaches; never throws

  ParametrosConexao& parametros() { return params_; }
  const ParametrosConexao& parametros() const { return params_; }
  PoliticaCommit politica() const { return politica_; }
  // Changes how later statements are committed; work already done stays in
  // the work transaction until the next commit point.
  void definePolitica(PoliticaCommit politica);

  // Attaches; with a connection character set, also learns its id (text
  // parameters are then bound in it, so the engine transliterates); sets the
  // session's context variables.
  void abre();
  // Sets one USER_SESSION context variable now (when open) and on every
  // later attachment.
  void defineContexto(const std::string& nome, const std::string& valor);
  // Commits outstanding work, then detaches. Throws on a failed commit (the
  // attachment is detached all the same).
  void fecha();
  bool aberta() const { return att_ != nullptr; }

  // Runs one statement without parameters or result rows (see the class
  // comment for transactions). Throws Erro with the server's message.
  void executa(std::string_view sql);
  // Commits the work transaction (a new one starts with the next statement).
  void commit();
  void rollback();

  // The watchdog's observer of this connection's calls (none by default).
  void defineObservadorEspera(ObservadorEspera f) { observador_ = std::move(f); }
  const ObservadorEspera& observadorEspera() const { return observador_; }
  // Character set id of the connection character set (-1: none given).
  int charsetId() const { return charsetId_; }

  // Convenience: first column of the first row as text / integer.
  std::optional<std::string> valorTexto(std::string_view sql);

  // Low level, for Consulta: the work transaction (started on demand).
  Firebird::ITransaction* transacao();
  Firebird::IAttachment* anexo() const { return att_; }
  // Runs `sql` prepared as `stmt` (already prepared in the work transaction)
  // with the given input message; handles DDL and transaction statements.
  void executaPreparado(Firebird::IStatement* stmt, std::string_view sql,
                        Firebird::IMessageMetadata* inMeta, void* inBuf);
  int* contadorCursores() { return &cursores_; }

 private:
  void encerraTrabalho(bool confirma);
  Firebird::ITransaction* iniciaTransacao();
  ParametrosConexao params_;
  PoliticaCommit politica_;
  Firebird::IAttachment* att_ = nullptr;
  Firebird::ITransaction* tra_ = nullptr;
  ObservadorEspera observador_;
  int charsetId_ = -1;
  int cursores_ = 0;    // cursors open in the work transaction
  bool sujo_ = false;   // the work transaction has written something
};

// Replaces ':NAME' parameters by '?' outside literals, quoted identifiers and
// comments. `nomes` receives the upper-cased names in order of appearance.
std::string MapeiaParametros(std::string_view sql, std::vector<std::string>& nomes);

// Sets FIREBIRD_LOCK to a per-user directory when the engine's default lock
// directory is not writable. Called before the first attachment.
void PreparaAmbiente();

// The client library answers SIGINT and SIGTERM by shutting down every
// connection of the process at once ("connection shutdown"); a program that
// handles these signals itself (to stop at a safe point and report what was
// done) calls this once, after installing its own handlers: the library then
// refuses that shutdown and still calls the program's handlers.
void MantemConexoesAoReceberSinal();

// Creates an empty database (dialect 3, default page size) at `database`.
void CriaBase(const ParametrosConexao& p);

}  // namespace zyl::db
