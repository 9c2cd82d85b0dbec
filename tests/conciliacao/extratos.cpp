/*
 * Builds the inputs of the reconciliation tests and wraps the calls they repeat. Statement text
 * comes from stored files, from a stored file with one piece replaced, or from transactions
 * assembled into a small OFX document. It is written to disk and then goes through the real reader
 * and importer, so tests exercise the same path as a user's file. The fixture's methods work on
 * the ledger opened by its base class, which has to be set up first.
 */
#include "conciliacao/extratos.h"

#include <fstream>
#include <sstream>

#include "helpers/operacoes.h"
#include "support/tool.h"

namespace fluxora::testing {

std::string extrato(const std::string& nome) {
  return std::string(FLUXORA_SOURCE_DIR) + "/tests/conciliacao/extratos/" + nome;
}

std::string bytesDe(const std::string& arquivo) {
  // Binary mode keeps the CRLFs and the Windows-1252 bytes exactly as stored.
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error("arquivo do teste ausente: " + arquivo);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void gravar(const std::string& arquivo, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file can be read as soon as
  // the call returns.
  std::ofstream(arquivo, std::ios::binary) << bytes;
}

std::string trocado(std::string texto, const std::string& de, const std::string& para) {
  const size_t p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  // EXPECT_NE records the failure but does not return, and replace at npos would throw.
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

int ofxdump(const std::string& arquivo) {
  ToolRun r;
  r.program = "/usr/bin/ofxdump";
  r.args = {arquivo};
  return runTool(r).exitCode;
}

// `extra` goes in unchanged before NAME, so it must bring its own line endings. An empty `fitid`
// leaves the tag without a value.
std::string transacao(const std::string& dia, const std::string& valor, const std::string& fitid,
                      const std::string& nome, const std::string& extra) {
  return "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>" + dia + "\r\n<TRNAMT>" + valor +
         "\r\n<FITID>" + fitid + "\r\n" + extra + "<NAME>" + nome + "\r\n</STMTTRN>\r\n";
}

// The balance is dated `fim`, the period's last day.
std::string ofxCom(const std::string& inicio, const std::string& fim,
                   const std::vector<std::string>& transacoes, const std::string& saldo) {
  std::string s =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
      "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n"
      "<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
      "<DTSERVER>20270401\r\n<LANGUAGE>POR\r\n</SONRS>\r\n</"
      "SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<"
      "SEVERITY>INFO\r\n"
      "</STATUS>\r\n<STMTRS>\r\n<CURDEF>BRL\r\n<BANKACCTFROM>\r\n<BANKID>001\r\n<ACCTID>98765-4"
      "\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>" +
      inicio + "\r\n<DTEND>" + fim + "\r\n";
  for (const std::string& t : transacoes) s += t;
  s += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>" + saldo + "\r\n<DTASOF>" + fim +
       "\r\n</LEDGERBAL>\r\n";
  return s + "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
}

void ConciliacaoTest::SetUp() {
  LedgerTest::SetUp();
}

ResultadoDoExtrato ConciliacaoTest::importar(const std::string& arquivo, const std::string& conta) {
  return CConciliacao::ImportarExtrato(LerExtratoOfx(arquivo), conta);
}

std::vector<LinhaDoExtrato> ConciliacaoTest::linhas(const std::string& conta, int32_t dias) {
  FiltroDoExtrato f;
  f.CodConta = conta;
  f.Dias = dias;
  return CConciliacao::LinhasDoExtrato(f);
}

// The sign of `valor` gives the direction, negative for money going out.
int32_t ConciliacaoTest::prever(int dia, const char* valor, const std::string& historico,
                                const std::string& tipo, const std::string& documento,
                                int32_t parceiro) {
  return fx_
      .FazerLancamentoFX(D(2027, 3, dia), D(2027, 3, dia), M(valor), historico, "1.0201", tipo, "",
                         parceiro, documento)
      .Id();
}

std::string ConciliacaoTest::estadoDe(int32_t id) {
  return campos(raw(),
                "SELECT Realizado, Data, Valor FROM Lancamentos WHERE Id = " + std::to_string(id),
                " ");
}

}  // namespace fluxora::testing
