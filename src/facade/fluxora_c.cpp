// The C interface over the facade: each handle owns one object of the C++ interface, each
// function runs under a guard that turns every failure into its number and keeps it for
// fluxora_erro_*, so that no exception reaches a C caller.
#include "fluxora/fluxora_c.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "fluxora_c_interno.h"

// In these handle structs the object sits by value in a single member named `valor`. `criar` and
// `entregar` build them as `Handle{}` or `Handle{value}`, and the property macros reach through
// `o->valor`, so another member placed ahead of it or a rename would break them all.
struct FluxoraFX {
  fluxora::Fluxora valor;
};
struct FluxoraCLancamento {
  fluxora::CLancamento valor;
};
struct FluxoraCTransferencia {
  fluxora::CTransferencia valor;
};
struct FluxoraCBaixa {
  fluxora::CBaixa valor;
};
// Unlike the property classes, rows and cursors have no `_criar` function: a handle of these two
// kinds comes only out of a successful query or read, through `entregar`, and the caller gives it
// back with the matching `_liberar`.
struct FluxoraRecordset {
  fluxora::Recordset valor;
};
struct FluxoraCursor {
  fluxora::Cursor valor;
};
struct FluxoraFiltroDeLeitura {
  fluxora::FiltroDeLeitura valor;
};

