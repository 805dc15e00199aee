#include "testsupport/sem_formato.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace zyl::teste {

namespace {

uint16_t U16(const std::vector<unsigned char>& d, size_t p) { return static_cast<uint16_t>(d[p] | (d[p + 1] << 8)); }

bool Identificador(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

}  // namespace

int TiraFormato(const std::string& arquivo, const std::string& tabela) {
  std::vector<unsigned char> d;
  {
    std::ifstream in(arquivo, std::ios::binary);
    d.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (d.size() < 64) return 0;
  const size_t pagina = U16(d, 16);
  if (pagina < 1024) return 0;
  constexpr unsigned kPaginaDados = 5, kRdbRelations = 6;
  // Record header of on-disk structure 12: transaction (4), back page (4),
  // back line (2), flags (2), format (1); 16 bytes with long transaction
  // numbers. The data that follows is run-length compressed (a positive
  // control byte: so many literal bytes follow); it begins with the null
  // flags, one bit per field in field-id order: RDB$FORMAT is field 6.
  constexpr uint16_t kNaoSimples = 0x1 | 0x2 | 0x4 | 0x8;  // deleted, chain, fragment, incomplete
  constexpr uint16_t kTransacaoLonga = 0x400;
  int alterados = 0;
  for (size_t base = 0; base + pagina <= d.size(); base += pagina) {
    if (d[base] != kPaginaDados || U16(d, base + 20) != kRdbRelations) continue;
    const unsigned n = U16(d, base + 22);
    for (unsigned i = 0; i < n; ++i) {
      const size_t pos = base + 24 + 4 * i;
      if (pos + 4 > base + pagina) break;
      const size_t off = U16(d, pos), len = U16(d, pos + 2);
      if (off == 0 || len < 16 || off + len > pagina) continue;
      const unsigned char* r = d.data() + base + off;
      const uint16_t flags = static_cast<uint16_t>(r[10] | (r[11] << 8));
      if (flags & kNaoSimples) continue;
      // The stored name, followed by its padding (or the end of the record).
      const unsigned char* fim = r + len;
      const unsigned char* achado = std::search(r, fim, tabela.begin(), tabela.end());
      if (achado == fim) continue;
      const unsigned char* depois = achado + tabela.size();
      if (depois < fim && *depois < 0x80 && Identificador(*depois)) continue;
      if (achado > r && Identificador(achado[-1])) continue;
      const size_t cabecalho = (flags & kTransacaoLonga) ? 16 : 13;
      const auto controle = static_cast<signed char>(r[cabecalho]);
      if (controle <= 0) continue;
      d[base + off + cabecalho + 1] |= 0x40;
      ++alterados;
    }
  }
  if (alterados > 0) {
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  }
  return alterados;
}

}  // namespace zyl::teste
