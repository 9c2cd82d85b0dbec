/*
 * Turns a bank's CSV statement into an ExtratoLido. The whole file is loaded and brought to UTF-8
 * before any parsing, so an encoding refusal comes ahead of any complaint about columns or values.
 * The first record fixes which field holds which column, and each later non-blank record becomes
 * one LinhaLida through that mapping. Any refusal abandons the whole read: the caller gets a
 * complete statement or an exception.
 */
#include "relatorios/extrato_csv.h"

#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/texto.h"
#include "relatorios/csv.h"
#include "relatorios/importar.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

// The values index Cabecalho::posicao, so kColunas must stay last to give its size.
enum Coluna { kData, kValor, kHistorico, kDocumento, kId, kColunas };

struct NomeDeColuna {
  Coluna coluna;
  const char* nome;  // as relatorios::nomeDeColuna folds it
};
constexpr NomeDeColuna kNomes[] = {{kData, "data"},           {kValor, "valor"},
                                   {kHistorico, "historico"}, {kHistorico, "descricao"},
                                   {kDocumento, "documento"}, {kId, "id"}};

std::string lerArquivo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw Recusa("não foi possível ler o arquivo '" + arquivo + "'");
  std::ostringstream s;
  // An empty file inserts nothing and leaves an empty string, which lerExtratoCsv later refuses as
  // empty.
  s << in.rdbuf();
  return s.str();
}

// The line (from 1) where byte `posicao` of `texto` is.
int64_t linhaDoByte(const std::string& texto, size_t posicao) {
  return 1 + std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(posicao), '\n');
}

// Where the text stops being UTF-8 (npos when it is).
size_t fimDoUtf8(const std::string& texto) {
  size_t a = 0;
  for (size_t b = texto.find('\n'); a < texto.size(); b = texto.find('\n', a)) {
    const size_t fim = b == std::string::npos ? texto.size() : b;
    if (!text::isCleanUtf8(std::string_view(texto).substr(a, fim - a))) return a;
    a = fim + 1;
  }
  return std::string::npos;
}

std::string emUtf8(const std::string& bytes, const std::string& codificacao,
                   const std::string& arquivo) {
  // The match is exact and anything else is decoded as Windows-1252, so callers pass a name
  // normalised by lerCodificacao.
  if (codificacao == "utf-8") {
    const size_t ruim = fimDoUtf8(bytes);
    if (ruim != std::string::npos)
      throw Recusa("linha " + std::to_string(linhaDoByte(bytes, ruim)) + " de '" + arquivo +
                   "': o texto não é UTF-8 (um arquivo salvo por planilha no Windows costuma "
                   "ser Windows-1252: informe --codificacao cp1252)");
    return bytes;
  }
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Recusa("a conversão de Windows-1252 para UTF-8 não está disponível neste sistema");
  // A Windows-1252 character takes at most three bytes in UTF-8 (the euro sign, 0x80, becomes E2
  // 82 AC), so iconv cannot run out of room.
  std::string out(bytes.size() * 3 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t faltam = bytes.size(), livres = out.size();
  char* o = out.data();
  const size_t rc = iconv(cd, &in, &faltam, &o, &livres);
  // Closed before the result is tested, so the throw below does not leak the descriptor.
  iconv_close(cd);
  // iconv stops at the byte it cannot convert, so size minus `faltam` is that byte's offset.
  if (rc == static_cast<size_t>(-1))
    throw Recusa("linha " + std::to_string(linhaDoByte(bytes, bytes.size() - faltam)) + " de '" +
                 arquivo + "': um byte que não é um caractere de Windows-1252");
  // Ten ASCII bytes get a buffer of 46 and leave 36 free, so 10 remain. The search for nulls must
  // follow this cut, or it would find the buffer's own filling.
  out.resize(out.size() - livres);
  if (out.find('\0') != std::string::npos)
    throw Recusa("o arquivo '" + arquivo + "' traz caracteres nulos: não é um CSV");
  return out;
}

// Position of each known column in the records, -1 when absent. A header of Data, Valor,
// Descricao, Saldo gives {0, 1, 2, -1, -1} and puts Saldo in `ignoradas`.
struct Cabecalho {
  int posicao[kColunas];
  std::vector<std::string> ignoradas;

  explicit Cabecalho(const std::vector<std::string>& nomes) {
    std::fill(std::begin(posicao), std::end(posicao), -1);
    for (size_t i = 0; i < nomes.size(); ++i) {
      const std::string d = relatorios::nomeDeColuna(text::trim(nomes[i]));
      const NomeDeColuna* achado = nullptr;
      for (const NomeDeColuna& n : kNomes)
        if (d == n.nome) achado = &n;
      if (!achado) {
        if (!text::trim(nomes[i]).empty()) ignoradas.push_back(text::trim(nomes[i]));
        continue;
      }
      // Tested by column, not by name, so Historico and Descricao in one header are refused too.
      if (posicao[achado->coluna] >= 0)
        throw Recusa("a coluna '" + nomes[i] + "' aparece duas vezes no cabeçalho");
      posicao[achado->coluna] = static_cast<int>(i);
    }
    if (posicao[kData] < 0 || posicao[kValor] < 0)
      throw Recusa(
          "o cabeçalho do extrato deve ter as colunas Data e Valor (e, se houver, Historico ou "
          "Descricao, Documento e Id)");
  }

  // A column the header lacks and a record too short to reach it both read as empty text.
  std::string campo(const std::vector<std::string>& campos, Coluna c) const {
    const int p = posicao[c];
    return p < 0 || static_cast<size_t>(p) >= campos.size()
               ? std::string()
               : text::trim(campos[static_cast<size_t>(p)]);
  }
};

bool vazio(const std::vector<std::string>& campos) {
  for (const std::string& c : campos)
    if (!text::trim(c).empty()) return false;
  return true;
}

}  // namespace

