#include "fluxora/fluxora.h"

#include "corrections/correcoes_ops.h"
#include "frame/convert.h"
#include "frame/cursor_impl.h"
#include "frame/password.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "ledger/lancamento_ops.h"
#include "model/schema.h"
#include "settlement/baixa_ops.h"
#include "transfers/transferencia_ops.h"

namespace fluxora {

namespace {

// The platform's type mismatch, for a parameter that cannot be what it stands for.
constexpr int32_t kTiposIncompativeis = 13;

// Logs the user in on the open database: the row of the login whose password verifies. A login
// held by more than one row (a file made before logins were unique) is refused once the password
// verifies: which row's password and rights would count cannot be told, and a password changed
// on one row would leave the other one working.
void logIn(engine::Connection& db, const std::string& login, const std::string& senha) {
  engine::Sql sql("SELECT Id, Senha, Inativo, DesUsuario FROM Usuarios WHERE IdLogin = ");
  sql.bind(login) << " ORDER BY Id";
  Recordset rs = AbrirRecordset(db, sql);
  // With no row the loop below is skipped, so an unknown login ends in the same message as a wrong
  // password.
  if (rs.RecordCount() == 0) password::verifyNothing(senha);
  for (; !rs.EOF_(); rs.MoveNext()) {
    if (!password::verify(NullToStr(rs.Field("Senha")), senha)) continue;
    // The count covers every row of the login, not just the matching ones: with two rows and a
    // password that fits only the second, access is still refused.
    if (rs.RecordCount() > 1)
      RaiseError(FX_ERRO_LOGIN,
                 "Este login está em mais de um cadastro de usuário: o acesso fica bloqueado até "
                 "que o administrador deixe um só.");
    // Tested after the password, so a wrong password on a disabled user gets the general message.
    // The session's user is filled in only once this has passed.
    if (VarToBool(rs.Field("Inativo"))) RaiseError(FX_ERRO_LOGIN, "Usuário desativado.");
    Session& s = threadSession();
    s.userId = toInt32(rs.Field("Id"));
    s.userName = toStr(rs.Field("DesUsuario"));
    return;
  }
  RaiseError(FX_ERRO_LOGIN, "Informação de senha ou usuário incorreta.");
}

// The engine's options for the database, with the host's options in place of the settings they
// name.
engine::OpenOptions opcoesDoBanco(const std::string& caminho, const OpcoesDeConexao& opcoes) {
  const std::optional<std::string>& senha = opcoes.SenhaBancoDeDados;
  // The engine's interface to the server takes NUL-terminated texts: a NUL would cut it short.
  if (senha && senha->find('\0') != std::string::npos)
    RaiseError(kTiposIncompativeis, "O texto de 'SenhaBancoDeDados' contém o caractere nulo.");
  return senha ? databaseOptionsWithPassword(caminho, *senha) : databaseOptions(caminho);
}

bool isRecordsetType(int32_t t) {
  return t == dbOpenTable || t == dbOpenDynaset || t == dbOpenSnapshot || t == dbOpenForwardOnly ||
         t == dbOpenDynamic;
}

}  // namespace

Fluxora::~Fluxora() {
  liberarFachada();
}

void Fluxora::InicializarFX(const std::string& CaminhoBancoDeDados, const std::string& IdUsuario,
                            const std::string& SenhaUsuario) {
  InicializarFX(CaminhoBancoDeDados, IdUsuario, SenhaUsuario, OpcoesDeConexao{});
}

void Fluxora::InicializarFX(const std::string& CaminhoBancoDeDados, const std::string& IdUsuario,
                            const std::string& SenhaUsuario, const OpcoesDeConexao& Opcoes) {
  const OperacaoDaFachada operacao(FX_ERRO_LOGIN, "em Fluxora_InicializarFX");
  CloseDatabase();
  try {
    exigirTextoLegivel(CaminhoBancoDeDados, kTiposIncompativeis, "CaminhoBancoDeDados");
    exigirTextoLegivel(IdUsuario, kTiposIncompativeis, "IdUsuario");
    const engine::OpenOptions opcoes = opcoesDoBanco(CaminhoBancoDeDados, Opcoes);
    Session& s = threadSession();
    s.db = engine::open(opcoes);
    logIn(*s.db, IdUsuario, SenhaUsuario);
    // A ledger made before the tables of the newer features gets them on its first login.
    schema::atualizar(*s.db, opcoes.readRole);
  } catch (...) {
    CloseDatabase();
    rethrowStamped("em Fluxora_InicializarFX");
  }
}

Recordset Fluxora::AbrirRecordsetFX(const std::string& SQL, int32_t Tipo) {
  // A query's refusal where no operation number fits takes the engine's "library routine called
  // out of sequence".
  const OperacaoDaFachada operacao(engine::kCodeMisuse, "em Fluxora.AbrirRecordsetFX");
  return withStamp("em Fluxora.AbrirRecordsetFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    if (!isRecordsetType(Tipo)) throw FluxoraError(3001, "Argumento inválido.");
    exigirTextoLegivel(SQL, kTiposIncompativeis, "SQL");
    return toRecordset(db.queryReadOnly(SQL));
  });
}

