// Importing a statement: its new lines stored, nothing twice. A line is one already stored when
// its account and bank id agree; without a usable id (none, or one its file repeats) it is told
// apart by its content's fingerprint, counted as a multiset.
#include <sodium.h>

#include <algorithm>
#include <map>
#include <set>

#include "conciliacao/comum.h"
#include "conciliacao/linhas.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"

namespace fluxora {

namespace {

using conciliacao::recusar;
using engine::Sql;

constexpr size_t kLarguraDoIdBanco = 255, kLarguraDaDescricao = 400, kLarguraDoDocumento = 32;

// Blanks collapsed and letters in upper case: the same description however the bank spaced or
// cased it.
std::string normalizado(const std::string& s) {
  std::string r;
  for (char c : text::upper(text::trim(s))) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && !r.empty() && r.back() == ' ') continue;
    r += c;
  }
  return r;
}

// The fingerprint of a line's content: its day, amount, texts and numbers, not its bank id.
std::string impressao(const LinhaLida& l) {
  const std::string conteudo = l.Data.isoDate() + '\x1f' + std::to_string(l.Valor.cents()) +
                               '\x1f' + normalizado(l.Nome) + '\x1f' + normalizado(l.Memo) +
                               '\x1f' + normalizado(l.Documento) + '\x1f' +
                               normalizado(l.Referencia);
  unsigned char h[16];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(conteudo.data()),
                     conteudo.size(), nullptr, 0);
  char hex[2 * sizeof h + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

// Where the line is, for messages ("linha 12", "transação 3"; a host's line may not say).
std::string ondeEsta(const LinhaLida& l) {
  return l.Onde.empty() ? "linha" : l.Onde;
}

// A text of a line: UTF-8 without NUL, within its column's width.
void conferirTexto(const LinhaLida& l, const std::string& texto, size_t largura, const char* oQue) {
  if (!text::isCleanUtf8(texto))
    recusar("A " + ondeEsta(l) + ": " + oQue +
            " não é um texto UTF-8 (ou traz um caractere nulo).");
  if (text::length(texto) > largura)
    recusar("A " + ondeEsta(l) + ": " + oQue + " '" + texto + "' passa de " +
            std::to_string(largura) + " caracteres.");
}

// What a stored line keeps of a read one.
struct LinhaNova {
  size_t posicao;       // in the file's lines
  std::string idBanco;  // the usable id; empty for none
  std::string impressao;
};

class Importacao {
 public:
  Importacao(engine::Connection& db, const ExtratoLido& e, std::string conta)
      : db_(db), e_(e), conta_(std::move(conta)) {
    r_.Avisos = e.Avisos;
    r_.SaldoExtrato = e.Saldo;
    r_.DataSaldo = e.DataDoSaldo;
  }

  ResultadoDoExtrato importar(bool simular, bool trocarContaBancaria) {
    for (const LinhaLida& l : e_.Linhas) conferir(l);
    testhook::reach("conciliacao.antes-da-importacao");
    CDaoTrans trans(db_);
    trans.BegTrans();
    conferirContaBancaria(trocarContaBancaria);
    avisarArquivoRepetido();
    classificar();
    if (!simular) gravar();
    if (simular) {
      trans.RollBack();
    } else {
      trans.ComTrans();
    }
    return r_;
  }

 private:
  void conferir(const LinhaLida& l) {
    if (l.Data.isZero()) recusar("A " + ondeEsta(l) + " não tem data.");
    conferirTexto(l, l.IdBanco, kLarguraDoIdBanco, "o identificador");
    conferirTexto(l, l.Nome, kLarguraDaDescricao, "a descrição");
    conferirTexto(l, l.Memo, kLarguraDaDescricao, "o memorando");
    conferirTexto(l, l.Documento, kLarguraDoDocumento, "o documento");
    conferirTexto(l, l.Referencia, kLarguraDoDocumento, "a referência");
  }

  // The account's bank account, recorded at its first statement that names one.
  void conferirContaBancaria(bool trocar) {
    if (e_.ContaBancaria.empty()) return;
    Sql deOutra("SELECT CodConta FROM ContasDoExtrato WHERE ContaBancaria = ");
    deOutra.bind(e_.ContaBancaria) << " AND CodConta <> ";
    deOutra.bind(conta_);
    if (auto c = db_.open(deOutra); c->next())
      recusar("A conta bancária " + e_.ContaBancaria + " do extrato já é a da conta " + c->text(0) +
              ", não a da conta " + conta_ + ": confira o arquivo e a conta informada.");
    Sql sql("SELECT ContaBancaria FROM ContasDoExtrato WHERE CodConta = ");
    sql.bind(conta_);
    auto c = db_.open(sql);
    if (!c->next()) {
      db_.execute(Sql("INSERT INTO ContasDoExtrato (CodConta, ContaBancaria, IdUsuario, "
                      "DataHora) VALUES ")
                      .values({conta_, e_.ContaBancaria, int64_t{threadSession().userId},
                               DataSQL(DateTime::now(), 1)}));
      r_.Avisos.push_back("A conta " + conta_ + " passa a ser a da conta bancária " +
                          e_.ContaBancaria + ".");
      return;
    }
    const std::string registrada = c->text(0);
    if (registrada == e_.ContaBancaria) return;
    if (!trocar)
      recusar("O extrato é da conta bancária " + e_.ContaBancaria + ", mas a conta " + conta_ +
              " é a da conta bancária " + registrada + ": confira o arquivo e a conta informada.");
    Sql troca("UPDATE ContasDoExtrato SET ContaBancaria = ");
    troca.bind(e_.ContaBancaria) << ", IdUsuario = ";
    troca.bind(int64_t{threadSession().userId}) << ", DataHora = ";
    troca.bind(DataSQL(DateTime::now(), 1)) << " WHERE CodConta = ";
    troca.bind(conta_);
    db_.execute(troca);
    r_.Avisos.push_back("A conta " + conta_ + " passa da conta bancária " + registrada +
                        " para a " + e_.ContaBancaria + ".");
  }

  void avisarArquivoRepetido() {
    Sql sql("SELECT Id, DataHora, DesUsuario FROM ExtratosImportados WHERE Digest = ");
    sql.bind(e_.Digest) << " AND CodConta = ";
    sql.bind(conta_) << " ORDER BY Id";
    if (auto c = db_.open(sql); c->next()) {
      const auto quando = DateTime::parseIso(c->text(1)).value_or(DateTime());
      r_.Avisos.push_back("Este arquivo já foi importado nesta conta (extrato " + c->text(0) +
                          ", em " + quando.shortBr() +
                          (c->isNull(2) ? std::string() : " por " + c->text(2)) +
                          "): só o que ainda não estava gravado entra.");
    }
  }

  // Which lines are new: by bank id where the file's id is usable, by content otherwise.
  void classificar() {
    std::map<std::string, int> vezes;
    int semId = 0;
    for (const LinhaLida& l : e_.Linhas) {
      if (l.IdBanco.empty())
        ++semId;
      else
        ++vezes[l.IdBanco];
    }
    if (semId > 0)
      r_.Avisos.push_back(std::to_string(semId) + (semId == 1 ? " linha" : " linhas") +
                          " sem identificador do banco (FITID): comparadas pelo conteúdo com "
                          "as já gravadas.");
    std::set<std::string> idsUsaveis;
    for (const auto& [id, n] : vezes) {
      if (n == 1)
        idsUsaveis.insert(id);
      else
        r_.Avisos.push_back("O identificador " + id + " aparece " + std::to_string(n) +
                            " vezes no arquivo: essas linhas são comparadas pelo conteúdo.");
    }
    std::vector<LinhaNova> semIdUsavel;
    for (size_t i = 0; i < e_.Linhas.size(); ++i) {
      const LinhaLida& l = e_.Linhas[i];
      if (!corrigir(l)) continue;
      LinhaNova n{i, idsUsaveis.count(l.IdBanco) ? l.IdBanco : "", impressao(l)};
      if (n.idBanco.empty())
        semIdUsavel.push_back(std::move(n));
      else if (jaGravadaPeloId(n) || adotadaPorGravadaSemId(n))
        ++r_.Repetidas;
      else
        novas_.push_back(std::move(n));
    }
    if (adotadas_ > 0)
      r_.Avisos.push_back(std::to_string(adotadas_) +
                          (adotadas_ == 1 ? " linha já gravada sem identificador recebeu"
                                          : " linhas já gravadas sem identificador receberam") +
                          " o do banco deste arquivo.");
    contarPeloConteudo(semIdUsavel, idsUsaveis);
    std::sort(novas_.begin(), novas_.end(),
              [](const LinhaNova& a, const LinhaNova& b) { return a.posicao < b.posicao; });
    r_.Novas = static_cast<int64_t>(novas_.size());
  }

  bool jaGravadaPeloId(const LinhaNova& n) {
    Sql sql("SELECT Id, Impressao FROM LinhasDeExtrato WHERE CodConta = ");
    sql.bind(conta_) << " AND IdBanco = ";
    sql.bind(n.idBanco);
    auto c = db_.open(sql);
    if (!c->next()) return false;
    if (c->text(1) != n.impressao)
      r_.Avisos.push_back("O identificador " + n.idBanco + " já foi importado (linha " +
                          c->text(0) +
                          ") com outro conteúdo: a linha do arquivo foi tomada como a mesma; "
                          "confira.");
    return true;
  }

  // A line with a new id that a statement without ids already brought (the same content,
  // stored without an id): that line is this one, and takes its id.
  bool adotadaPorGravadaSemId(const LinhaNova& n) {
    Sql sql("SELECT Id FROM LinhasDeExtrato WHERE CodConta = ");
    sql.bind(conta_) << " AND Impressao = ";
    sql.bind(n.impressao) << " AND IdBanco IS NULL ORDER BY Id";
    auto c = db_.open(sql);
    if (!c->next()) return false;
    Sql adota("UPDATE LinhasDeExtrato SET IdBanco = ");
    adota.bind(n.idBanco) << " WHERE Id = ";
    adota.bind(c->integer(0));
    c.reset();
    db_.execute(adota);
    ++adotadas_;
    return true;
  }

  // Lines without a usable id, by content: of k equal lines in the file, as many as the account
  // already holds are repeated (its stored lines the file names by their ids aside, which the
  // file holds as lines of their own), the rest new.
  void contarPeloConteudo(std::vector<LinhaNova>& linhas, const std::set<std::string>& idsUsaveis) {
    std::map<std::string, size_t> disponiveis;
    for (LinhaNova& n : linhas) {
      auto it = disponiveis.find(n.impressao);
      if (it == disponiveis.end())
        it = disponiveis.emplace(n.impressao, iguaisJaGravadas(n.impressao, idsUsaveis)).first;
      if (it->second > 0) {
        --it->second;
        ++r_.Repetidas;
      } else {
        novas_.push_back(std::move(n));
      }
    }
  }

  size_t iguaisJaGravadas(const std::string& imp, const std::set<std::string>& idsUsaveis) {
    Sql sql("SELECT IdBanco FROM LinhasDeExtrato WHERE CodConta = ");
    sql.bind(conta_) << " AND Impressao = ";
    sql.bind(imp);
    size_t n = 0;
    for (auto c = db_.open(sql); c->next();)
      if (c->isNull(0) || !idsUsaveis.count(c->text(0))) ++n;
    return n;
  }

  // A line that corrects an earlier one (OFX CORRECTACTION): the earlier line, still pending,
  // is marked ignored; one already reconciled is left for the person to look at. A deletion is
  // no line of its own. Returns whether the line itself is imported.
  bool corrigir(const LinhaLida& l) {
    if (l.IdBancoCorrigido.empty()) return true;
    const char* acao = l.Exclui ? "exclui" : "substitui";
    Sql sql("SELECT Id, Situacao, IdConcorrencia FROM LinhasDeExtrato WHERE CodConta = ");
    sql.bind(conta_) << " AND IdBanco = ";
    sql.bind(l.IdBancoCorrigido);
    auto c = db_.open(sql);
    std::string aviso =
        "A " + ondeEsta(l) + " " + acao + " a linha de identificador " + l.IdBancoCorrigido;
    if (!c->next()) {
      aviso += ", que não foi importada";
    } else {
      const int32_t id = static_cast<int32_t>(c->integer(0));
      const std::string situacao = c->text(1);
      const int32_t versao = static_cast<int32_t>(c->integer(2));
      c.reset();
      if (situacao == conciliacao::kPendente) {
        conciliacao::mudarSituacao(db_, id, versao, conciliacao::kPendente, conciliacao::kIgnorada);
        aviso += " (linha " + std::to_string(id) + "), marcada como ignorada";
      } else {
        aviso += " (linha " + std::to_string(id) + "), já " +
                 conciliacao::nomeDaSituacao(situacao) + ": confira-a";
      }
    }
    r_.Avisos.push_back(aviso + (l.Exclui ? "." : "; a nova linha entra como as outras."));
    return !l.Exclui;
  }

  void gravar() {
    const int32_t idExtrato = conciliacao::proximaChave(db_, "ExtratosImportados");
    const Session& s = threadSession();
    db_.execute(
        Sql("INSERT INTO ExtratosImportados (Id, CodConta, Arquivo, Formato, Digest, "
            "ContaBancaria, DataInicio, DataFim, SaldoExtrato, DataSaldo, LinhasNovas, "
            "LinhasRepetidas, IdUsuario, DesUsuario, DataHora) VALUES ")
            .values({int64_t{idExtrato}, conta_, e_.Arquivo, e_.Formato, e_.Digest,
                     textOrNull(e_.ContaBancaria), DataSQL(e_.Inicio, 2), DataSQL(e_.Fim, 2),
                     e_.Saldo ? amountValue(*e_.Saldo) : engine::nullValue(),
                     DataSQL(e_.DataDoSaldo, 2), r_.Novas, r_.Repetidas, int64_t{s.userId},
                     s.userName, DataSQL(DateTime::now(), 1)}));
    r_.IdExtrato = idExtrato;
    gravarLinhas(idExtrato);
  }

  // Many lines per INSERT, in the file's order.
  void gravarLinhas(int32_t idExtrato) {
    constexpr size_t kPorInsert = 60;
    int32_t id = conciliacao::proximaChave(db_, "LinhasDeExtrato");
    const engine::Value agora = DataSQL(DateTime::now(), 1);
    for (size_t i = 0; i < novas_.size(); i += kPorInsert) {
      Sql sql(
          "INSERT INTO LinhasDeExtrato (Id, IdExtrato, CodConta, IdBanco, IdBancoDoArquivo, Data, "
          "Valor, Descricao, Memo, Documento, Referencia, Impressao, Situacao, IdConcorrencia, "
          "IdUsuario, DataHora) VALUES ");
      for (size_t j = i; j < std::min(novas_.size(), i + kPorInsert); ++j) {
        const LinhaNova& n = novas_[j];
        const LinhaLida& l = e_.Linhas[n.posicao];
        const bool comNome = !l.Nome.empty();
        if (j > i) sql << ", ";
        sql.values({int64_t{id++}, int64_t{idExtrato}, conta_, textOrNull(n.idBanco),
                    textOrNull(l.IdBanco), DataSQL(l.Data, 2), amountValue(l.Valor),
                    comNome ? l.Nome : l.Memo, comNome ? textOrNull(l.Memo) : engine::nullValue(),
                    textOrNull(l.Documento), textOrNull(l.Referencia), n.impressao,
                    std::string(conciliacao::kPendente), int64_t{0},
                    int64_t{threadSession().userId}, agora});
      }
      db_.execute(sql);
    }
  }

  engine::Connection& db_;
  const ExtratoLido& e_;
  const std::string conta_;
  ResultadoDoExtrato r_;
  std::vector<LinhaNova> novas_;
  int adotadas_ = 0;
};

}  // namespace

ResultadoDoExtrato CConciliacao::ImportarExtrato(const ExtratoLido& Extrato,
                                                 const std::string& CodConta, bool Simular,
                                                 bool TrocarContaBancaria) {
  return withStamp("em CConciliacao.ImportarExtrato", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    return Importacao(db, Extrato, conciliacao::contaDoCadastro(db, CodConta, true))
        .importar(Simular, TrocarContaBancaria);
  });
}

}  // namespace fluxora
