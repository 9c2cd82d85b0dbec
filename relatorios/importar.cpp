#include "relatorios/importar.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "comum/cadastro.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "fluxora/transferencia.h"
#include "interno/texto.h"
#include "relatorios/csv.h"
#include "relatorios/progresso.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

enum Coluna {
  kData,
  kReferencia,
  kValor,
  kHistorico,
  kConta,
  kTipo,
  kCentro,
  kParceiro,
  kDocumento,
  kDestino,
  kHistoricoEntrada,
  kDocumentoEntrada,
  // What an export writes of an entry that exists: a row that carries it is no new forecast.
  kId,
  kRealizado,
  kTransferencia,
  kEstorno,
  kEstornado,
  kColunas
};

struct NomeDeColuna {
  Coluna coluna;
  const char* nome;  // folded: lower case, no accents, no blanks or underscores
};

// The database's names first (the one messages show), then the short ones.
constexpr NomeDeColuna kNomes[] = {
    {kData, "data"},
    {kReferencia, "datareferencia"},
    {kValor, "valor"},
    {kHistorico, "historico"},
    {kConta, "codconta"},
    {kTipo, "codrecdesp"},
    {kCentro, "codcentrocusto"},
    {kParceiro, "idparceirocoml"},
    {kDocumento, "documento"},
    {kDestino, "codcontadestino"},
    {kHistoricoEntrada, "historicoentrada"},
    {kDocumentoEntrada, "documentoentrada"},
    {kId, "id"},
    {kRealizado, "realizado"},
    {kTransferencia, "transferencia"},
    {kEstorno, "estorno"},
    {kEstornado, "estornado"},
    {kData, "dataprevisao"},
    {kData, "datadatransferencia"},
    {kReferencia, "referencia"},
    {kHistorico, "historicosaida"},
    {kConta, "conta"},
    {kConta, "codcontaorigem"},
    {kConta, "origem"},
    {kTipo, "tipo"},
    {kCentro, "codcentrodecusto"},
    {kCentro, "centro"},
    {kParceiro, "parceiro"},
    {kDocumento, "documentosaida"},
    {kDestino, "destino"},
};

const char* const kCabecalhos[kColunas] = {"Data",
                                           "DataReferencia",
                                           "Valor",
                                           "Historico",
                                           "CodConta",
                                           "CodRecDesp",
                                           "CodCentroCusto",
                                           "IdParceiroComl",
                                           "Documento",
                                           "CodContaDestino",
                                           "HistoricoEntrada",
                                           "DocumentoEntrada",
                                           "Id",
                                           "Realizado",
                                           "Transferencia",
                                           "Estorno",
                                           "Estornado"};

// The columns of an export that a new forecast takes from the ledger instead: names of master
// rows, balances, keys, the due date (the forecast date) and who wrote the row. They are read
// past and named to the person.
constexpr const char* kIgnoradas[] = {"datavencimento",   "desconta",         "desmovimentacao",
                                      "descentrodecusto", "nomeparceiro",     "saldoconta",
                                      "saldorecdesp",     "saldocentrocusto", "saldoparceirocoml",
                                      "saldoglobal",      "idusuario",        "dataid"};

// Which field of the records holds each column (-1: the file has none).
struct Cabecalho {
  int posicao[kColunas];
  size_t campos = 0;
  std::vector<std::string> ignoradas;  // as the header names them

  explicit Cabecalho(const std::vector<std::string>& nomes) : campos(nomes.size()) {
    std::fill(std::begin(posicao), std::end(posicao), -1);
    for (size_t i = 0; i < nomes.size(); ++i) {
      const std::string d = nomeDeColuna(text::trim(nomes[i]));
      if (std::find(std::begin(kIgnoradas), std::end(kIgnoradas), d) != std::end(kIgnoradas)) {
        ignoradas.push_back(text::trim(nomes[i]));
        continue;
      }
      const NomeDeColuna* achado = nullptr;
      for (const NomeDeColuna& n : kNomes)
        if (d == n.nome) achado = &n;
      if (!achado)
        throw Recusa("coluna desconhecida no cabeçalho: '" + nomes[i] +
                     "' (colunas aceitas: " + aceitas() + ")");
      if (posicao[achado->coluna] >= 0)
        throw Recusa(std::string("a coluna ") + kCabecalhos[achado->coluna] +
                     " aparece duas vezes no cabeçalho");
      posicao[achado->coluna] = static_cast<int>(i);
    }
    for (Coluna c : {kData, kValor, kConta})
      if (posicao[c] < 0)
        throw Recusa(std::string("falta a coluna ") + kCabecalhos[c] + " no cabeçalho");
  }

  static std::string aceitas() {
    std::string s;
    for (const char* c : kCabecalhos) s += std::string(s.empty() ? "" : ", ") + c;
    return s + " e as demais que o exportar grava";
  }
};

