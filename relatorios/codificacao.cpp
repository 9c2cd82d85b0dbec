/*
 * Turns the text of an imported file into UTF-8, or reports a byte that prevents it. The decoder
 * opens an iconv descriptor for cp1252 alone and holds it until destruction. UTF-8 text is checked
 * and left as it is; cp1252 text is converted into a second buffer, which replaces the original
 * once the whole conversion has succeeded.
 */
#include "relatorios/codificacao.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/texto.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

std::string byteEmHexa(unsigned char b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

iconv_t comoIconv(void* i) {
  return static_cast<iconv_t>(i);
}

}  // namespace

Codificacao codificacaoDeNome(const std::string& nome) {
  return lerEscolha(nome, "--codificacao", {"utf-8", "cp1252"}) == "cp1252" ? Codificacao::cp1252
                                                                            : Codificacao::utf8;
}

Decodificador::Decodificador(Codificacao c) : codificacao_(c) {
  if (c != Codificacao::cp1252) return;
  const iconv_t i = iconv_open("UTF-8", "CP1252");
  if (i == reinterpret_cast<iconv_t>(-1))
    throw Recusa("o sistema não tem a conversão da codificação cp1252 (iconv)");
  iconv_ = i;
}

Decodificador::~Decodificador() {
  if (iconv_) iconv_close(comoIconv(iconv_));
}

std::optional<Decodificador::Falha> Decodificador::decodificar(std::string& texto) {
  // Checked before either encoding because iconv would convert a NUL like an ordinary character;
  // it is reported even if another bad byte comes earlier.
  if (const void* nulo = std::memchr(texto.data(), 0, texto.size()))
    return Falha{static_cast<size_t>(static_cast<const char*>(nulo) - texto.data()),
                 "caractere nulo (byte 0x00)", "o arquivo não é um texto"};
  if (codificacao_ == Codificacao::utf8) {
    const size_t p = text::firstUncleanByte(texto);
    if (p == std::string::npos) return std::nullopt;
    return Falha{
        p, "texto que não é UTF-8 (byte " + byteEmHexa(static_cast<unsigned char>(texto[p])) + ")",
        "um CSV salvo pelo Excel no Windows está em Windows-1252; importe-o com "
        "--codificacao cp1252 ou salve-o como \"CSV UTF-8\""};
  }
  // Windows-1252 gives at most three bytes of UTF-8 per byte (the euro sign).
  std::string saida(texto.size() * 3, '\0');
  char* entrada = texto.data();
  size_t faltam = texto.size(), livres = saida.size();
  char* escrita = saida.data();
  // The descriptor is reused from call to call, so it goes back to its initial state before each
  // text.
  iconv(comoIconv(iconv_), nullptr, nullptr, nullptr, nullptr);
  if (iconv(comoIconv(iconv_), &entrada, &faltam, &escrita, &livres) == static_cast<size_t>(-1)) {
    // iconv leaves entrada at the byte it could not convert, so the distance from the start is its
    // offset.
    const size_t p = static_cast<size_t>(entrada - texto.data());
    return Falha{p,
                 "o byte " + byteEmHexa(static_cast<unsigned char>(texto[p])) +
                     " não é um caractere da codificação cp1252",
                 "confira em que codificação o arquivo foi salvo"};
  }
  // livres counts the unused bytes: "a" followed by 0x80 reserves 6, fills 4 and drops 2.
  saida.resize(saida.size() - livres);
  texto = std::move(saida);
  return std::nullopt;
}

}  // namespace fluxora::relatorios
