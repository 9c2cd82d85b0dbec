#include "ledger/pertinencia.h"

#include "frame/text.h"
#include "model/schema.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

// "<saldo> = <saldo> + CASE WHEN <pertence> THEN <valor> ELSE 0 END, "
void acrescimo(Sql& sql, const char* saldo, const Sql& pertence, const Sql& valor) {
  sql << saldo << " = " << saldo << " + CASE WHEN ";
  sql.append(pertence) << " THEN ";
  sql.append(valor) << " ELSE 0 END, ";
}

// The row's code is a prefix of `code` (equal codes included) without regard to case: its
// folded code is one of the folded prefixes of `code`, the empty one included.
Sql prefixoDe(const char* coluna, const std::string& code) {
  const std::string folded = text::lowerAscii(code);
  Sql sql(std::string("lower(") + coluna + ") IN (");
  for (size_t k = 0; k <= folded.size(); ++k) {
    if (k < folded.size() && (static_cast<unsigned char>(folded[k]) & 0xC0) == 0x80) continue;
    if (k > 0) sql << ", ";
    sql.bind(folded.substr(0, k));
  }
  sql << ")";
  return sql;
}

Sql igual(const char* coluna, engine::Value v) {
  Sql sql(std::string(coluna) + " = ");
  sql.bind(std::move(v));
  return sql;
}

}  // namespace

Sql acrescimosNasDimensoes(const Dimensoes& d, const Sql& valor) {
  Sql sql;
  acrescimo(sql, "SaldoConta", prefixoDe("CodConta", d.conta), valor);
  acrescimo(sql, "SaldoRecDesp",
            ehTipoTransferencia(d.recDesp) ? igual("CodRecDesp", schema::kTransferType)
                                           : prefixoDe("CodRecDesp", d.recDesp),
            valor);
  if (!d.centro.empty())
    acrescimo(sql, "SaldoCentroCusto", prefixoDe("CodCentroCusto", d.centro), valor);
  if (d.parceiro != 0)
    acrescimo(sql, "SaldoParceiroComl", igual("IdParceiroComl", int64_t{d.parceiro}), valor);
  sql << "SaldoGlobal = SaldoGlobal + ";
  sql.append(valor);
  return sql;
}

}  // namespace fluxora::ledger