std::string lerCodificacao(const std::string& texto, const std::string& onde) {
  const std::string t = text::lowerAscii(text::trim(texto));
  if (t == "utf-8" || t == "utf8") return "utf-8";
  // ISO-8859-1 differs from Windows-1252 only in 0x80 to 0x9F, control codes there, so one decoder
  // serves both.
  if (t == "cp1252" || t == "windows-1252" || t == "latin1" || t == "iso-8859-1") return "cp1252";
  return lerEscolha(texto, onde, {"utf-8", "cp1252"});
}

ExtratoLido lerExtratoCsv(const std::string& arquivo, const std::string& codificacao) {
  ExtratoLido e;
  e.Arquivo = std::filesystem::path(arquivo).filename().string();
  e.Formato = "CSV";
  const std::string bytes = lerArquivo(arquivo);
  e.Digest = DigestDoArquivo(arquivo);
  std::istringstream texto(emUtf8(bytes, codificacao, e.Arquivo));
  relatorios::LeitorCsv csv(texto);
  std::vector<std::string> campos;
  if (!csv.proximo(campos)) throw Recusa("o arquivo '" + e.Arquivo + "' está vazio");
  const Cabecalho cabecalho(campos);
  for (const std::string& c : cabecalho.ignoradas)
    e.Avisos.push_back("A coluna '" + c + "' do arquivo não é do extrato e ficou de fora.");
  while (csv.proximo(campos)) {
    // Spreadsheets may leave rows of bare separators; ";;" has three empty fields and is skipped.
    if (vazio(campos)) continue;
    LinhaLida l;
    l.Onde = "linha " + std::to_string(csv.linha());
    try {
      l.Data = lerData(cabecalho.campo(campos, kData), "Data");
      // The separator decides how an amount reads: "1.500" is fifteen hundred in a ";" file, while
      // elsewhere the point marks decimals.
      l.Valor = relatorios::valorDoCsv(cabecalho.campo(campos, kValor), csv.separador(), "Valor");
    } catch (const UsoIncorreto& falha) {
      throw Recusa(l.Onde + " de '" + e.Arquivo + "': " + falha.what());
    }
    l.Nome = cabecalho.campo(campos, kHistorico);
    l.Documento = cabecalho.campo(campos, kDocumento);
    l.IdBanco = cabecalho.campo(campos, kId);
    e.Linhas.push_back(std::move(l));
  }
  return e;
}

}  // namespace fluxora::relatorios