namespace fluxora {
namespace {

// The platform's numbers for the failures of this layer.
constexpr int32_t kSemMemoria = 7;
constexpr int32_t kTiposIncompativeis = 13;
// Serves two cases: exceptions that carry no number of their own, and a failure that arrives
// numbered 0, which `registrar` replaces with this.
constexpr int32_t kErroInterno = 51;
constexpr int32_t kObjetoNaoDefinido = 91;
// Used here when the options struct has the wrong size; the facade raises the same number for an
// unknown recordset type.
constexpr int32_t kArgumentoInvalido = 3001;

// The last failure of one thread. `numero` stays 0 until the first failure, and a later success
// does not reset it, so a caller must go by the returned number before reading these fields.
struct UltimoErro {
  int32_t numero = 0;
  ClasseDeErro classe = ClasseDeErro::Motor;
  std::string descricao, origem, mensagem;
};

// One record per thread: a failure on one thread cannot overwrite what another is about to read,
// and no lock is needed. It also means the `fluxora_erro_*` functions must be called on the thread
// that got the failure.
UltimoErro& ultimoErro() {
  thread_local UltimoErro e;
  return e;
}

// Keeps the failure of the calling thread and returns its number, which is never 0 (a failure
// numbered 0 would read as a success).
int32_t registrar(int32_t numero, const char* descricao, const char* origem,
                  ClasseDeErro classe) noexcept {
  UltimoErro& e = ultimoErro();
  // Number and class are stored before the texts because these assignments cannot fail; if memory
  // runs out below, the caller still gets the right number.
  e.numero = numero != 0 ? numero : kErroInterno;
  e.classe = classe;
  try {
    e.descricao = descricao;
    e.origem = origem;
    // The message box text belongs to the facade's operations alone, so it is emptied here and
    // `operacao` fills it in afterwards. Without this, a failed read or property write would show
    // the message of an earlier operation.
    e.mensagem.clear();
  } catch (...) {
    // Copying a text may itself run out of memory. All three are emptied then, so that no text of
    // an earlier failure is left beside the new number.
    e.descricao.clear();
    e.origem.clear();
    e.mensagem.clear();
  }
  return e.numero;
}

// For exceptions that bring only a text, or none. Joining the prefix to `what` allocates and may
// throw, which in a noexcept function would end the process, hence the second attempt with a fixed
// text.
int32_t registrarInterno(const char* what, const char* funcao) noexcept {
  try {
    return registrar(kErroInterno, (std::string("Erro interno: ") + what).c_str(), funcao,
                     ClasseDeErro::Motor);
  } catch (...) {
    return registrar(kErroInterno, "Erro interno.", funcao, ClasseDeErro::Motor);
  }
}

// Runs `corpo`; a failure raised without a source gets the name of the C function.
template <class F>
int32_t protegido(const char* funcao, F&& corpo) noexcept {
  // The order of the handlers matters. FluxoraError comes first to keep its own number, source and
  // class; bad_alloc must precede std::exception, its base class, or it would be reported as 51
  // instead of 7.
  try {
    corpo();
    return 0;
  } catch (const FluxoraError& e) {
    return registrar(e.numero(), e.descricao().c_str(),
                     e.origem().empty() ? funcao : e.origem().c_str(), e.classe());
  } catch (const std::bad_alloc&) {
    return registrar(kSemMemoria, "Memória insuficiente.", funcao, ClasseDeErro::Motor);
  } catch (const std::exception& e) {
    return registrarInterno(e.what(), funcao);
  } catch (...) {
    return registrarInterno("exceção desconhecida", funcao);
  }
}

// The operations of the facade running on the calling thread.
int& operacoesAbertas() noexcept {
  // Counts nesting per thread, since a host callback runs inside the operation that called it and
  // may call the interface again.
  thread_local int abertas = 0;
  return abertas;
}

// Runs an operation of the facade under protegido; its failure keeps the text of the message box
// the operation showed. One called from inside a host callback of another (and refused) has
// none of its own.
template <class F>
int32_t operacao(const char* funcao, F&& corpo) noexcept {
  // The old count tells whether another operation is already running: the outer call sees 0 and is
  // not nested, a call made from its callback sees 1 and is. The decrement below is always reached
  // because `protegido` lets no exception out.
  const bool aninhada = operacoesAbertas()++ > 0;
  const int32_t r = protegido(funcao, std::forward<F>(corpo));
  --operacoesAbertas();
  if (r != 0 && !aninhada) {
    // The copy of the message may throw, and this function is noexcept. On failure the message
    // stays empty, as `registrar` left it, and the number in `r` is still returned.
    try {
      ultimoErro().mensagem = UltimaMensagem();
    } catch (...) {
    }
  }
  return r;
}

// Turns a handle into its object, or raises error 91 when it is NULL. It throws, so it has to be
// called inside a body run by `protegido` or `operacao`.
template <class T>
T& objeto(T* handle) {
  if (!handle)
    throw FluxoraError(kObjetoNaoDefinido,
                       "Variável de objeto ou variável do bloco With não definida.");
  return *handle;
}

// Writes `texto` to the caller's buffer, cut to fit and NUL-terminated; returns its whole length.
size_t escrever(const std::string& texto, char* destino, size_t tamanho) noexcept {
  // With a NULL buffer or size 0 nothing is written and the length alone comes back, so a caller
  // can measure first and then allocate length + 1. For "12.50" and a buffer of 4, "12." and the
  // NUL are written and 5 is returned; a result not below `tamanho` means the text was cut.
  if (destino && tamanho > 0) {
    const size_t n = std::min(texto.size(), tamanho - 1);
    std::memcpy(destino, texto.data(), n);
    destino[n] = '\0';
  }
  return texto.size();
}

// For getters that return a length and so have no way to return a failure number. If producing the
// text throws, the caller gets an empty text and length 0, and nothing is recorded for
// `fluxora_erro_*`.
template <class F>
size_t escreverDe(char* destino, size_t tamanho, F&& texto) noexcept {
  try {
    return escrever(texto(), destino, tamanho);
  } catch (...) {
    return escrever(std::string(), destino, tamanho);
  }
}

// Raises the type mismatch with the parameter's name and the accepted form in its text. It never
// returns, which is why `valorParam` and `dataParam` may end on a call to it without a return
// value.
[[noreturn]] void parametroInvalido(const char* nome, const char* esperado) {
  throw FluxoraError(kTiposIncompativeis, std::string("Tipos incompatíveis: parâmetro '") + nome +
                                              "' inválido, esperava " + esperado + ".");
}

// A NULL text from C counts as the empty text; building a std::string straight from a null pointer
// is undefined behaviour.
std::string texto(const char* t) {
  return t ? t : "";
}

// An amount parameter: the empty text is zero.
Currency valorParam(const char* t, const char* nome) {
  if (!t || !*t) return Currency();
  if (auto c = Currency::parse(t)) return *c;
  parametroInvalido(nome, "um valor decimal com até quatro casas, dentro do limite monetário");
}

// A date parameter: the empty text is the zero date.
DateTime dataParam(const char* t, const char* nome) {
  if (!t || !*t) return DateTime();
  if (auto d = DateTime::parse(t)) return *d;
  parametroInvalido(nome, "uma data (AAAA-MM-DD, AAAA-MM-DD HH:MM:SS ou dd/mm/aaaa)");
}

// An optional-value parameter: empty for the empty text, a date when the text reads as one,
// else the text itself (so the library's own checks judge it).
Variant opcionalParam(const char* t) {
  if (!t || !*t) return Variant();
  if (auto d = DateTime::parse(t)) return *d;
  return std::string(t);
}

// The reverse of the empty case of `dataParam`: the zero date is written as "", so a date that was
// never set reads back as the text that would set it again.
std::string textoDaData(DateTime d) {
  return d.isZero() ? std::string() : d.toString();
}

// A value as the JSON interface writes it: amounts exact, dates ISO, "" for empty and null.
std::string textoDoValor(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
      return "";
    case Variant::Kind::Boolean:
      return v.asBool() ? "true" : "false";
    case Variant::Kind::Currency:
      return v.asCurrency().toString();
    case Variant::Kind::Date:
      return v.asDate().toString();
    // Integers, doubles and texts end here and use the Variant's own text form.
    default:
      return v.toText();
  }
}

// The index of the column `nome` among `campos` (compared without regard to case); 3265 when
// there is none.
void acharCampo(const std::vector<std::string>& campos, const char* nome, int32_t* indice) {
  // The first match wins, so of two columns with the same name only the one further left can be
  // found by name. `indice` may be NULL to ask merely whether the column exists, and it is left
  // untouched when there is none.
  for (size_t i = 0; i < campos.size(); ++i)
    if (strcasecmp(campos[i].c_str(), texto(nome).c_str()) == 0) {
      if (indice) *indice = static_cast<int32_t>(i);
      return;
    }
  throw FluxoraError(3265, "Item não encontrado nesta coleção.");
}

// The name of column `indice` of `campos`; NULL when there is none.
const char* nomeDoCampo(const std::vector<std::string>& campos, int32_t indice) {
  // The returned pointer is into `campos` itself, so it lives no longer than that vector and its
  // strings. An index outside the range is answered with NULL and records no failure.
  if (indice < 0 || static_cast<size_t>(indice) >= campos.size()) return nullptr;
  return campos[static_cast<size_t>(indice)].c_str();
}

// Declared ahead because `entregarValor` calls it before its definition.
int32_t tipoDoValor(const Variant& v);

// A value of a row handed to the caller: its kind, its text in the caller's buffer, its length.
void entregarValor(const Variant& v, int32_t* tipo, char* destino, size_t tamanho,
                   size_t* comprimento) {
  // Each output may be NULL if the caller does not want it. The length delivered is that of the
  // whole text, even when the copy in the buffer was cut.
  if (tipo) *tipo = tipoDoValor(v);
  const size_t n = escrever(textoDoValor(v), destino, tamanho);
  if (comprimento) *comprimento = n;
}

// Goes with `textoDoValor`: empty and null values both give FLUXORA_VALOR_NULO and an empty text.
// The kind is thus the only way for the caller to tell a null from a text of length 0.
int32_t tipoDoValor(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Boolean:
      return FLUXORA_VALOR_BOOLEANO;
    case Variant::Kind::Integer:
      return FLUXORA_VALOR_INTEIRO;
    case Variant::Kind::Currency:
      return FLUXORA_VALOR_MOEDA;
    case Variant::Kind::Double:
      return FLUXORA_VALOR_DUPLO;
    case Variant::Kind::Date:
      return FLUXORA_VALOR_DATA;
    case Variant::Kind::Text:
      return FLUXORA_VALOR_TEXTO;
    default:
      return FLUXORA_VALOR_NULO;
  }
}

