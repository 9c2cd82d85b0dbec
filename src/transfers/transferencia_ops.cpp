#include "transfers/transferencia_ops.h"

#include <optional>

#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/chave.h"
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

// The pairing row of the two halves.
Sql pareamento(int32_t saida, int32_t entrada) {
  Sql sql("INSERT INTO Transferencias (SerialSai, SerialEntra) VALUES (");
  sql.bind(int64_t{saida}) << ", ";
  sql.bind(int64_t{entrada}) << ")";
  sql.planOnce();
  return sql;
}

// Posts one half: reads the serial and the balances in force at the date (the outgoing half
// before the transaction, which it then begins, reading them again there when another
// workstation committed meanwhile; the incoming half inside it), claims the serial, inserts the
// row and its history from the usable account and shifts the later balances; the incoming half,
// given the outgoing one's Id, also writes the pairing row. Returns the half's Id.
int32_t lancarMetade(engine::Connection& db, CDaoTrans& trans, const Metade& m, DateTime data,
                     int32_t saida = 0) {
  const int64_t vs = m.valor.cents();
  const ledger::Dimensoes d{m.conta, schema::kTransferType, "", 0};
  ledger::SerialESaldos lidos = ledger::ParQrySerialESaldos(db, 0, "", m.conta, d.recDesp, data);
  auto montar = [&] {
    CLancamento e =
        ledger::novaEntrada(d, vs, lidos, data, Variant(data.dateOnly()), FX_ERRO_TRANSFERENCIA);
    e.Documento(m.documento);
    e.Realizado("?");
    e.Transferencia(m.marca);
    return e;
  };
  CLancamento e = montar();
  if (m.marca == kSaida) {
    testhook::reach("transferencia.antes-da-transacao");
    ledger::Releitura releitura(db, ledger::LeituraDeSaldos::noFimDoDia(db, d, data, true));
    trans.BegTrans(releitura.junto());
    if (std::optional<ledger::SerialESaldos> atuais = releitura.seMudou(lidos.saldos)) {
      lidos = *atuais;
      e = montar();
    }
  }

  engine::Batch escrita(db);
  const size_t serial = escrita.add(ledger::reivindicacaoDoSerial(lidos.serial));
  const size_t linha = escrita.add(ledger::NovaLinha(e)
                                       .com("Historico", m.historico)
                                       .inserirSe(mestres::contaUtilizavel(m.conta)));
  const size_t historico = escrita.add(historico::formaTransferenciaNova(e, m.historico));
  const size_t deslocamento =
      escrita.add(ledger::deslocamentoDosSaldosPosteriores(d, vs, e.DataId()));
  std::optional<size_t> par;
  if (saida != 0) par = escrita.add(pareamento(saida, e.Id()));
  escrita.run();
  ledger::exigirSerialReivindicado(trans, escrita.changed(serial), FX_ERRO_TRANSFERENCIA);
  if (escrita.changed(linha) < 1)
    RaiseError(FX_ERRO_TRANSFERENCIA, twoLines(m.mensagemInsercao, kCausaConta));
  if (escrita.changed(historico) < 1)
    RaiseError(FX_ERRO_TRANSFERENCIA,
               twoLines("Não foi possível gravar o histórico da transferência. Transferência "
                        "cancelada.",
                        kCausaConta));
  escrita.changed(deslocamento);
  if (par) escrita.changed(*par);
  return e.Id();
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
        t.DataDaTransferencia(), saida);
    trans.ComTrans();
    return carregarMetades(db, saida, entrada);
  });
}

}  // namespace fluxora::transfers
