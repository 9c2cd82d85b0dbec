// The spreadsheet export: a sheet of the rows (dates as dates, amounts as numbers in a currency
// format, the header frozen and filtered) and a sheet of the balance trees at the period's end.
// Written in libxlsxwriter's constant-memory mode: each row goes to disk as the next begins.
#include <xlsxwriter.h>

#include <cstdio>

#include "comum/falhas.h"
#include "comum/saida.h"
#include "interno/relatorios.h"
#include "relatorios/exportar.h"
#include "relatorios/progresso.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

using namespace reports;

// The most rows a sheet holds, its header included.
constexpr int64_t kLinhasPorPlanilha = 1048576;

[[noreturn]] void falhaDaPlanilha(const std::string& arquivo, lxw_error e) {
  throw Recusa("não foi possível gravar a planilha '" + arquivo + "': " + lxw_strerror(e));
}

// Owns the workbook and the formats its sheets share. The formats and sheets belong to the
// workbook, so no pointer obtained from here may be used after `fechar`. A library error becomes a
// Recusa through `verificar`, which unwinds the export.
class Planilha {
 public:
  explicit Planilha(const std::string& arquivo) : arquivo_(arquivo) {
    lxw_workbook_options opcoes{};
    // In this mode a sheet's rows must be written from top to bottom: once a later row has begun,
    // an earlier one is on disk and can no longer be changed.
    opcoes.constant_memory = LXW_TRUE;
    // Lets the zip container grow past the 4 GB limits of the plain format.
    opcoes.use_zip64 = LXW_TRUE;
    wb_ = workbook_new_opt(arquivo.c_str(), &opcoes);
    if (!wb_) throw Recusa("não foi possível criar a planilha '" + arquivo + "'");
    cabecalho_ = workbook_add_format(wb_);
    format_set_bold(cabecalho_);
    format_set_bg_color(cabecalho_, 0xDDEBF7);
    format_set_bottom(cabecalho_, LXW_BORDER_THIN);
    data_ = formato("dd/mm/yyyy");
    dataHora_ = formato("dd/mm/yyyy hh:mm:ss");
    // Two sections, positive and negative. The negative one gets the number without its sign, so
    // the minus is spelled out in front of R$.
    moeda_ = formato("\"R$\" #,##0.00;[Red]-\"R$\" #,##0.00");
  }
  // An exception passes through here before it reaches the handler in `exportar`, so the file this
  // close may write is already there when the handler deletes it.
  ~Planilha() {
    if (wb_) workbook_close(wb_);  // only after a failure: the caller removes the file
  }
  Planilha(const Planilha&) = delete;
  Planilha& operator=(const Planilha&) = delete;

  lxw_worksheet* folha(const char* nome) { return workbook_add_worksheet(wb_, nome); }
  lxw_format* formato(const char* numero) {
    lxw_format* f = workbook_add_format(wb_);
    format_set_num_format(f, numero);
    return f;
  }
  lxw_format* recuado(int nivel) {
    lxw_format* f = workbook_add_format(wb_);
    format_set_indent(f, static_cast<uint8_t>(nivel));
    return f;
  }
  void fechar() {
    const lxw_error e = workbook_close(wb_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
    // error is raised; otherwise the destructor would close it a second time.
    wb_ = nullptr;
    if (e != LXW_NO_ERROR) falhaDaPlanilha(arquivo_, e);
  }
  void verificar(lxw_error e) const {
    if (e != LXW_NO_ERROR) falhaDaPlanilha(arquivo_, e);
  }

  lxw_format *cabecalho_, *data_, *dataHora_, *moeda_;

 private:
  std::string arquivo_;
  lxw_workbook* wb_ = nullptr;
};

// "aaaa-mm-dd[ hh:mm:ss]" as a spreadsheet date; false for a text that is none or a year the
// spreadsheet's dates do not reach.
bool dataDaPlanilha(const std::string& t, lxw_datetime& d) {
  // Zeroed first because a plain date fills three fields: "2024-01-31" gives n = 3 and midnight,
  // "2024-01-31 08:15:30" gives n = 6.
  d = lxw_datetime{};
  double s = 0;
  const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%lf", &d.year, &d.month, &d.day,
                            &d.hour, &d.min, &s);
  d.sec = s;
  // "1899-12-30" parses but fails the year test, so the caller writes it as text.
  return n >= 3 && d.year >= 1900;
}