// Hands a new handle to the caller's out-parameter (when there is one).
template <class Handle, class Valor>
void entregar(Handle** destino, Valor&& valor) {
  // The new object belongs to the caller, who frees it with the `_liberar` function of its type.
  // With a NULL out-parameter nothing is allocated and the value ends with the call.
  if (destino) *destino = new Handle{std::forward<Valor>(valor)};
}

// Called at the start of a body, before anything can fail, so that after a failure the caller
// holds NULL and not a leftover pointer. Freeing that NULL does nothing.
template <class Handle>
void limpar(Handle** destino) {
  if (destino) *destino = nullptr;
}

// Creation functions return a pointer and no number: a failure shows only as NULL and is not
// recorded for `fluxora_erro_*`.
template <class Handle>
Handle* criar() noexcept {
  try {
    return new Handle{};
  } catch (...) {
    return nullptr;
  }
}

}  // namespace
}  // namespace fluxora

using namespace fluxora;

const char* fluxora_versao(void) {
  return Versao();
}
int32_t fluxora_versao_numero(void) {
  return VersaoNumero();
}

// 0 means that no call has failed on this thread yet, not that the last call succeeded.
int32_t fluxora_erro_numero(void) {
  return ultimoErro().numero;
}
// The pointer is into the thread's own record: the next failure on this thread rewrites the text,
// so a caller that needs it longer must copy it. The same holds for the source and the message.
const char* fluxora_erro_descricao(void) {
  return ultimoErro().descricao.c_str();
}
const char* fluxora_erro_origem(void) {
  return ultimoErro().origem.c_str();
}
// A class is given only once there is a failure: the record starts out with `Motor`, which would
// otherwise be reported before anything went wrong.
int32_t fluxora_erro_classe(void) {
  return ultimoErro().numero == 0 ? 0 : static_cast<int32_t>(ultimoErro().classe);
}
const char* fluxora_erro_mensagem(void) {
  return ultimoErro().mensagem.c_str();
}

// The text is converted before the output is touched, so `*centavos` keeps its old value when the
// amount is refused. NULL and "" count as zero.
int32_t fluxora_centavos(const char* valor, int64_t* centavos) {
  return protegido("fluxora_centavos", [&] {
    const Currency c = valorParam(valor, "valor");
    if (centavos) *centavos = c.cents();
  });
}

// Returns a failure number and not a length, so unlike the amount getters it does not tell the
// caller that a short buffer cut the text.
int32_t fluxora_valor_de_centavos(int64_t centavos, char* valor, size_t tamanho) {
  return protegido("fluxora_valor_de_centavos",
                   [&] { escrever(Currency::fromCents(centavos).toString(), valor, tamanho); });
}

// NULL installs a default-built set of callbacks. A function pointer left NULL in the struct
// likewise keeps the default of its own entry.
int32_t fluxora_SetHostCallbacks(const FluxoraHostCallbacks* callbacks) {
  return protegido("fluxora_SetHostCallbacks", [&] {
    HostCallbacks cb;
    if (callbacks) {
      // Copied by value, and each lambda captures its own copy, so the caller's struct may go away
      // after this call. What `contexto` points to is not copied and must outlive the callbacks'
      // use.
      const FluxoraHostCallbacks c = *callbacks;
      if (c.messageBox)
        cb.messageBox = [c](const std::string& prompt, int botoes, const std::string& titulo) {
          // The host gets pointers into strings owned by the library, good only while the callback
          // runs; it must copy what it wants to keep.
          return c.messageBox(c.contexto, prompt.c_str(), botoes, titulo.c_str());
        };
      if (c.setPointer) cb.setPointer = [c](int ponteiro) { c.setPointer(c.contexto, ponteiro); };
      if (c.discardPendingInput)
        cb.discardPendingInput = [c] { c.discardPendingInput(c.contexto); };
    }
    SetHostCallbacks(std::move(cb));
  });
}

// ---- The facade ----

FluxoraFX* fluxora_Fluxora_criar(void) {
  return criar<FluxoraFX>();
}
// Runs the destructor of the facade object, which calls `liberarFachada`. NULL is accepted, as in
// all the `_liberar` functions.
void fluxora_Fluxora_liberar(FluxoraFX* fx) {
  delete fx;
}

// The login is kept in `threadSession()`, not in the handle. The facade calls `CloseDatabase`
// before it tries the new login and again when that fails, so a failed login does not fall back to
// the previous one.
int32_t fluxora_InicializarFX(FluxoraFX* fx, const char* CaminhoBancoDeDados, const char* IdUsuario,
                              const char* SenhaUsuario) {
  return operacao("fluxora_InicializarFX", [&] {
    objeto(fx).valor.InicializarFX(texto(CaminhoBancoDeDados), texto(IdUsuario),
                                   texto(SenhaUsuario));
  });
}

