#include "ledger/pertinencia.h"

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

// The row's code is a prefix of `code`: the text comparison takes the column's collation.
Sql prefixoDe(const char* coluna, const std::string& code) {
  Sql sql("substr(");
  sql.bind(code) << ", 1, length(" << coluna << ")) = " << coluna;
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