// Writes one value with the cell type its field calls for, so the spreadsheet can sort and add it.
// A null leaves the cell unwritten. Amounts, integers and flags must arrive as int64_t, or
// std::get throws.
void escreverCampo(Planilha& p, lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Campo& campo,
                   const LeitorDeLinhas& l, size_t i) {
  const engine::Value v = l.valor(i);
  if (engine::isNull(v)) return;
  lxw_datetime d;
  switch (campo.tipo) {
    case TipoDeCampo::valor:
      // Hundredths become units: 123456 is written as 1234.56.
      p.verificar(worksheet_write_number(ws, r, c, static_cast<double>(std::get<int64_t>(v)) / 100,
                                         p.moeda_));
      return;
    case TipoDeCampo::inteiro:
      p.verificar(
          worksheet_write_number(ws, r, c, static_cast<double>(std::get<int64_t>(v)), nullptr));
      return;
    case TipoDeCampo::logico:
      p.verificar(worksheet_write_boolean(ws, r, c, std::get<int64_t>(v) != 0, nullptr));
      return;
    case TipoDeCampo::data:
    case TipoDeCampo::dataHora:
      if (dataDaPlanilha(l.texto(i), d)) {
        p.verificar(worksheet_write_datetime(
            ws, r, c, &d, campo.tipo == TipoDeCampo::data ? p.data_ : p.dataHora_));
        return;
      }
      // Not a date the spreadsheet can hold: it goes on to the string write below, so the value is
      // kept as text.
      break;
    case TipoDeCampo::texto:
      break;
  }
  p.verificar(worksheet_write_string(ws, r, c, l.texto(i).c_str(), nullptr));
}

// Writes the header at row 0 and the data from row 1, in the order the constant-memory mode
// demands, and returns the number of data rows.
int64_t escreverLinhas(Planilha& p, lxw_worksheet* ws, LeitorDeLinhas& l) {
  const std::vector<Campo>& campos = l.campos();
  const lxw_col_t ultima = static_cast<lxw_col_t>(campos.size() - 1);
  for (lxw_col_t c = 0; c <= ultima; ++c) {
    const Campo& f = campos[c];
    lxw_format* fmt = f.tipo == TipoDeCampo::valor      ? p.moeda_
                      : f.tipo == TipoDeCampo::data     ? p.data_
                      : f.tipo == TipoDeCampo::dataHora ? p.dataHora_
                                                        : nullptr;
    worksheet_set_column(ws, c, c, f.largura, fmt);
  }
  worksheet_freeze_panes(ws, 1, 0);
  for (lxw_col_t c = 0; c <= ultima; ++c)
    p.verificar(worksheet_write_string(ws, 0, c, campos[c].nome, p.cabecalho_));
  const int64_t total = l.total();
  // The header takes one row, so 1048575 rows still fit and 1048576 are refused. The test comes
  // before the first data row, so an export that is too long fails at once and not after a million
  // rows.
  if (total >= kLinhasPorPlanilha)
    throw Recusa("a planilha comporta " + milharesBr(kLinhasPorPlanilha - 1) +
                 " linhas e a exportação tem " + milharesBr(total) +
                 ": escolha um período menor (--de, --ate) ou exporte em CSV");
  Progresso progresso("Exportando", total, "linhas");
  lxw_row_t r = 0;
  while (l.proxima()) {
    ++r;
    for (lxw_col_t c = 0; c <= ultima; ++c) escreverCampo(p, ws, r, c, campos[c], l, c);
    progresso.avancar();
  }
  // `r` is now the index of the last row written, 0 when there were none, and then the filter
  // covers the header alone. The range is a property of the sheet and not a cell, so it can be set
  // after the rows have gone to disk.
  p.verificar(worksheet_autofilter(ws, 0, 0, r, ultima));
  return r;
}