// The same login with options. NULL `opcoes` behaves like `fluxora_InicializarFX`, since the
// options object then stays as built by default.
int32_t fluxora_InicializarFXComOpcoes(FluxoraFX* fx, const char* CaminhoBancoDeDados,
                                       const char* IdUsuario, const char* SenhaUsuario,
                                       const FluxoraOpcoesDeConexao* opcoes) {
  return operacao("fluxora_InicializarFXComOpcoes", [&] {
    OpcoesDeConexao o;
    if (opcoes) {
      // The caller states the size it was compiled with. A smaller one is refused before any other
      // field is read, because those fields might lie beyond the caller's memory; a larger one is
      // accepted and its extra bytes are ignored.
      if (opcoes->tamanho < sizeof(FluxoraOpcoesDeConexao))
        throw FluxoraError(kArgumentoInvalido,
                           "Argumento inválido: FluxoraOpcoesDeConexao.tamanho deve ser "
                           "sizeof(FluxoraOpcoesDeConexao) (FLUXORA_OPCOES_DE_CONEXAO).");
      // Here NULL and "" differ, unlike the other texts: NULL leaves the option unset and the
      // facade uses `databaseOptions`, whereas a pointer to an empty text sets it and leads to
      // `databaseOptionsWithPassword`.
      if (opcoes->SenhaBancoDeDados) o.SenhaBancoDeDados = opcoes->SenhaBancoDeDados;
    }
    objeto(fx).valor.InicializarFX(texto(CaminhoBancoDeDados), texto(IdUsuario),
                                   texto(SenhaUsuario), o);
  });
}

// `Tipo` 0 is a convenience of this interface and stands for a snapshot. Other values go on as
// they are, and the facade refuses those that are not a recordset type with 3001.
int32_t fluxora_AbrirRecordsetFX(FluxoraFX* fx, const char* SQL, int32_t Tipo,
                                 FluxoraRecordset** resultado) {
  return operacao("fluxora_AbrirRecordsetFX", [&] {
    limpar(resultado);
    Recordset rs =
        objeto(fx).valor.AbrirRecordsetFX(texto(SQL), Tipo == 0 ? FLUXORA_DB_OPEN_SNAPSHOT : Tipo);
    entregar(resultado, std::move(rs));
  });
}

int32_t fluxora_FazerLancamentoFX(FluxoraFX* fx, const char* DataPrevisao,
                                  const char* DataReferencia, const char* Valor,
                                  const char* Historico, const char* CodConta,
                                  const char* CodRecDesp, const char* CodCentroDeCusto,
                                  int32_t IdParceiroComl, const char* Documento,
                                  FluxoraCLancamento** lancamento) {
  return operacao("fluxora_FazerLancamentoFX", [&] {
    limpar(lancamento);
    // The parameters are read in their order, so that the first bad one is the one reported.
    const DateTime previsao = dataParam(DataPrevisao, "DataPrevisao");
    // Separate statements fix the order. Written as arguments of the call below, the conversions
    // could run in any order, because C++ does not specify it.
    const DateTime referencia = dataParam(DataReferencia, "DataReferencia");
    const Currency valor = valorParam(Valor, "Valor");
    CLancamento l = objeto(fx).valor.FazerLancamentoFX(
        previsao, referencia, valor, texto(Historico), texto(CodConta), texto(CodRecDesp),
        texto(CodCentroDeCusto), IdParceiroComl, texto(Documento));
    // The entry has already been made at this point. A NULL `lancamento` only means that the
    // caller does not receive the object; it does not prevent the posting.
    entregar(lancamento, std::move(l));
  });
}

// Takes just the two numbers, so a CLancamento handle the caller may hold for the same entry is
// not changed by the exclusion and must be freed as usual.
int32_t fluxora_ExcluirLancamentoFX(FluxoraFX* fx, int32_t IdLancamento, int32_t IdConcorrencia) {
  return operacao("fluxora_ExcluirLancamentoFX",
                  [&] { objeto(fx).valor.ExcluirLancamentoFX(IdLancamento, IdConcorrencia); });
}

int32_t fluxora_BaixarLancamentoFX(FluxoraFX* fx, FluxoraCBaixa* Baixa,
                                   FluxoraCLancamento** lancamento) {
  return operacao("fluxora_BaixarLancamentoFX", [&] {
    limpar(lancamento);
    // The facade takes the CBaixa by non-const reference, so the operation works on the object
    // inside the caller's handle, not on a copy.
    const std::shared_ptr<CLancamento> l = objeto(fx).valor.BaixarLancamentoFX(objeto(Baixa).valor);
    // Passing an lvalue makes `entregar` copy the entry: the handle owns an object of its own,
    // independent of the shared pointer that ends here.
    entregar(lancamento, *l);
  });
}

int32_t fluxora_FazerTransferenciaFX(FluxoraFX* fx, const FluxoraCTransferencia* Transferencia,
                                     FluxoraCLancamento** saida, FluxoraCLancamento** entrada) {
  return operacao("fluxora_FazerTransferenciaFX", [&] {
    limpar(saida);
    limpar(entrada);
    // The result is used by position: element 0 goes to `saida` and element 1 to `entrada`. `at`
    // turns a missing element into an internal error where `[]` would read past the end.
    std::vector<CLancamento> par =
        objeto(fx).valor.FazerTransferenciaFX(objeto(Transferencia).valor);
    // Both handles are built before either is handed over. If the second allocation fails, the
    // first is freed by its unique_ptr and both outputs stay NULL, so the caller never gets half a
    // pair.
    auto s = std::make_unique<FluxoraCLancamento>(FluxoraCLancamento{std::move(par.at(0))});
    auto e = std::make_unique<FluxoraCLancamento>(FluxoraCLancamento{std::move(par.at(1))});
    // An output the caller left NULL is not released, and its unique_ptr then frees the object.
    if (saida) *saida = s.release();
    if (entrada) *entrada = e.release();
  });
}

