#include "fluxora/fluxora.h"

#include "corrections/correcoes_ops.h"
#include "frame/convert.h"
#include "frame/password.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "ledger/lancamento_ops.h"
#include "settlement/baixa_ops.h"
#include "transfers/transferencia_ops.h"

namespace fluxora {

namespace {

// Logs the user in on the open database: the row of the login whose password verifies. A login
// held by more than one row (a file made before logins were unique) is refused once the password
// verifies: which row's password and rights would count cannot be told, and a password changed
// on one row would leave the other one working.
void logIn(engine::Connection& db, const std::string& login, const std::string& senha) {
  engine::Sql sql("SELECT Id, Senha, Inativo, DesUsuario FROM Usuarios WHERE IdLogin = ");
  sql.bind(login) << " ORDER BY Id";
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) password::verifyNothing(senha);
  for (; !rs.EOF_(); rs.MoveNext()) {
    if (!password::verify(NullToStr(rs.Field("Senha")), senha)) continue;
    if (rs.RecordCount() > 1)
      RaiseError(FX_ERRO_LOGIN,
                 "Este login está em mais de um cadastro de usuário: o acesso fica bloqueado até "
                 "que o administrador deixe um só.");
    if (VarToBool(rs.Field("Inativo"))) RaiseError(FX_ERRO_LOGIN, "Usuário desativado.");
    Session& s = threadSession();
    s.userId = toInt32(rs.Field("Id"));
    s.userName = toStr(rs.Field("DesUsuario"));
    return;
  }
  RaiseError(FX_ERRO_LOGIN, "Informação de senha ou usuário incorreta.");
}

bool isRecordsetType(int32_t t) {
  return t == dbOpenTable || t == dbOpenDynaset || t == dbOpenSnapshot || t == dbOpenForwardOnly ||
         t == dbOpenDynamic;
}

}  // namespace

Fluxora::~Fluxora() {
  CloseDatabase();
}

void Fluxora::InicializarFX(const std::string& CaminhoBancoDeDados, const std::string& IdUsuario,
                            const std::string& SenhaUsuario) {
  CloseDatabase();
  try {
    Session& s = threadSession();
    s.db = engine::open(databaseOptions(CaminhoBancoDeDados));
    logIn(*s.db, IdUsuario, SenhaUsuario);
  } catch (...) {
    CloseDatabase();
    rethrowStamped("em Fluxora_InicializarFX");
  }
}

Recordset Fluxora::AbrirRecordsetFX(const std::string& SQL, int32_t Tipo) {
  return withStamp("em Fluxora.AbrirRecordsetFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    if (!isRecordsetType(Tipo)) throw FluxoraError(3001, "Argumento inválido.");
    return toRecordset(db.queryReadOnly(SQL));
  });
}

CLancamento Fluxora::FazerLancamentoFX(DateTime DataPrevisao, DateTime DataReferencia,
                                       Currency Valor, const std::string& Historico,
                                       const std::string& CodConta, const std::string& CodRecDesp,
                                       const std::string& CodCentroDeCusto, int32_t IdParceiroComl,
                                       const std::string& Documento) {
  return comNumeroDaOperacao(FX_ERRO_LANCAMENTO, [&] {
    return ledger::FazerLancamento(DataPrevisao, DataReferencia, Valor, Historico, CodConta,
                                   CodRecDesp, CodCentroDeCusto, IdParceiroComl, Documento);
  });
}

void Fluxora::ExcluirLancamentoFX(int32_t IdLancamento, int32_t IdConcorrencia) {
  comNumeroDaOperacao(FX_ERRO_EXCLUSAO,
                      [&] { corrections::ExcluirLancamento(IdLancamento, IdConcorrencia); });
}

std::shared_ptr<CLancamento> Fluxora::BaixarLancamentoFX(CBaixa& Baixa) {
  return comNumeroDaOperacao(FX_ERRO_BAIXA, [&] { return settlement::BaixarLancamento(Baixa); });
}

std::vector<CLancamento> Fluxora::FazerTransferenciaFX(const CTransferencia& Transferencia) {
  return comNumeroDaOperacao(FX_ERRO_TRANSFERENCIA,
                             [&] { return transfers::FazerTransferencia(Transferencia); });
}

void Fluxora::EstornarLancamentoFX(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                                   int32_t IdConcorrencia) {
  comNumeroDaOperacao(FX_ERRO_ESTORNO, [&] {
    corrections::EstornarLancamento(HistoricoDoEstorno, IdLancamento, IdConcorrencia);
  });
}

}  // namespace fluxora