// One record's values by column.
class Registro {
 public:
  Registro(const Cabecalho& c, const std::vector<std::string>& campos, char separador)
      : c_(c), campos_(campos), separador_(separador) {}

  std::string texto(Coluna col) const {
    const int p = c_.posicao[col];
    return p < 0 ? std::string() : text::trim(campos_[static_cast<size_t>(p)]);
  }
  DateTime data(Coluna col) const { return lerData(texto(col), kCabecalhos[col]); }
  Currency valor() const { return valorDoCsv(texto(kValor), separador_, "Valor"); }
  int32_t parceiro() const {
    const std::string t = texto(kParceiro);
    return t.empty() ? 0 : lerNumero(t, "IdParceiroComl", 0);
  }

 private:
  const Cabecalho& c_;
  const std::vector<std::string>& campos_;
  char separador_;
};

bool verdadeiro(const std::string& t) {
  const std::string v = nomeDeColuna(t);
  return !v.empty() && v != "0" && v != "false" && v != "falso";
}

// Refuses (UsoIncorreto) a record that describes an entry the ledger has, or had: the import
// writes new forecasts only.
void exigirPrevistoNovo(const Registro& r) {
  if (const std::string id = r.texto(kId); !id.empty())
    throw UsoIncorreto("a linha é o lançamento " + id +
                       " já gravado (coluna Id): o importar só grava lançamentos novos; apague o "
                       "Id para lançá-lo de novo como previsto");
  if (const std::string t = r.texto(kTransferencia); !t.empty() && t != "0")
    throw UsoIncorreto(
        "a linha é uma metade de transferência (coluna Transferencia " + t +
        "): uma transferência se importa numa linha só, com a conta de destino em CodContaDestino");
  if (const std::string e = r.texto(kRealizado); !e.empty() && e != "?")
    throw UsoIncorreto(
        "a linha está como '" + e +
        "' na coluna Realizado: o importar só grava previstos (Realizado vazio ou ?)");
  if (verdadeiro(r.texto(kEstorno)) || verdadeiro(r.texto(kEstornado)))
    throw UsoIncorreto(
        "a linha é um estorno ou foi estornada (colunas Estorno e Estornado): o importar só grava "
        "previstos");
}

// The operation of one record and its date, its values already read (a value that is not what its
// operation takes is the record's refusal, before the operation runs).
struct Operacao {
  DateTime data;
  std::function<void()> fazer;
};

Operacao operacaoDe(Fluxora& fx, const Registro& r, ResultadoImportacao& res) {
  exigirPrevistoNovo(r);
  const DateTime data = r.data(kData);
  const Currency valor = r.valor();
  if (!r.texto(kDestino).empty()) {
    const std::string historico = r.texto(kHistorico), documento = r.texto(kDocumento);
    const std::string he = r.texto(kHistoricoEntrada), de = r.texto(kDocumentoEntrada);
    const std::string origem = r.texto(kConta), destino = r.texto(kDestino);
    return {data, [&fx, &res, data, valor, historico, documento, he, de, origem, destino] {
              CTransferencia t;
              t.CodContaOrigem(origem);
              t.CodContaDestino(destino);
              t.Valor(valor);
              t.DataDaTransferencia(data);
              t.HistoricoSaida(historico);
              t.HistoricoEntrada(he.empty() ? historico : he);
              t.DocumentoSaida(documento);
              t.DocumentoEntrada(de.empty() ? documento : de);
              try {
                fx.FazerTransferenciaFX(t);
              } catch (const FluxoraError& e) {
                nomearCadastroDaTransferencia(e, t);
              }
              ++res.transferencias;
            }};
  }
  const DateTime ref = r.texto(kReferencia).empty() ? data : r.data(kReferencia);
  const int32_t parceiro = r.parceiro();
  const std::string historico = r.texto(kHistorico), conta = r.texto(kConta), tipo = r.texto(kTipo),
                    centro = r.texto(kCentro), documento = r.texto(kDocumento);
  return {data, [&fx, &res, data, ref, valor, historico, conta, tipo, centro, parceiro, documento] {
            try {
              fx.FazerLancamentoFX(data, ref, valor, historico, conta, tipo, centro, parceiro,
                                   documento);
            } catch (const FluxoraError& e) {
              nomearCadastroDoLancamento(e, {conta, tipo, centro, parceiro});
            }
            ++res.lancamentos;
          }};
}

bool vazio(const std::vector<std::string>& campos) {
  return campos.size() == 1 && text::trim(campos[0]).empty();
}

// Turns the fields of the record just read into UTF-8; on a byte that is no text of the
// encoding, why, with the line it stands on and the column that holds it (none in the header).
std::optional<ItemRecusado> decodificar(Decodificador& d, const LeitorCsv& csv,
                                        std::vector<std::string>& campos,
                                        const std::vector<std::string>* nomes) {
  int64_t linha = csv.linha();
  for (size_t i = 0; i < campos.size(); ++i) {
    if (const auto f = d.decodificar(campos[i])) {
      const auto ate = campos[i].begin() + static_cast<std::ptrdiff_t>(f->posicao);
      linha += std::count(campos[i].begin(), ate, '\n');
      const std::string onde = nomes && i < nomes->size() ? " na coluna " + (*nomes)[i] : "";
      return ItemRecusado{linha, f->problema + onde + ": " + f->saida};
    }
    linha += std::count(campos[i].begin(), campos[i].end(), '\n');
  }
  return std::nullopt;
}