// A NULL history arrives at the facade as the empty text; this layer does not judge it.
int32_t fluxora_EstornarLancamentoFX(FluxoraFX* fx, const char* HistoricoDoEstorno,
                                     int32_t IdLancamento, int32_t IdConcorrencia) {
  return operacao("fluxora_EstornarLancamentoFX", [&] {
    objeto(fx).valor.EstornarLancamentoFX(texto(HistoricoDoEstorno), IdLancamento, IdConcorrencia);
  });
}

// ---- Reads ----

namespace fluxora {
namespace {

// NULL and "" both select the default. In `fluxora_Saldos`, for example, a `dimensao` of NULL
// reads by "conta".
std::string textoOuPadrao(const char* t, const char* padrao) {
  return t && *t ? t : padrao;
}

// Runs the read `leitura` of the facade and hands its rows to `linhas`.
template <class F>
int32_t lerLinhas(const char* funcao, FluxoraFX* fx, FluxoraRecordset** linhas, F&& leitura) {
  // Reads run under `protegido`, not `operacao`: they are not counted as open operations, and
  // after a failure `fluxora_erro_mensagem` is empty.
  return protegido(funcao, [&] {
    limpar(linhas);
    // The handle is checked before `leitura` runs. Since the callers convert their dates inside
    // `leitura`, a NULL `fx` is reported ahead of a bad date, the reverse of
    // `fluxora_FazerLancamentoFX`.
    Recordset rs = leitura(objeto(fx).valor);
    entregar(linhas, std::move(rs));
  });
}

}  // namespace
}  // namespace fluxora

int32_t fluxora_Saldos(FluxoraFX* fx, const char* data, const char* dimensao, int32_t nivel,
                       FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_Saldos", fx, linhas, [&](Fluxora& f) {
    return f.Saldos(dataParam(data, "data"), textoOuPadrao(dimensao, "conta"), nivel);
  });
}

int32_t fluxora_Previsao(FluxoraFX* fx, const char* de, const char* ate, const char* por,
                         const char* dimensao, const char* codigo, const char* hoje,
                         FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_Previsao", fx, linhas, [&](Fluxora& f) {
    // `de` is converted before `ate`, and `hoje` only in the call after them, so with several bad
    // dates the first in this order is the one reported. An empty date goes to the facade as the
    // zero date.
    const DateTime desde = dataParam(de, "de"), depois = dataParam(ate, "ate");
    return f.Previsao(desde, depois, textoOuPadrao(por, "mes"), textoOuPadrao(dimensao, "global"),
                      texto(codigo), dataParam(hoje, "hoje"));
  });
}

int32_t fluxora_Razao(FluxoraFX* fx, const char* dimensao, const char* codigo, const char* de,
                      const char* ate, FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_Razao", fx, linhas, [&](Fluxora& f) {
    const DateTime desde = dataParam(de, "de"), depois = dataParam(ate, "ate");
    // `dimensao` has no default here, unlike in the balances and the forecast: a NULL reaches the
    // facade as the empty text.
    return f.Razao(texto(dimensao), texto(codigo), desde, depois);
  });
}

int32_t fluxora_Mestres(FluxoraFX* fx, const char* tabela, FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_Mestres", fx, linhas,
                   [&](Fluxora& f) { return f.Mestres(texto(tabela)); });
}

FluxoraFiltroDeLeitura* fluxora_FiltroDeLeitura_criar(void) {
  return criar<FluxoraFiltroDeLeitura>();
}
void fluxora_FiltroDeLeitura_liberar(FluxoraFiltroDeLeitura* filtro) {
  delete filtro;
}

// Sets one field per call and replaces its earlier value; fields not named keep their defaults.
// Names are compared exactly, so "Conta" is refused. Conversions come before the assignment, so a
// refused value leaves the filter as it was.
int32_t fluxora_FiltroDeLeitura_Definir(FluxoraFiltroDeLeitura* filtro, const char* campo,
                                        const char* valor) {
  return protegido("fluxora_FiltroDeLeitura_Definir", [&] {
    FiltroDeLeitura& f = objeto(filtro).valor;
    const std::string c = texto(campo), v = texto(valor);
    if (c == "conta") {
      f.conta = v;
    } else if (c == "tipo") {
      f.tipo = v;
    } else if (c == "centro") {
      f.centro = v;
    } else if (c == "parceiro") {
      char* fim = nullptr;
      // The empty text gives 0 and leaves `fim` null. Otherwise `fim` marks where the number
      // ended.
      const long long id = v.empty() ? 0 : std::strtoll(v.c_str(), &fim, 10);
      // The whole text must be a number from 0 to INT32_MAX: "12x" stops at the "x" and is
      // refused, and so is "2147483648". A number too large even for long long is clamped by
      // strtoll to its limit and fails the same range test.
      if ((fim && *fim) || id < 0 || id > INT32_MAX)
        throw FluxoraError(5, "O parceiro deve ser informado pelo seu número (Id).");
      f.parceiro = static_cast<int32_t>(id);
    } else if (c == "situacao") {
      f.situacao = v;
    } else if (c == "texto") {
      f.texto = v;
    } else if (c == "hoje") {
      f.hoje = dataParam(valor, "hoje");
    } else {
      throw FluxoraError(5, "Campo de filtro desconhecido: '" + c +
                                "'; use conta, tipo, centro, parceiro, situacao, texto ou hoje.");
    }
  });
}

int32_t fluxora_SaldosFiltrados(FluxoraFX* fx, const char* data, const char* dimensao,
                                int32_t nivel, const FluxoraFiltroDeLeitura* filtro,
                                FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_SaldosFiltrados", fx, linhas, [&](Fluxora& f) {
    // NULL means a default-built filter. Otherwise the expression yields a copy, so the read never
    // changes the caller's filter, which can be used again or freed after the call.
    return f.Saldos(dataParam(data, "data"), textoOuPadrao(dimensao, "conta"), nivel,
                    filtro ? filtro->valor : FiltroDeLeitura());
  });
}

