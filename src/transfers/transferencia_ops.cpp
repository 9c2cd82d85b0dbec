#include "transfers/transferencia_ops.h"

#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/nova_linha.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "model/schema.h"

namespace fluxora::transfers {

namespace {

using engine::Sql;

const char* const kCausaConta = "Possível causa: a conta foi desativada.";

// The marks of the two halves in Lancamentos.Transferencia.
constexpr uint8_t kSaida = 1;
constexpr uint8_t kEntrada = 2;

// One half of the transfer: where it goes and what it writes.
struct Metade {
  std::string conta;
  Currency valor;  // signed: negative for the outgoing half
  std::string historico, documento;
  uint8_t marca;  // kSaida or kEntrada
  const char* mensagemInsercao;
};

// Posts one half: reads the serial and the balances in force at the date (the outgoing half
// before the transaction, which it then begins; the incoming half inside it), claims the serial,
// inserts the row and its history from the usable account, shifts the later balances and checks
// the balances it was built on. Returns the half's Id.
int32_t lancarMetade(engine::Connection& db, CDaoTrans& trans, const Metade& m, DateTime data) {
  const int64_t vs = m.valor.cents();
  const ledger::SerialESaldos lidos =
      ledger::ParQrySerialESaldos(db, 0, "", m.conta, schema::kTransferType, data);

  const ledger::Dimensoes d{m.conta, schema::kTransferType, "", 0};
  CLancamento e =
      ledger::novaEntrada(d, vs, lidos, data, Variant(data.dateOnly()), FX_ERRO_TRANSFERENCIA);
  e.Documento(m.documento);
  e.Realizado("?");
  e.Transferencia(m.marca);

  if (m.marca == kSaida) {
    testhook::reach("transferencia.antes-da-transacao");
    trans.BegTrans();
  }
  ledger::reivindicarOuRecusar(db, trans, lidos.serial, FX_ERRO_TRANSFERENCIA);

  const Sql conta = mestres::contaUtilizavel(m.conta);
  if (db.execute(ledger::NovaLinha(e).com("Historico", m.historico).inserirSe(conta)) < 1)
    RaiseError(FX_ERRO_TRANSFERENCIA, twoLines(m.mensagemInsercao, kCausaConta));
  if (db.execute(historico::formaTransferenciaNova(e, m.historico)) < 1)
    RaiseError(FX_ERRO_TRANSFERENCIA,
               twoLines("Não foi possível gravar o histórico da transferência. Transferência "
                        "cancelada.",
                        kCausaConta));

  ledger::deslocarSaldosPosteriores(db, d, vs, e.DataId());
  if (!ledger::VerificarApos(db, e.DataId(), " ", m.conta, schema::kTransferType, "", 0,
                             lidos.saldos.conta, lidos.saldos.recDesp, Currency(), Currency(),
                             lidos.saldos.global))
    RaiseError(FX_ERRO_TRANSFERENCIA,
               twoLines(msg::kModificadasSimultaneamente, msg::kTenteNovamente),
               ClasseDeErro::Concorrencia);
  return e.Id();
}

void registrarPar(engine::Connection& db, int32_t saida, int32_t entrada) {
  Sql sql("INSERT INTO Transferencias (SerialSai, SerialEntra) VALUES (");
  sql.bind(int64_t{saida}) << ", ";
  sql.bind(int64_t{entrada}) << ")";
  db.execute(sql);
}

// Both halves loaded from their rows, in ascending Id: the outgoing half first.
std::vector<CLancamento> carregarMetades(engine::Connection& db, int32_t saida, int32_t entrada) {
  Sql sql("SELECT * FROM Lancamentos WHERE Id IN (");
  sql.bind(int64_t{saida}) << ", ";
  sql.bind(int64_t{entrada}) << ") ORDER BY Id";
  Recordset rs = AbrirRecordset(db, sql);
  std::vector<CLancamento> metades;
  for (; !rs.EOF_(); rs.MoveNext()) metades.emplace_back().CarregarDeRegistro(rs);
  return metades;
}

}  // namespace

std::vector<CLancamento> FazerTransferencia(const CTransferencia& t) {
  return withStamp("em Fluxora.FazerTransferenciaFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    t.Validar();
    CHourGlass ampulheta;
    const Currency magnitude = t.Valor().abs();
    CDaoTrans trans(db);
    const int32_t saida = lancarMetade(
        db, trans,
        Metade{t.CodContaOrigem(), -magnitude, t.HistoricoSaida(), t.DocumentoSaida(), kSaida,
               "Não foi possível fazer o lançamento de saída. Transferência cancelada."},
        t.DataDaTransferencia());
    const int32_t entrada = lancarMetade(
        db, trans,
        Metade{t.CodContaDestino(), magnitude, t.HistoricoEntrada(), t.DocumentoEntrada(), kEntrada,
               "Não foi possível fazer o lançamento de entrada. Transferência cancelada."},
        t.DataDaTransferencia());
    registrarPar(db, saida, entrada);
    trans.ComTrans();
    return carregarMetades(db, saida, entrada);
  });
}

}  // namespace fluxora::transfers