Cursor Fluxora::AbrirCursorFX(const std::string& SQL) {
  const OperacaoDaFachada operacao(engine::kCodeMisuse, "em Fluxora.AbrirCursorFX");
  return withStamp("em Fluxora.AbrirCursorFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    exigirTextoLegivel(SQL, kTiposIncompativeis, "SQL");
    return Cursor(std::make_unique<Cursor::Impl>(db.openReadOnly(SQL)));
  });
}

CLancamento Fluxora::FazerLancamentoFX(DateTime DataPrevisao, DateTime DataReferencia,
                                       Currency Valor, const std::string& Historico,
                                       const std::string& CodConta, const std::string& CodRecDesp,
                                       const std::string& CodCentroDeCusto, int32_t IdParceiroComl,
                                       const std::string& Documento) {
  const OperacaoDaFachada operacao(FX_ERRO_LANCAMENTO, "em Fluxora.FazerLancamentoFX 10000");
  return comNumeroDaOperacao(FX_ERRO_LANCAMENTO, [&] {
    return ledger::FazerLancamento(DataPrevisao, DataReferencia, Valor, Historico, CodConta,
                                   CodRecDesp, CodCentroDeCusto, IdParceiroComl, Documento);
  });
}

void Fluxora::ExcluirLancamentoFX(int32_t IdLancamento, int32_t IdConcorrencia) {
  const OperacaoDaFachada operacao(FX_ERRO_EXCLUSAO, " Em Fluxora.ExcluirLancamentoFX");
  comNumeroDaOperacao(FX_ERRO_EXCLUSAO,
                      [&] { corrections::ExcluirLancamento(IdLancamento, IdConcorrencia); });
}

std::shared_ptr<CLancamento> Fluxora::BaixarLancamentoFX(CBaixa& Baixa) {
  const OperacaoDaFachada operacao(FX_ERRO_BAIXA, "em Fluxora.BaixarLancamentoFX");
  return comNumeroDaOperacao(FX_ERRO_BAIXA, [&] { return settlement::BaixarLancamento(Baixa); });
}

std::vector<CLancamento> Fluxora::FazerTransferenciaFX(const CTransferencia& Transferencia) {
  const OperacaoDaFachada operacao(FX_ERRO_TRANSFERENCIA, "em Fluxora.FazerTransferenciaFX");
  return comNumeroDaOperacao(FX_ERRO_TRANSFERENCIA,
                             [&] { return transfers::FazerTransferencia(Transferencia); });
}

void Fluxora::EstornarLancamentoFX(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                                   int32_t IdConcorrencia) {
  const OperacaoDaFachada operacao(FX_ERRO_ESTORNO, "em Fluxora.EstornarLancamentoFX");
  comNumeroDaOperacao(FX_ERRO_ESTORNO, [&] {
    corrections::EstornarLancamento(HistoricoDoEstorno, IdLancamento, IdConcorrencia);
  });
}

}  // namespace fluxora