int32_t fluxora_PrevisaoRealizada(FluxoraFX* fx, const char* de, const char* ate, const char* por,
                                  const char* dimensao, const char* codigo, const char* hoje,
                                  int32_t realizado, FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_PrevisaoRealizada", fx, linhas, [&](Fluxora& f) {
    const DateTime desde = dataParam(de, "de"), depois = dataParam(ate, "ate");
    // Any nonzero `realizado` counts as true.
    return f.Previsao(desde, depois, textoOuPadrao(por, "mes"), textoOuPadrao(dimensao, "global"),
                      texto(codigo), dataParam(hoje, "hoje"), realizado != 0);
  });
}

int32_t fluxora_RazaoFiltrado(FluxoraFX* fx, const char* dimensao, const char* codigo,
                              const char* de, const char* ate, const FluxoraFiltroDeLeitura* filtro,
                              const char* ordem, int32_t nivel, FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_RazaoFiltrado", fx, linhas, [&](Fluxora& f) {
    const DateTime desde = dataParam(de, "de"), depois = dataParam(ate, "ate");
    return f.Razao(texto(dimensao), texto(codigo), desde, depois,
                   filtro ? filtro->valor : FiltroDeLeitura(), textoOuPadrao(ordem, "data"), nivel);
  });
}

int32_t fluxora_Transferencias(FluxoraFX* fx, const char* de, const char* ate,
                               FluxoraRecordset** linhas) {
  return lerLinhas("fluxora_Transferencias", fx, linhas, [&](Fluxora& f) {
    return f.Transferencias(dataParam(de, "de"), dataParam(ate, "ate"));
  });
}

// ---- The value classes: reads and writes of their properties ----

// A number or flag, stored as it is.
#define FLUXORA_C_NUMERO(Classe, Tipo, Campo)                                                  \
  Tipo fluxora_##Classe##_##Campo(const Fluxora##Classe* o) {                                  \
    return o ? static_cast<Tipo>(o->valor.Campo()) : Tipo{};                                   \
  }                                                                                            \
  int32_t fluxora_##Classe##_Definir##Campo(Fluxora##Classe* o, Tipo v) {                      \
    return protegido("fluxora_" #Classe "_Definir" #Campo, [&] { objeto(o).valor.Campo(v); }); \
  }

// A text, checked by the property's own write.
#define FLUXORA_C_TEXTO(Classe, Campo)                                           \
  const char* fluxora_##Classe##_##Campo(const Fluxora##Classe* o) {             \
    return o ? o->valor.Campo().c_str() : "";                                    \
  }                                                                              \
  int32_t fluxora_##Classe##_Definir##Campo(Fluxora##Classe* o, const char* v) { \
    return protegido("fluxora_" #Classe "_Definir" #Campo,                       \
                     [&] { objeto(o).valor.Campo(texto(v)); });                  \
  }

// An amount, written and read as exact decimal text.
#define FLUXORA_C_VALOR(Classe, Campo)                                                         \
  size_t fluxora_##Classe##_##Campo(const Fluxora##Classe* o, char* destino, size_t tamanho) { \
    return escreverDe(destino, tamanho,                                                        \
                      [&] { return o ? o->valor.Campo().toString() : std::string(); });        \
  }                                                                                            \
  int32_t fluxora_##Classe##_Definir##Campo(Fluxora##Classe* o, const char* v) {               \
    return protegido("fluxora_" #Classe "_Definir" #Campo,                                     \
                     [&] { objeto(o).valor.Campo(valorParam(v, #Campo)); });                   \
  }

// The read of an optional value.
#define FLUXORA_C_LEITURA_OPCIONAL(Classe, Campo)                                              \
  size_t fluxora_##Classe##_##Campo(const Fluxora##Classe* o, char* destino, size_t tamanho) { \
    return escreverDe(destino, tamanho,                                                        \
                      [&] { return o ? textoDoValor(o->valor.Campo()) : std::string(); });     \
  }

// An optional value: empty, a date, or a text the property's write judges.
#define FLUXORA_C_OPCIONAL(Classe, Campo)                                        \
  FLUXORA_C_LEITURA_OPCIONAL(Classe, Campo)                                      \
  int32_t fluxora_##Classe##_Definir##Campo(Fluxora##Classe* o, const char* v) { \
    return protegido("fluxora_" #Classe "_Definir" #Campo,                       \
                     [&] { objeto(o).valor.Campo(opcionalParam(v)); });          \
  }

// Needs a struct named Fluxora plus the class name, as defined at the top. CLancamento, for
// example, yields `fluxora_CLancamento_criar` and `fluxora_CLancamento_liberar`.
#define FLUXORA_C_CLASSE(Classe)                        \
  Fluxora##Classe* fluxora_##Classe##_criar(void) {     \
    return criar<Fluxora##Classe>();                    \
  }                                                     \
  void fluxora_##Classe##_liberar(Fluxora##Classe* o) { \
    delete o;                                           \
  }