// Where a record that passed the first reading begins, and its date.
struct Posicao {
  int64_t dia, linha, byte;
};

void exigirArquivoComum(const std::string& arquivo) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec))
    throw Recusa("'" + arquivo +
                 "' não é um arquivo comum: a importação lê o arquivo duas vezes (confere "
                 "tudo e depois grava em ordem de data); grave-o num arquivo antes");
}

}  // namespace

std::string nomeDeColuna(const std::string& nome) {
  std::string out;
  for (char c : text::lowerAscii(text::withoutAccents(nome)))
    if (c != ' ' && c != '_' && c != '\t') out += c;
  return out;
}

// A file separated by ";" is a Brazilian spreadsheet's: "." groups thousands and "," marks the
// decimals ("1.234,56", "1.500"), as people type them. Otherwise "." marks the decimals
// ("-1234.56"), as the export writes them, unless the amount has a decimal comma.
Currency valorDoCsv(const std::string& t, char separador, const char* coluna) {
  if (separador == ';' || t.find(',') != std::string::npos) return lerValor(t, coluna);
  const auto c = Currency::parse(t);
  if (!c || c->roundedToCents() != *c)
    throw UsoIncorreto(std::string("valor inválido em ") + coluna + ": '" + t +
                       "'. Formas aceitas num arquivo separado por vírgulas: 1500, -1234.56 "
                       "(o ponto separa os centavos, até duas casas) e, entre aspas, -1.234,56");
  return *c;
}

ResultadoImportacao importarCsv(Fluxora& fx, engine::Connection& db, const OpcoesImportacao& o) {
  std::ifstream in(o.arquivo, std::ios::binary);
  if (!in) throw Recusa("não foi possível ler o arquivo '" + o.arquivo + "'");
  exigirArquivoComum(o.arquivo);
  const auto tamanho = std::filesystem::file_size(o.arquivo);
  LeitorCsv csv(in, o.separador);
  Decodificador texto(o.codificacao);
  std::vector<std::string> campos;
  if (!csv.proximo(campos)) throw Recusa("o arquivo '" + o.arquivo + "' está vazio");
  if (const auto erro = decodificar(texto, csv, campos, nullptr))
    throw Recusa("linha " + std::to_string(erro->item) + ": " + erro->mensagem);
  const std::vector<std::string> nomes = campos;
  const Cabecalho cabecalho(campos);

  // First reading, in the file's order: every record's text and values, and where it begins.
  ResultadoImportacao res;
  res.ignoradas = cabecalho.ignoradas;
  Lote lote(db, o.simular);
  std::vector<Posicao> ordem;
  {
    Progresso leitura("Lendo", static_cast<int64_t>(tamanho), "bytes");
    while (lote.continuar() && csv.proximo(campos)) {
      leitura.em(csv.bytesLidos());
      if (vazio(campos)) continue;
      const int64_t linha = csv.linha();
      if (const auto erro = decodificar(texto, csv, campos, &nomes)) {
        lote.recusar(erro->item, erro->mensagem);
      } else if (campos.size() != cabecalho.campos) {
        lote.recusar(linha, "a linha tem " + std::to_string(campos.size()) +
                                " campos e o cabeçalho " + std::to_string(cabecalho.campos));
      } else {
        try {
          const DateTime data =
              operacaoDe(fx, Registro(cabecalho, campos, csv.separador()), res).data;
          ordem.push_back({data.dayNumber(), linha, csv.inicioDoRegistro()});
        } catch (const UsoIncorreto& e) {
          lote.recusar(linha, e.what());
        }
      }
    }
  }

  // Then the operations in date order, the file's order kept within a day.
  std::stable_sort(ordem.begin(), ordem.end(),
                   [](const Posicao& a, const Posicao& b) { return a.dia < b.dia; });
  Progresso progresso(o.simular ? "Conferindo" : "Importando", static_cast<int64_t>(ordem.size()),
                      "linhas");
  for (const Posicao& p : ordem) {
    if (!lote.continuar()) break;
    csv.irPara(p.byte, p.linha);
    csv.proximo(campos);
    decodificar(texto, csv, campos, &nomes);
    lote.executar(p.linha, operacaoDe(fx, Registro(cabecalho, campos, csv.separador()), res).fazer);
    progresso.avancar();
  }
  res.gravado = lote.concluir();
  res.recusas = lote.recusas();
  res.totalDeRecusas = lote.totalDeRecusas();
  return res;
}

}  // namespace fluxora::relatorios
