/*
 * Chooses the writer from the file's extension and makes the export all or nothing. exportar
 * checks the request before it touches the disk, has the writer fill a temporary file, then
 * renames that over the target. CSV and journal go through gravar, which owns their stream, while
 * the spreadsheet writer handles its own file.
 */
#include "relatorios/exportar.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "falhas.h"

namespace fluxora::cli::relatorios {

namespace {

enum class Formato { csv, xlsx, journal };

// The match is exact and looks at the last extension alone: "a.CSV" is refused.
Formato formatoDe(const std::string& arquivo) {
  const std::string ext = std::filesystem::path(arquivo).extension().string();
  if (ext == ".csv") return Formato::csv;
  if (ext == ".xlsx") return Formato::xlsx;
  if (ext == ".journal") return Formato::journal;
  throw UsoIncorreto("formato de exportação desconhecido: '" + arquivo +
                     "' (use um arquivo .csv, .xlsx ou .journal)");
}

// Writes through a stream of the file.
template <class Escrever>
int64_t gravar(const std::string& arquivo, Escrever escrever) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  if (!out) throw Recusa("não foi possível gravar o arquivo '" + arquivo + "'");
  const int64_t n = escrever(out);
  // Closing flushes what is still buffered, so a full disk may show only here. Stream errors
  // persist, so this one test also covers the writes made by the writer.
  out.close();
  if (!out) throw Recusa("falha ao gravar o arquivo '" + arquivo + "'");
  return n;
}

int64_t escreverNoFormato(engine::Connection& db, const OpcoesExportacao& o, Formato f) {
  switch (f) {
    case Formato::csv:
      return gravar(o.arquivo, [&](std::ostream& out) { return exportarCsv(db, o, out); });
    case Formato::journal:
      return gravar(o.arquivo, [&](std::ostream& out) { return exportarJournal(db, o, out); });
    case Formato::xlsx:
      break;
  }
  return exportarXlsx(db, o);
}

}  // namespace

int64_t exportar(engine::Connection& db, const OpcoesExportacao& o) {
  // The format comes from the final name, because the temporary one ends in something like
  // ".parcial-123".
  const Formato f = formatoDe(o.arquivo);
  if (f == Formato::journal && o.tabela == TabelaExportada::historico)
    throw UsoIncorreto("o histórico não se exporta como journal: use .csv ou .xlsx");
  // The export is written beside the file and takes its place only when complete: a failure
  // leaves the old file as it was and no partial one.
  OpcoesExportacao parcial = o;
  // The process id keeps two exports to the same target from sharing a temporary file.
  parcial.arquivo = o.arquivo + ".parcial-" + std::to_string(::getpid());
  try {
    const int64_t n = escreverNoFormato(db, parcial, f);
    std::filesystem::rename(parcial.arquivo, o.arquivo);
    return n;
  } catch (const std::filesystem::filesystem_error& e) {
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot hide the original error.
    std::filesystem::remove(parcial.arquivo, ec);
    throw Recusa("não foi possível gravar o arquivo '" + o.arquivo + "': " + e.code().message());
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(parcial.arquivo, ec);
    throw;
  }
}

}  // namespace fluxora::cli::relatorios