// Each line generates exported functions: `FLUXORA_C_NUMERO(CLancamento, int32_t, Id)` gives
// `fluxora_CLancamento_Id` and `fluxora_CLancamento_DefinirId`. Reading through a NULL handle
// gives 0 or an empty text, while writing through one returns 91. Renaming a field here therefore
// changes the C interface.
FLUXORA_C_CLASSE(CLancamento)
FLUXORA_C_NUMERO(CLancamento, int32_t, Id)
FLUXORA_C_TEXTO(CLancamento, CodConta)
FLUXORA_C_TEXTO(CLancamento, CodRecDesp)
FLUXORA_C_VALOR(CLancamento, Valor)
FLUXORA_C_TEXTO(CLancamento, DataId)
FLUXORA_C_OPCIONAL(CLancamento, Data)
FLUXORA_C_TEXTO(CLancamento, Documento)
FLUXORA_C_TEXTO(CLancamento, Historico)
FLUXORA_C_NUMERO(CLancamento, int, Estorno)
FLUXORA_C_NUMERO(CLancamento, int, Estornado)
FLUXORA_C_NUMERO(CLancamento, int32_t, IdUsuario)
FLUXORA_C_NUMERO(CLancamento, uint8_t, Transferencia)
FLUXORA_C_TEXTO(CLancamento, Realizado)
FLUXORA_C_NUMERO(CLancamento, int32_t, IdConcorrencia)
FLUXORA_C_TEXTO(CLancamento, CodCentroCusto)
FLUXORA_C_NUMERO(CLancamento, int32_t, IdParceiroComl)
FLUXORA_C_VALOR(CLancamento, SaldoConta)
FLUXORA_C_VALOR(CLancamento, SaldoRecDesp)
FLUXORA_C_VALOR(CLancamento, SaldoCentroCusto)
FLUXORA_C_VALOR(CLancamento, SaldoParceiroComl)
FLUXORA_C_VALOR(CLancamento, SaldoGlobal)
FLUXORA_C_OPCIONAL(CLancamento, DataReferencia)
FLUXORA_C_OPCIONAL(CLancamento, DataVencimento)
FLUXORA_C_VALOR(CLancamento, ValorPago)

int32_t fluxora_CLancamento_Copiar(const FluxoraCLancamento* lancamento,
                                   FluxoraCLancamento** copia) {
  // The copy is a separate object with its own handle; both must be freed.
  return protegido("fluxora_CLancamento_Copiar", [&] {
    limpar(copia);
    CLancamento c = objeto(lancamento).valor.Copiar();
    entregar(copia, std::move(c));
  });
}

int32_t fluxora_CLancamento_Validar(const FluxoraCLancamento* lancamento) {
  // `Validar` reports by throwing, so a return of 0 means that it raised nothing.
  return protegido("fluxora_CLancamento_Validar", [&] { objeto(lancamento).valor.Validar(); });
}

int32_t fluxora_CLancamento_CarregarDeRegistro(FluxoraCLancamento* lancamento,
                                               FluxoraRecordset* registro) {
  return protegido("fluxora_CLancamento_CarregarDeRegistro",
                   [&] { objeto(lancamento).valor.CarregarDeRegistro(objeto(registro).valor); });
}

// The transfer's date is missing from this list because it is a DateTime, neither an optional
// value nor a text, and no macro above fits it; its two functions are written out below.
FLUXORA_C_CLASSE(CTransferencia)
FLUXORA_C_TEXTO(CTransferencia, CodContaOrigem)
FLUXORA_C_TEXTO(CTransferencia, CodContaDestino)
FLUXORA_C_VALOR(CTransferencia, Valor)
FLUXORA_C_TEXTO(CTransferencia, HistoricoSaida)
FLUXORA_C_TEXTO(CTransferencia, HistoricoEntrada)
FLUXORA_C_TEXTO(CTransferencia, DocumentoSaida)
FLUXORA_C_TEXTO(CTransferencia, DocumentoEntrada)

size_t fluxora_CTransferencia_DataDaTransferencia(const FluxoraCTransferencia* transferencia,
                                                  char* data, size_t tamanho) {
  return escreverDe(data, tamanho, [&] {
    return transferencia ? textoDaData(transferencia->valor.DataDaTransferencia()) : std::string();
  });
}
// The empty text stores the zero date, which the getter above reads back as "".
int32_t fluxora_CTransferencia_DefinirDataDaTransferencia(FluxoraCTransferencia* transferencia,
                                                          const char* DataDaTransferencia) {
  return protegido("fluxora_CTransferencia_DefinirDataDaTransferencia", [&] {
    objeto(transferencia)
        .valor.DataDaTransferencia(dataParam(DataDaTransferencia, "DataDaTransferencia"));
  });
}

// `DataRealizacao` takes only the reading macro, because its write below accepts less than
// `FLUXORA_C_OPCIONAL` would.
FLUXORA_C_CLASSE(CBaixa)
FLUXORA_C_NUMERO(CBaixa, int32_t, TipoBaixa)
FLUXORA_C_LEITURA_OPCIONAL(CBaixa, DataRealizacao)
// Only the empty text or a date, so that what reads back fits FLUXORA_TAMANHO_DATA: any other
// text is refused as the settlement would refuse it.
int32_t fluxora_CBaixa_DefinirDataRealizacao(FluxoraCBaixa* baixa, const char* DataRealizacao) {
  return protegido("fluxora_CBaixa_DefinirDataRealizacao", [&] {
    CBaixa& b = objeto(baixa).valor;
    const Variant v = opcionalParam(DataRealizacao);
    // `opcionalParam` returns a text only when the input is neither empty nor a date, so "abc" is
    // refused here while "" and "2024-01-31" go through. The value already stored is kept on
    // refusal.
    if (v.isText())
      throw FluxoraError(FX_ERRO_BAIXA, "Data de realização da previsão baixada é inválida.",
                         "em CBaixa.DataRealizacao");
    b.DataRealizacao(v);
  });
}
FLUXORA_C_VALOR(CBaixa, ValorBaixado)
FLUXORA_C_NUMERO(CBaixa, int32_t, IdLancamento)
FLUXORA_C_NUMERO(CBaixa, int32_t, IdConcorrencia)

// ---- Recordset ----