// The balance tree of every dimension at `data`, codes indented by level.
void escreverSaldos(Planilha& p, lxw_worksheet* ws, engine::Connection& db, DateTime data) {
  // A variable of its own because `titulos` keeps a pointer into it until the header is written.
  const std::string saldoEm = "Saldo em " + data.shortBr();
  const char* const titulos[] = {"Dimensão", "Código",        "Nome",
                                 "Situação", "Saldo próprio", saldoEm.c_str()};
  const double larguras[] = {11, 12, 36, 13, 17, 17};
  for (lxw_col_t c = 0; c < 6; ++c) {
    worksheet_set_column(ws, c, c, larguras[c], c >= 4 ? p.moeda_ : nullptr);
    p.verificar(worksheet_write_string(ws, 0, c, titulos[c], p.cabecalho_));
  }
  worksheet_freeze_panes(ws, 1, 0);
  // Indent formats by level, made when a level first appears and shared by all four dimensions, so
  // the workbook gets one per level and not one per code.
  std::vector<lxw_format*> niveis;
  lxw_row_t r = 0;
  // Keeps the four trees and the global total below on one state of the ledger.
  const ledger::LeituraConsistente leitura(db);
  for (ledger::DimensaoDoSaldo dim :
       {ledger::DimensaoDoSaldo::conta, ledger::DimensaoDoSaldo::recDesp,
        ledger::DimensaoDoSaldo::centro, ledger::DimensaoDoSaldo::parceiro}) {
    const ArvoreDeSaldos a = calcularSaldos(db, OpcoesSaldos{data, dim, 0});
    for (const SaldoDeCodigo& s : a.codigos) {
      ++r;
      while (static_cast<int>(niveis.size()) < s.nivel) niveis.push_back(p.recuado(niveis.size()));
      p.verificar(worksheet_write_string(ws, r, 0, nomeDaDimensao(dim), nullptr));
      // Levels count from 1: a code at level 1 takes niveis[0], with no indent, and one at level 3
      // takes niveis[2], indented by 2. The loop above has made the list long enough.
      p.verificar(worksheet_write_string(ws, r, 1, s.codigo.c_str(), niveis[s.nivel - 1]));
      p.verificar(worksheet_write_string(ws, r, 2, s.nome.c_str(), nullptr));
      p.verificar(worksheet_write_string(ws, r, 3, s.situacao.c_str(), nullptr));
      p.verificar(worksheet_write_number(ws, r, 4, s.proprio.cents() / 100.0, p.moeda_));
      p.verificar(worksheet_write_number(ws, r, 5, s.saldo.cents() / 100.0, p.moeda_));
    }
  }
  // The closing line has a balance but no code, status or own balance, so those cells stay empty.
  ++r;
  p.verificar(worksheet_write_string(ws, r, 0, "global", nullptr));
  p.verificar(worksheet_write_string(ws, r, 2, "SALDO GLOBAL", nullptr));
  p.verificar(worksheet_write_number(
      ws, r, 5,
      ledger::saldoAoFimDoDia(db, ledger::DimensaoDoSaldo::global, "", data).cents() / 100.0,
      p.moeda_));
}

}  // namespace

int64_t exportarXlsx(engine::Connection& db, const OpcoesExportacao& o) {
  Planilha p(o.arquivo);
  const bool lanc = o.tabela == TabelaExportada::lancamentos;
  // Sheets appear in the workbook in the order they are added: the rows first, then the balances.
  lxw_worksheet* linhas = p.folha(lanc ? "Lançamentos" : "Histórico");
  lxw_worksheet* saldos = p.folha("Saldos");
  LeitorDeLinhas l(db, o);  // one read for both sheets
  const int64_t n = escreverLinhas(p, linhas, l);
  // `l` is still alive here, so the date and the balances are read under the same consistent read
  // as the rows.
  escreverSaldos(p, saldos, db, dataDosSaldos(db, o));
  // Closed explicitly so that a failure to write raises an error; the destructor ignores the
  // result. `exportar` renames the file as soon as this returns, so it must be complete by then.
  p.fechar();
  return n;
}

}  // namespace fluxora::relatorios
