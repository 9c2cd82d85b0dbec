/*
 * Gives the host a query's rows one at a time. The constructor copies the column names and types
 * and registers the reader; Proximo then converts each row into `linha`, from which Field answers.
 * The reader is tied to the thread that opened it, so Proximo refuses other threads, and a release
 * from elsewhere is only marked for later.
 */
#include "fluxora/cursor.h"

#include "frame/colunas.h"
#include "frame/convert.h"
#include "frame/cursor_impl.h"
#include "frame/raise.h"

namespace fluxora {

namespace {

const char* const kCarimbo = "em Cursor.Proximo";

// Releases the reader where it may be: on its own thread outside an operation at once, else
// (a garbage collector on another thread, a host callback) at its thread's next call.
void soltar(std::shared_ptr<CursorAberto>& c, std::thread::id dono) noexcept {
  if (!c) return;
  if (std::this_thread::get_id() == dono && !threadSession().emOperacao) {
    liberarCursor(c);
  } else {
    c->abandonado = true;
  }
  // Emptied on both paths, so the destructor finds nothing to do after Close.
  c.reset();
}

}  // namespace

Cursor::Impl::Impl(std::unique_ptr<engine::Cursor> leitor) {
  // Columns are copied before the reader is moved away, so names still answer after Close.
  for (int i = 0; i < leitor->columnCount(); ++i) {
    engine::Column c = leitor->column(i);
    nomes.push_back(std::move(c.name));
    tipos.push_back(std::move(c.declType));
  }
  aberto = registrarCursor(std::move(leitor));
}

Cursor::Impl::~Impl() {
  soltar(aberto, dono);
}

Cursor::Cursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

bool Cursor::Proximo() {
  Impl& c = *impl_;
  exigirForaDeOperacao(engine::kCodeMisuse, kCarimbo);
  if (std::this_thread::get_id() != c.dono)
    throw FluxoraError(engine::kCodeMisuse,
                       "O cursor pertence a outra thread: leia-o na thread que o abriu.", kCarimbo,
                       ClasseDeErro::Validacao);
  // Cleared before reading, so after the last row or a failed read Field raises 3021 instead of
  // showing the old row. A call refused above keeps the current row.
  c.linha.clear();
  if (!c.aberto) return false;
  recolherCursores();
  return withStamp(kCarimbo, [&] {
    engine::Cursor* leitor = c.aberto->leitor.get();
    // The registration can outlive its reader; raising here keeps that from looking like the end
    // of the rows.
    if (!leitor) RaiseError(FX_ERRO_NAO_INICIALIZADO, msg::kNaoInicializado, ClasseDeErro::Conexao);
    if (!leitor->next()) return false;
    c.linha.reserve(c.tipos.size());
    for (size_t i = 0; i < c.tipos.size(); ++i)
      c.linha.push_back(fromColumn(leitor->value(static_cast<int>(i)), c.tipos[i]));
    return true;
  });
}

int Cursor::FieldCount() const {
  return static_cast<int>(impl_->nomes.size());
}

const std::string& Cursor::FieldName(int i) const {
  return impl_->nomes[colunas::indice(impl_->nomes, i)];
}

const std::vector<std::string>& Cursor::FieldNames() const {
  return impl_->nomes;
}

const Variant& Cursor::Field(int i) const {
  // The column is looked up first, so an unknown one raises 3265 even when there is no current
  // row.
  const size_t k = colunas::indice(impl_->nomes, i);
  if (impl_->linha.empty()) colunas::semRegistroAtual();
  return impl_->linha[k];
}

const Variant& Cursor::Field(const std::string& name) const {
  const size_t k = colunas::indice(impl_->nomes, name);
  if (impl_->linha.empty()) colunas::semRegistroAtual();
  return impl_->linha[k];
}

void Cursor::Close() noexcept {
  if (!impl_) return;
  soltar(impl_->aberto, impl_->dono);
  impl_->linha.clear();
}

}  // namespace fluxora