void fluxora_Recordset_liberar(FluxoraRecordset* registro) {
  delete registro;
}
int32_t fluxora_Recordset_RecordCount(const FluxoraRecordset* registro) {
  return registro ? static_cast<int32_t>(registro->valor.RecordCount()) : 0;
}
// A NULL handle counts as being at the end, and in the next function also at the start, so a loop
// that runs until EOF stops at once instead of going on forever.
int fluxora_Recordset_EOF(const FluxoraRecordset* registro) {
  return !registro || registro->valor.EOF_();
}
int fluxora_Recordset_BOF(const FluxoraRecordset* registro) {
  return !registro || registro->valor.BOF();
}
// The moves return nothing and ignore a NULL handle; the caller finds out where it stands by
// asking EOF or BOF afterwards.
void fluxora_Recordset_MoveFirst(FluxoraRecordset* registro) {
  if (registro) registro->valor.MoveFirst();
}
void fluxora_Recordset_MoveLast(FluxoraRecordset* registro) {
  if (registro) registro->valor.MoveLast();
}
void fluxora_Recordset_MoveNext(FluxoraRecordset* registro) {
  if (registro) registro->valor.MoveNext();
}
int32_t fluxora_Recordset_FieldCount(const FluxoraRecordset* registro) {
  return registro ? registro->valor.FieldCount() : 0;
}
// NULL covers both a missing handle and an index out of range, so the caller has to test the
// pointer before printing it.
const char* fluxora_Recordset_FieldName(const FluxoraRecordset* registro, int32_t indice) {
  return registro ? nomeDoCampo(registro->valor.FieldNames(), indice) : nullptr;
}

int32_t fluxora_Recordset_FieldIndex(const FluxoraRecordset* registro, const char* nome,
                                     int32_t* indice) {
  return protegido("fluxora_Recordset_FieldIndex",
                   [&] { acharCampo(objeto(registro).valor.FieldNames(), nome, indice); });
}

// Does not move the current row, so it can be called twice for the same value: first with no
// buffer to learn the length, then with length + 1 bytes to get the text.
int32_t fluxora_Recordset_Field(const FluxoraRecordset* registro, int32_t indice, int32_t* tipo,
                                char* destino, size_t tamanho, size_t* comprimento) {
  return protegido("fluxora_Recordset_Field", [&] {
    entregarValor(objeto(registro).valor.Field(indice), tipo, destino, tamanho, comprimento);
  });
}

// ---- Cursor ----

int32_t fluxora_AbrirCursorFX(FluxoraFX* fx, const char* SQL, FluxoraCursor** cursor) {
  // Opening counts as a facade operation, so a failure keeps its message; the row-by-row calls
  // below run under `protegido` alone.
  return operacao("fluxora_AbrirCursorFX", [&] {
    limpar(cursor);
    Cursor c = objeto(fx).valor.AbrirCursorFX(texto(SQL));
    entregar(cursor, std::move(c));
  });
}

int32_t fluxora_Cursor_Proximo(FluxoraCursor* cursor, int* temLinha) {
  return protegido("fluxora_Cursor_Proximo", [&] {
    // Cleared before the step, so a failure never leaves an old 1 behind. The end of the rows is a
    // return of 0 with `*temLinha` 0; a nonzero return is a failure and not the end.
    if (temLinha) *temLinha = 0;
    const bool linha = objeto(cursor).valor.Proximo();
    if (temLinha) *temLinha = linha;
  });
}

int32_t fluxora_Cursor_FieldCount(const FluxoraCursor* cursor) {
  return cursor ? cursor->valor.FieldCount() : 0;
}

const char* fluxora_Cursor_FieldName(const FluxoraCursor* cursor, int32_t indice) {
  return cursor ? nomeDoCampo(cursor->valor.FieldNames(), indice) : nullptr;
}

int32_t fluxora_Cursor_FieldIndex(const FluxoraCursor* cursor, const char* nome, int32_t* indice) {
  return protegido("fluxora_Cursor_FieldIndex",
                   [&] { acharCampo(objeto(cursor).valor.FieldNames(), nome, indice); });
}

// Delivers values by the same rules as `fluxora_Recordset_Field`, since both go through
// `entregarValor`.
int32_t fluxora_Cursor_Field(const FluxoraCursor* cursor, int32_t indice, int32_t* tipo,
                             char* destino, size_t tamanho, size_t* comprimento) {
  return protegido("fluxora_Cursor_Field", [&] {
    entregarValor(objeto(cursor).valor.Field(indice), tipo, destino, tamanho, comprimento);
  });
}

void fluxora_Cursor_liberar(FluxoraCursor* cursor) {
  delete cursor;
}
// ---- For the C interface's other files ----

namespace fluxora::interfaceC {

// The helpers above are in an unnamed namespace and cannot be linked from other files, so these
// functions forward to them. Taking a std::function keeps the template out of the header. Failures
// land in the same per-thread record and are read with `fluxora_erro_*`.
int32_t protegido(const char* funcao, const std::function<void()>& corpo) noexcept {
  return fluxora::protegido(funcao, corpo);
}
// Raises 91 for a NULL handle, so call it inside a body passed to `protegido`, never directly in a
// C function.
Fluxora& fachada(FluxoraFX* fx) {
  return objeto(fx).valor;
}
std::string texto(const char* t) {
  // The `fluxora::` prefix is needed in these forwarders: the bare name would find the function
  // itself and call it without end.
  return fluxora::texto(t);
}
// Throws for a text that is not a date, so it too belongs inside a guarded body.
DateTime dataParam(const char* t, const char* nome) {
  return fluxora::dataParam(t, nome);
}
size_t escrever(const std::string& texto, char* destino, size_t tamanho) noexcept {
  return fluxora::escrever(texto, destino, tamanho);
}

}  // namespace fluxora::interfaceC
