// Reading a bank's OFX file with libofx. What libofx leaves unsaid is checked on the file's own
// text before and after: that it is OFX and whole, which character set its text really is in,
// and the amounts as written (libofx hands them over as binary fractions, and reads a grouped
// "1.234,56" as 1.234), each of which must be the number libofx read.
#include <libofx/libofx.h>
#include <sodium.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "conciliacao/comum.h"
#include "fluxora/conciliacao.h"
#include "frame/raise.h"

namespace fluxora {

namespace {

using conciliacao::recusar;

constexpr std::uintmax_t kTamanhoMaximo = 64u << 20;

std::string lerBytes(const std::string& arquivo) {
  std::error_code ec;
  const std::uintmax_t tamanho = std::filesystem::file_size(arquivo, ec);
  std::ifstream in(arquivo, std::ios::binary);
  if (ec || !in) recusar("Não foi possível ler o arquivo '" + arquivo + "'.");
  if (tamanho > kTamanhoMaximo)
    recusar("O arquivo '" + arquivo + "' é grande demais para um extrato (mais de 64 MB).");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string digestDe(const std::string& bytes) {
  if (sodium_init() < 0) throw FluxoraError(51, "Falha ao iniciar a biblioteca criptográfica.");
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  char hex[2 * crypto_generichash_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string maiusculas(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string semBrancos(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The file's text as an OFX file has it: 1.x, an SGML body after a header of "NAME:VALUE"
// lines; 2.x, XML.
struct Texto {
  std::string bytes;
  std::string upper;  // the same, ASCII letters in upper case, for finding tags
  bool sgml = false;
  size_t inicioDoCorpo = 0;  // after the 1.x header
};

Texto reconhecer(const std::string& arquivo, std::string bytes) {
  Texto t;
  t.upper = maiusculas(bytes);
  t.bytes = std::move(bytes);
  const std::string inicio = semBrancos(t.upper.substr(0, 4096));
  const size_t bom = inicio.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  t.sgml = inicio.compare(bom, 10, "OFXHEADER:") == 0;
  const bool xml =
      inicio.compare(bom, 5, "<?XML") == 0 && inicio.find("<?OFX") != std::string::npos;
  if (!t.sgml && !xml)
    recusar("O arquivo '" + arquivo +
            "' não é um extrato OFX: não começa pelo cabeçalho de um OFX 1.x (OFXHEADER:) nem de "
            "um OFX 2.x (<?xml ...?><?OFX ...?>).");
  if (semBrancos(t.upper).size() < 6 ||
      semBrancos(t.upper).compare(semBrancos(t.upper).size() - 6, 6, "</OFX>") != 0)
    recusar("O arquivo OFX '" + arquivo +
            "' está incompleto: o texto acaba antes do fim do extrato (</OFX>).");
  if (t.sgml) {
    const size_t tag = t.upper.find('<');
    t.inicioDoCorpo = tag == std::string::npos ? t.bytes.size() : tag;
  }
  return t;
}

// The value of a 1.x header line ("CHARSET:1252" gives "1252"), "" when absent.
std::string campoDoCabecalho(const Texto& t, const char* nome) {
  const std::string cabecalho = t.upper.substr(0, t.inicioDoCorpo);
  const size_t p = cabecalho.find(std::string(nome) + ":");
  if (p == std::string::npos) return "";
  const size_t v = p + std::char_traits<char>::length(nome) + 1;
  return semBrancos(cabecalho.substr(v, cabecalho.find_first_of("\r\n", v) - v));
}

bool temBytesAltos(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// The header of a 1.x file says which character set its text is in, and some banks write UTF-8
// under "CHARSET:1252" (or Windows-1252 under "ENCODING:UTF-8"), which libofx would convert
// into the wrong letters. A text that is valid UTF-8 with letters beyond ASCII is UTF-8 (text
// in Windows-1252 with accents is almost never valid UTF-8); one that is not, is not. Returns
// the header to give libofx in place of the file's own, or "" to keep it.
std::string cabecalhoCorrigido(const Texto& t, std::vector<std::string>& avisos) {
  if (!t.sgml) return "";
  const std::string_view corpo(t.bytes.data() + t.inicioDoCorpo, t.bytes.size() - t.inicioDoCorpo);
  if (!temBytesAltos(corpo)) return "";
  const bool declaraUtf8 = campoDoCabecalho(t, "ENCODING") == "UTF-8";
  const bool ehUtf8 = text::isCleanUtf8(corpo);
  if (declaraUtf8 == ehUtf8) return "";
  const std::string charset = campoDoCabecalho(t, "CHARSET");
  std::string cabecalho = t.bytes.substr(0, t.inicioDoCorpo);
  std::string corrigido;
  std::istringstream linhas(cabecalho);
  for (std::string linha; std::getline(linhas, linha);) {
    const std::string u = maiusculas(linha);
    if (u.rfind("ENCODING:", 0) == 0)
      linha = ehUtf8 ? "ENCODING:UTF-8\r" : "ENCODING:USASCII\r";
    else if (u.rfind("CHARSET:", 0) == 0)
      linha = ehUtf8 ? "CHARSET:NONE\r" : "CHARSET:1252\r";
    corrigido += linha + "\n";
  }
  avisos.push_back(ehUtf8 ? "O cabeçalho declara o conjunto de caracteres " +
                                (charset.empty() ? std::string("USASCII") : charset) +
                                ", mas o texto está em UTF-8: lido como UTF-8."
                          : "O cabeçalho declara UTF-8, mas o texto não é UTF-8: lido como "
                            "Windows-1252.");
  return corrigido;
}

// A private copy of the file with another header, for libofx, removed with the object.
class CopiaTemporaria {
 public:
  CopiaTemporaria(const std::string& cabecalho, std::string_view corpo) {
    std::string modelo = (std::filesystem::temp_directory_path() / "fluxora-ofx-XXXXXX").string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) recusar("Não foi possível criar um arquivo temporário para ler o extrato.");
    caminho_ = modelo;
    const std::string tudo = cabecalho + std::string(corpo);
    const bool gravado = ::write(fd, tudo.data(), tudo.size()) == static_cast<ssize_t>(tudo.size());
    ::close(fd);
    if (!gravado) recusar("Não foi possível gravar o arquivo temporário para ler o extrato.");
  }
  ~CopiaTemporaria() {
    std::error_code ec;
    std::filesystem::remove(caminho_, ec);
  }
  CopiaTemporaria(const CopiaTemporaria&) = delete;
  CopiaTemporaria& operator=(const CopiaTemporaria&) = delete;
  const std::string& caminho() const { return caminho_; }

 private:
  std::string caminho_;
};

// An amount as an OFX file writes it: an optional sign, digits, and "." or "," before the
// decimals; decimals past the second must be zeros. nullopt for anything else ("1.234,56",
// "12a", "").
std::optional<int64_t> centavosDoTexto(const std::string& texto) {
  size_t i = 0;
  const bool negativo = !texto.empty() && texto[0] == '-';
  if (!texto.empty() && (texto[0] == '-' || texto[0] == '+')) i = 1;
  int64_t inteiros = 0, centavos = 0;
  int digitos = 0, decimais = 0;
  bool separador = false;
  for (; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '.' || c == ',') {
      if (separador) return std::nullopt;
      separador = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (!separador) {
      if (++digitos > 15) return std::nullopt;
      inteiros = inteiros * 10 + (c - '0');
    } else if (++decimais <= 2) {
      centavos = centavos * 10 + (c - '0');
    } else if (c != '0') {
      return std::nullopt;
    }
  }
  if (digitos + decimais == 0) return std::nullopt;
  if (decimais == 1) centavos *= 10;
  const int64_t total = inteiros * 100 + centavos;
  return negativo ? -total : total;
}

// The texts of every `tag` in the file, in order (the text after the tag up to the next tag or
// line break).
std::vector<std::string> valoresDaTag(const Texto& t, const std::string& tag, size_t de = 0,
                                      size_t ate = std::string::npos) {
  std::vector<std::string> r;
  const std::string abre = "<" + tag + ">";
  for (size_t p = t.upper.find(abre, de); p != std::string::npos && p < ate;
       p = t.upper.find(abre, p + 1)) {
    const size_t v = p + abre.size();
    r.push_back(semBrancos(t.bytes.substr(v, t.bytes.find_first_of("<\r\n", v) - v)));
  }
  return r;
}

std::string texto(const char* s, int valido) {
  return valido ? semBrancos(s) : "";
}

// A transaction as libofx hands it over, its fields kept while the callback has them.
struct TransacaoLida {
  bool temValor = false, temData = false;
  double valor = 0;
  time_t data = 0;
  std::string conta, idBanco, nome, memo, cheque, referencia, corrigido;
  bool exclui = false;
};

struct Lido {
  std::vector<TransacaoLida> transacoes;
  std::vector<OfxStatementData> extratos;
  std::vector<std::string> contas;  // as contaBancaria() gives them
};

std::string contaBancaria(const OfxAccountData& a) {
  const std::string numero = texto(a.account_number, a.account_number_valid);
  const std::string banco = texto(a.bank_id, a.bank_id_valid);
  if (numero.empty()) return texto(a.account_id, a.account_id_valid);
  return banco.empty() ? numero : banco + "/" + numero;
}

int aoLerTransacao(const OfxTransactionData d, void* lido) {
  TransacaoLida t;
  t.temValor = d.amount_valid;
  t.valor = d.amount;
  t.temData = d.date_posted_valid;
  t.data = d.date_posted;
  t.conta = texto(d.account_id, d.account_id_valid);
  t.idBanco = texto(d.fi_id, d.fi_id_valid);
  t.nome = texto(d.name, d.name_valid);
  t.memo = texto(d.memo, d.memo_valid);
  t.cheque = texto(d.check_number, d.check_number_valid);
  t.referencia = texto(d.reference_number, d.reference_number_valid);
  t.corrigido = texto(d.fi_id_corrected, d.fi_id_corrected_valid);
  t.exclui = d.fi_id_correction_action_valid && d.fi_id_correction_action == DELETE;
  static_cast<Lido*>(lido)->transacoes.push_back(std::move(t));
  return 0;
}
int aoLerExtrato(const OfxStatementData d, void* lido) {
  static_cast<Lido*>(lido)->extratos.push_back(d);
  return 0;
}
int aoLerConta(const OfxAccountData d, void* lido) {
  static_cast<Lido*>(lido)->contas.push_back(contaBancaria(d));
  return 0;
}

// libofx keeps its message switches and its parser's state in globals: one file at a time, and
// nothing written to the terminal (what it would say is checked here and said in Portuguese).
// nullopt when libofx could not read the file to its end.
std::optional<Lido> lerComLibofx(const std::string& caminho) {
  static std::mutex vez;
  const std::lock_guard<std::mutex> l(vez);
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg =
      ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg =
          ofx_ERROR_msg = 0;
  Lido lido;
  LibofxContextPtr contexto = libofx_get_new_context();
  ofx_set_transaction_cb(contexto, aoLerTransacao, &lido);
  ofx_set_statement_cb(contexto, aoLerExtrato, &lido);
  ofx_set_account_cb(contexto, aoLerConta, &lido);
  const int rc = libofx_proc_file(contexto, caminho.c_str(), OFX);
  libofx_free_context(contexto);
  if (rc != 0) return std::nullopt;
  return lido;
}

// The workstation's calendar day of a moment libofx read (libofx takes a day written without a
// time as the middle of that day, in the workstation's time zone).
DateTime diaDe(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  return DateTime::fromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(DateTime());
}

// The amount the file writes as `escrito` (of `oQue`: "da transação 3"), which must be the one
// libofx read.
int64_t centavosConferidos(const std::string& arquivo, const std::string& escrito, double lido,
                           const std::string& oQue) {
  const std::optional<int64_t> c = centavosDoTexto(escrito);
  if (!c)
    recusar("O valor '" + escrito + "' " + oQue + " do arquivo '" + arquivo +
            "' não é um número de reais e centavos (no OFX, só o ponto ou a vírgula antes dos "
            "centavos: -1234.56).");
  if (std::llround(lido * 100) != *c)
    recusar("O valor '" + escrito + "' " + oQue + " do arquivo '" + arquivo +
            "' não foi lido como está escrito pelo leitor de OFX.");
  return *c;
}

void lerPeriodoESaldo(const std::string& arquivo, const Texto& t, const Lido& lido,
                      ExtratoLido& e) {
  if (lido.extratos.size() > 1 || lido.contas.size() > 1)
    recusar("O arquivo '" + arquivo +
            "' traz mais de um extrato: importe um arquivo por conta bancária.");
  if (!lido.contas.empty()) e.ContaBancaria = lido.contas[0];
  if (lido.extratos.empty()) return;
  const OfxStatementData& s = lido.extratos[0];
  if (s.date_start_valid) e.Inicio = diaDe(s.date_start);
  if (s.date_end_valid) e.Fim = diaDe(s.date_end);
  if (!s.ledger_balance_valid) return;
  const size_t saldo = t.upper.find("<LEDGERBAL>");
  const std::vector<std::string> escrito =
      saldo == std::string::npos ? std::vector<std::string>() : valoresDaTag(t, "BALAMT", saldo);
  if (escrito.empty())
    recusar("O saldo do extrato no arquivo '" + arquivo + "' não foi encontrado no texto.");
  e.Saldo = Currency::fromCents(
      centavosConferidos(arquivo, escrito[0], s.ledger_balance, "do saldo do extrato (LEDGERBAL)"));
  e.DataDoSaldo = s.ledger_balance_date_valid ? diaDe(s.ledger_balance_date) : e.Fim;
}

LinhaLida linhaDe(const std::string& arquivo, const ExtratoLido& e, const TransacaoLida& d,
                  const std::string& valorEscrito, size_t n) {
  LinhaLida l;
  l.IdBanco = d.idBanco;
  l.Onde =
      "transação " + std::to_string(n) + (l.IdBanco.empty() ? "" : " (FITID " + l.IdBanco + ")");
  const std::string aLinha = "A " + l.Onde + " do arquivo '" + arquivo + "'";
  if (!d.temValor) recusar(aLinha + " não tem valor (TRNAMT).");
  if (!d.temData) recusar(aLinha + " não tem data (DTPOSTED).");
  l.Valor = Currency::fromCents(centavosConferidos(arquivo, valorEscrito, d.valor, "da " + l.Onde));
  l.Data = diaDe(d.data);
  if ((!e.Inicio.isZero() && l.Data < e.Inicio) || (!e.Fim.isZero() && e.Fim < l.Data))
    recusar(aLinha + " é de " + conciliacao::dia(l.Data) + ", fora do período do extrato (" +
            conciliacao::dia(e.Inicio) + " a " + conciliacao::dia(e.Fim) + ").");
  l.Nome = d.nome;
  l.Memo = d.memo;
  l.Documento = d.cheque;
  l.Referencia = d.referencia;
  l.IdBancoCorrigido = d.corrigido;
  l.Exclui = d.exclui;
  for (const std::string* s : {&l.IdBanco, &l.Nome, &l.Memo, &l.Documento, &l.Referencia})
    if (!text::isCleanUtf8(*s))
      recusar(aLinha + " traz um texto em caracteres que não são UTF-8 nem Windows-1252.");
  return l;
}

}  // namespace

std::string DigestDoArquivo(const std::string& arquivo) {
  return withStamp("em DigestDoArquivo", [&] { return digestDe(lerBytes(arquivo)); });
}

ExtratoLido LerExtratoOfx(const std::string& arquivo) {
  return withStamp("em LerExtratoOfx", [&] {
    const std::string nome = std::filesystem::path(arquivo).filename().string();
    ExtratoLido e;
    e.Arquivo = nome;
    e.Formato = "OFX";
    std::string bytes = lerBytes(arquivo);
    e.Digest = digestDe(bytes);
    const Texto t = reconhecer(nome, std::move(bytes));
    const std::string cabecalho = cabecalhoCorrigido(t, e.Avisos);
    std::optional<CopiaTemporaria> copia;
    if (!cabecalho.empty())
      copia.emplace(cabecalho, std::string_view(t.bytes).substr(t.inicioDoCorpo));
    const std::optional<Lido> lido = lerComLibofx(copia ? copia->caminho() : arquivo);
    if (!lido)
      recusar("O arquivo OFX '" + nome +
              "' não pôde ser lido por inteiro: está incompleto ou malformado.");
    const std::vector<std::string> valores = valoresDaTag(t, "TRNAMT");
    if (valores.size() != lido->transacoes.size())
      recusar("O arquivo OFX '" + nome + "' traz " + std::to_string(valores.size()) +
              " valores de transação (TRNAMT), mas o leitor de OFX leu " +
              std::to_string(lido->transacoes.size()) + " transações.");
    lerPeriodoESaldo(nome, t, *lido, e);
    for (size_t i = 0; i < lido->transacoes.size(); ++i) {
      const TransacaoLida& d = lido->transacoes[i];
      if (!lido->transacoes[0].conta.empty() && d.conta != lido->transacoes[0].conta)
        recusar("O arquivo '" + nome +
                "' traz transações de mais de uma conta: importe um arquivo por conta bancária.");
      e.Linhas.push_back(linhaDe(nome, e, d, valores[i], i + 1));
    }
    return e;
  });
}

}  // namespace fluxora
