/*
 * Sorts the error of a failed operation into documented refusal or something else, and gives a
 * refusal a short reason and a cause to count it by. Error text is split at newlines and each
 * piece is looked up in a fixed set of sentences, with two extra cases: the sentence that embeds
 * an account name and the type mismatch text. Engine lock errors take a separate route, told by
 * number and wording. The functions keep no state beyond constant tables; the cause lookup works
 * on the single line that the reason function yields.
 */
#include "catalog.h"

#include <set>

namespace fluxora::reliability {

namespace {

// Every line of description the library documents for an operation it refuses or cannot finish.
const std::set<std::string>& lines() {
  // Built once, on the first call, and shared by later ones. Lookup is byte for byte, so spelling,
  // accents, spacing and the final full stop must equal the text being judged. Adjacent literals
  // join into one string, so it is the comma that ends an entry, not the line break; leaving one
  // out would fuse two sentences and neither would match any more. A message of several lines is
  // stored here as separate sentences.
  static const std::set<std::string> kLines = {
      "A baixa do lançamento não ocorreu. Um motivo pode ser o de outro usuário ter acabado de "
      "estorná-lo ou baixá-lo.",
      "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
      "entrada,mas o valor informado é de saída.",
      "A receita/despesa informada está especificada para aceitar apenas lançamentos de saída, mas "
      "o valor informado é de entrada.",
      "Algumas informações de controle foram modificadas simultaneamente por outro usuário "
      "enquanto se dava esta operação.",
      "Algumas informações de controle que afetam esta operação foram modificadas simultaneamente "
      "por outro usuário enquanto se dava a inclusão.",
      "Amplitude do valor baixado não pode ser maior que a do valor original do lançamento.",
      "Atualize sua pesquisa.",
      "Caracteres de aspas duplas ou simples não são permitidos em histórico.",
      "Caracteres de aspas duplas ou simples não são permitidos em histórico. Favor tentar "
      "novamente.",
      "Componente do Fluxora não inicializado.",
      "Código de centro de custo/lucro não pode ter mais do que 31 caracteres.",
      "Código de conta de capital não pode ter mais do que 31 caracteres.",
      "Código de conta não pode ter mais do que 31 caracteres.",
      "Código de receita/despesa não pode ter mais do que 31 caracteres.",
      "Data de previsão inválida.",
      "Data de realização da previsão baixada é inválida.",
      "Data de realização inválida.",
      "Data de referência inválida.",
      "Data de transferência inválida.",
      "Data de vencimento inválida.",
      "Data incompleta. Deve ser no formato dd/mm/aaaa ou dd/mm/aa.",
      "Documento não deve ter mais do que 15 caracteres.",
      "Erro de bloqueio. Informações de controle do sistema estavam em uso por outro usuário. "
      "Tente novamente.",
      "Erro na gravação de histórico da atualização.",
      "Erro na gravação de histórico da baixa.",
      "Erro na gravação de histórico da exclusão.",
      "Erro na gravação de histórico do estorno.",
      "Erro: faltando informação sobre o lançamento correspondente na operação de transferência.",
      "Erro: histórico com mais de 50 caracteres.",
      "Erro: histórico de estorno não informado.",
      "Este lançamento já está baixado como não realizado. Para estorná-lo é preciso remover sua "
      "baixa antes.",
      "Faltando informar a data da previsão do lançamento.",
      "Faltando informar a data de referência do lançamento.",
      "Faltando informar a data de vencimento do lançamento.",
      "Faltando informar data de realização da previsão para a baixa.",
      "Faltando informar o código da conta de capital.",
      "Faltando informar o código da receita/despesa.",
      "Faltando informar o histórico do lançamento.",
      "Faltando informar o identificador do lançamento a ser baixado.",
      "Faltando informar o valor do lançamento.",
      "Faltando informar o valor para 'IdUsuario' do lançamento.",
      "Favor tentar novamente.",
      "Foi informada baixa total e um valor baixado diferente do valor do lançamento baixado.",
      "Formato de data inválido.",
      "Histórico não deve ter mais do que 50 caracteres.",
      "Informada baixa parcial, mas valor baixado é igual ao valor original do lançamento.",
      "Informar código da conta de destino.",
      "Informar código da conta de orígem.",
      "Informar histórico de entrada.",
      "Informar histórico de saída.",
      "Informação de senha ou usuário incorreta.",
      "Lancamento parte de uma transferência não pode receber baixa parcial.",
      "Lançamento estornado somente é excluído na exclusão de conta, receita/despesa, centro de "
      "custo/lucro ou cliente/fornecedor informado nele.",
      "Lançamento que seja estorno de outro somente é excluído na exclusão de conta, "
      "receita/despesa, centro de custo/lucro ou cliente/fornecedor informado nele.",
      "Lançamento que é parte de uma transferência não pode ser baixado com data diferente da "
      "original.",
      "Lançamentos estornados ou que sejam estorno de outro não podem ser baixados.",
      "Não foi possível baixar o lançamento.",
      "Não foi possível estornar o lançamento selecionado. Uma possível causa é que ele já tenha "
      "sido estornado por outro usuário ou baixado como não realizado. Verifique.",
      "Não foi possível excluir o lançamento selecionado. Uma possível causa é que ele já tenha "
      "sido modificado ou excluído por outro usuário enquanto você o visualizava. Verifique.",
      "Não foi possível fazer o lançamento de entrada. Transferência cancelada.",
      "Não foi possível fazer o lançamento de saída. Transferência cancelada.",
      "Não foi possível gravar o histórico da transferência. Transferência cancelada.",
      "Não foi possível incluir o estorno.",
      "Não foi possível incluir o histórico do lançamento.",
      "Não foi possível incluir o lançamento.",
      "Não é permitida baixa parcial de transferências.",
      "Não é permitido alterar a data de lançamento ao baixá-lo como não-realizado.",
      "Não é permitido alterar o valor de lançamento ao baixá-lo como não-realizado.",
      "O lançamento já está baixado.",
      "O lançamento não foi atualizado.",
      "O lançamento não foi baixado.",
      "O lançamento não foi estornado.",
      "O lançamento não foi excluído.",
      "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
      "baixa não se realizou.",
      "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
      "exclusão não se realizou.",
      "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. O "
      "estorno não se realizou.",
      "Por favor, clique novamente em 'Confirmar'.",
      "Por favor, tente novamente.",
      "Possível causa: a conta foi desativada.",
      "Possível causa: a conta, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
      "desativado.",
      "Possível causa: outro usuário alterou lançamento ou a conta de capital ou de "
      "receita/despesa foi desativada.",
      "Possível causa: outro usuário alterou lançamento ou a conta de capital, receita/despesa, "
      "centro de custo/lucro ou cliente/fornecedor foi desativado.",
      "Possível causa: outro usuário alterou lançamento ou conta de capital, receita/despesa, "
      "centro de custo/lucro ou cliente/fornecedor foi desativado.",
      "Receita/despesa informada para o lançamento não existe.",
      "Usuário desativado.",
      "Valor baixado não pode ser de sinal diferente do valor do lançamento.",
      "Valor baixado não pode ser igual a zero.",
      "Valor de transferência não pode ser zero.",
      "Valor monetário fora do limite permitido.",
      "Valor não numérico.",
  };
  return kLines;
}

// The platform's type mismatch (13), documented among the error numbers: the validation of a
// settlement as not realised raises it for a realisation date that is a text and no date, which
// it cannot count days to.
const char* const kTypeMismatch = "Tipos incompatíveis.";

// "Possível causa: a conta 'NOME' foi desativada.": the account's name inside a fixed frame.
bool namedAccountLine(const std::string& line) {
  static const std::string kHead = "Possível causa: a conta '", kTail = "' foi desativada.";
  // The strict size test runs first: it keeps head and tail from sharing characters and keeps the
  // subtraction below from wrapping. It also asks for at least one byte of name, so 'CAIXA' inside
  // the frame passes and an empty pair of quotes does not. The name itself is not checked.
  return line.size() > kHead.size() + kTail.size() && line.compare(0, kHead.size(), kHead) == 0 &&
         line.compare(line.size() - kTail.size(), kTail.size(), kTail) == 0;
}

// One unknown line is enough to reject the whole text. For example, "O lançamento não foi
// baixado." and "Favor tentar novamente." joined by a newline split into two known sentences and
// pass; with a trailing newline an empty third piece follows, which matches nothing, so the text
// fails. An empty text fails at once.
bool documentedLines(const std::string& text) {
  if (text.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    const std::string line = text.substr(start, nl == std::string::npos ? nl : nl - start);
    if (!lines().count(line) && !namedAccountLine(line) && line != kTypeMismatch) return false;
    if (nl == std::string::npos) return true;
    start = nl + 1;
  }
}

}  // namespace

// Both the number 5 and a known wording are required, so another error 5 is not taken for a lock.
// The two "database is" texts are compared whole, while the server's errors are recognised by the
// SQLSTATE at the end, whatever words come before it.
bool isEngineBusy(int32_t numero, const std::string& descricao) {
  auto endsWith = [&](const char* s) {
    const std::string t = s;
    // The size test comes first because the sizes are unsigned: with a description shorter than
    // the suffix the start position would wrap and compare would throw.
    return descricao.size() >= t.size() &&
           descricao.compare(descricao.size() - t.size(), t.size(), t) == 0;
  };
  // The server: a lock that did not clear in time, a deadlock, a serialization failure.
  return numero == 5 && (descricao == "database is locked" || descricao == "database is busy" ||
                         endsWith("(SQLSTATE 55P03)") || endsWith("(SQLSTATE 40P01)") ||
                         endsWith("(SQLSTATE 40001)"));
}

bool isDocumentedRefusal(int32_t numero, const std::string& descricao,
                         const std::string& mensagem) {
  // Tested first because the engine's lock texts are not in the sentence table and would fail the
  // lookups below. The number matters for this step alone.
  if (isEngineBusy(numero, descricao)) return true;
  // An error raised without a description of its own carries the platform's generic text; its
  // message box says what happened.
  if (descricao == kGenericDescription) return documentedLines(mensagem);
  // A description of its own decides alone; the message box text is then ignored, even if it holds
  // a documented sentence.
  return documentedLines(descricao);
}

// Does not check that the text is documented. It chooses between the two texts by the same rule as
// isDocumentedRefusal, so the reason comes from the text that was judged there.
std::string refusalReason(const std::string& descricao, const std::string& mensagem) {
  const std::string& text = descricao == kGenericDescription ? mensagem : descricao;
  // With no newline, find returns npos and the whole text is kept; an empty text gives an empty
  // reason.
  return text.substr(0, text.find('\n'));
}

std::string refusalCause(const std::string& reason) {
  struct Causa {
    const char* inicio;
    const char* causa;
  };
  // Scanned from the top, and the first prefix that fits wins. No prefix here begins with another,
  // so the order has no effect at present; a shorter, more general one added later has to go below
  // the specific ones. A prefix lets one entry cover a family: "Erro na gravação de histórico"
  // takes the endings for update, settlement, deletion and reversal alike.
  static const Causa kCausas[] = {
      {"Erro de bloqueio.", "lock not had within the busy timeout"},
      {"engine busy", "lock not had within the busy timeout"},
      {"Algumas informações de controle", "balances changed meanwhile (a re-check)"},
      {"O lançamento não foi localizado ou outro usuário o alterou",
       "entry changed by another workstation (version check)"},
      {"Não foi possível excluir o lançamento selecionado.",
       "entry changed by another workstation (version check)"},
      {"Não foi possível estornar o lançamento selecionado.",
       "entry changed by another workstation (version check)"},
      {"A baixa do lançamento não ocorreu.",
       "entry changed by another workstation (version check)"},
      {"Não foi possível baixar o lançamento.",
       "entry changed by another workstation (version check) or a master row deactivated"},
      {"O lançamento já está baixado.", "entry already settled or reversed"},
      {"Este lançamento já está baixado", "entry already settled or reversed"},
      {"Não foi possível incluir", "master row deactivated"},
      {"Não foi possível fazer o lançamento de", "master row deactivated"},
      {"Não foi possível gravar o histórico", "master row deactivated"},
      {"Erro na gravação de histórico", "master row deactivated"},
  };
  // rfind with start position 0 can match at the beginning alone, so this is a prefix test that
  // does not search the rest of the string.
  for (const Causa& c : kCausas)
    if (reason.rfind(c.inicio, 0) == 0) return c.causa;
  // The fallback also takes in empty and unknown reasons. The engine's raw "database is locked"
  // would end here too, so a lock error must arrive under the "engine busy" wording to be counted
  // as a lock.
  return "the request itself (its checks)";
}

}  // namespace fluxora::reliability
