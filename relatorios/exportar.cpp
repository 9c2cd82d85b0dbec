#include "relatorios/exportar.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "comum/falhas.h"
#include "interno/texto.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

// Writes through a stream of the file.
template <class Escrever>
int64_t gravar(const std::string& arquivo, Escrever escrever) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  if (!out) throw Recusa("não foi possível gravar o arquivo '" + arquivo + "'");
  const int64_t n = escrever(out);
  out.close();
  if (!out) throw Recusa("falha ao gravar o arquivo '" + arquivo + "'");
  return n;
}

int64_t escreverNoFormato(engine::Connection& db, const OpcoesExportacao& o, FormatoDeArquivo f) {
  switch (f) {
    case FormatoDeArquivo::csv:
      return gravar(o.arquivo, [&](std::ostream& out) { return exportarCsv(db, o, out); });
    case FormatoDeArquivo::journal:
      return gravar(o.arquivo, [&](std::ostream& out) { return exportarJournal(db, o, out); });
    case FormatoDeArquivo::xlsx:
      break;
  }
  return exportarXlsx(db, o);
}

// The partial file being written, for the signal handler (which may only call what is safe in
// one: unlink, signal, raise).
char gParcial[PATH_MAX];

extern "C" void removerParcialEEncerrar(int sinal) {
  ::unlink(gParcial);
  ::signal(sinal, SIG_DFL);
  ::raise(sinal);  // delivered when the handler returns: the process ends as the signal ends it
}

// While it lives, an interrupt (Ctrl-C), a termination or a hang-up removes the partial file
// before the process ends as that signal ends it.
class RemovidoSeInterrompido {
 public:
  explicit RemovidoSeInterrompido(const std::string& parcial) {
    std::strncpy(gParcial, parcial.c_str(), sizeof gParcial - 1);
    struct sigaction a {};
    a.sa_handler = removerParcialEEncerrar;
    sigemptyset(&a.sa_mask);
    for (size_t i = 0; i < std::size(kSinais); ++i) sigaction(kSinais[i], &a, &antes_[i]);
  }
  ~RemovidoSeInterrompido() {
    for (size_t i = 0; i < std::size(kSinais); ++i) sigaction(kSinais[i], &antes_[i], nullptr);
  }
  RemovidoSeInterrompido(const RemovidoSeInterrompido&) = delete;
  RemovidoSeInterrompido& operator=(const RemovidoSeInterrompido&) = delete;

 private:
  static constexpr int kSinais[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction antes_[std::size(kSinais)];
};

}  // namespace

FormatoDeArquivo formatoDeArquivo(const std::string& arquivo) {
  const std::string ext = text::lowerAscii(std::filesystem::path(arquivo).extension().string());
  if (ext == ".csv") return FormatoDeArquivo::csv;
  if (ext == ".xlsx") return FormatoDeArquivo::xlsx;
  if (ext == ".journal") return FormatoDeArquivo::journal;
  throw UsoIncorreto("formato de exportação desconhecido: '" + arquivo +
                     "' (use um arquivo .csv, .xlsx ou .journal)");
}

int64_t exportar(engine::Connection& db, const OpcoesExportacao& o) {
  const FormatoDeArquivo f = formatoDeArquivo(o.arquivo);
  if (f == FormatoDeArquivo::journal && o.tabela == TabelaExportada::historico)
    throw UsoIncorreto("o histórico não se exporta como journal: use .csv ou .xlsx");
  // The export is written beside the file and takes its place only when complete: a failure
  // leaves the old file as it was and no partial one.
  OpcoesExportacao parcial = o;
  parcial.arquivo = o.arquivo + ".parcial-" + std::to_string(::getpid());
  const RemovidoSeInterrompido interrupcao(parcial.arquivo);
  try {
    const int64_t n = escreverNoFormato(db, parcial, f);
    std::filesystem::rename(parcial.arquivo, o.arquivo);
    return n;
  } catch (const std::filesystem::filesystem_error& e) {
    std::error_code ec;
    std::filesystem::remove(parcial.arquivo, ec);
    throw Recusa("não foi possível gravar o arquivo '" + o.arquivo + "': " + e.code().message());
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(parcial.arquivo, ec);
    throw;
  }
}

}  // namespace fluxora::relatorios
